#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the fonts need.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  g++ cmake make pkg-config \
  nlohmann-json3-dev libcairo2-dev libpango1.0-dev libpng-dev \
  libcli11-dev libgtest-dev libbenchmark-dev poppler-utils librsvg2-bin \
  fonts-noto-cjk fonts-liberation2 fonts-dejavu-core fontconfig \
  libx11-dev xvfb xdotool chromium clang-14 libclang-rt-14-dev
