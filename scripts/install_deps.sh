#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the fonts need
# (apt-get update first; only what is missing).
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
well_install_packages \
  g++ cmake make ninja-build pkg-config \
  nlohmann-json3-dev libcairo2-dev libpango1.0-dev libpng-dev \
  libcli11-dev libgtest-dev libbenchmark-dev poppler-utils librsvg2-bin \
  fonts-noto-cjk fonts-liberation2 fonts-dejavu-core fontconfig \
  libx11-dev xvfb xdotool chromium clang-14 libclang-rt-14-dev llvm-14 \
  util-linux unzip procps
