#!/usr/bin/env bash
# Cross-builds, with Debian's MinGW-w64, a static Windows drawing stack
# (cairo, pango, fontconfig, freetype, harfbuzz, libpng, glib and their
# dependencies) plus GoogleTest and nlohmann-json from Debian's own
# source packages, so the Windows programs draw with the same library
# versions as the Linux build. CLI11 is header-only: its Debian headers are
# copied into the prefix on every run, outside the cache key.
#
# The prefix lives in a cache outside the work tree and is keyed by the
# source package versions, the toolchain versions and these recipe files; a
# complete prefix is reused at once. Progress goes to stderr; the last line
# on stdout is the prefix:
#   prefix=$(bash scripts/windows/build_deps.sh | tail -1)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../lib/common.sh"
repo=$(cd "$here/../.." && pwd)
triple=x86_64-w64-mingw32
cache=${WELL_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/well_structure}
jobs=${WELL_JOBS:-2}

# Debian source packages, in build order. zlib comes from libz-mingw-w64-dev.
src_packages=(libffi pcre2 glib2.0 expat libpng1.6 freetype fontconfig pixman
              cairo harfbuzz fribidi pango1.0 googletest nlohmann-json3)
tool_packages=(gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix
               binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev libz-mingw-w64-dev
               meson ninja-build pkg-config cmake make dpkg-dev autoconf automake
               libtool gperf python3 gcc xz-utils bzip2 util-linux libcli11-dev)
# Files whose content decides what gets built: editing one rebuilds. The
# project's own toolchain file is not one of them (the stack's CMake packages
# get the toolchain written below), so project build settings can change
# without a rebuild of the stack.
recipe_files=("$here/build_deps.sh" "$here/x86_64-w64-mingw32.cross")

say() { echo "[build_deps] $*" >&2; }
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# --- Debian packages: the toolchain and build tools ------------------------
well_install_packages "${tool_packages[@]}"

# --- deb-src entries mirroring the machine's Debian deb entries ------------
# Same archive and suites as the binary packages, so the sources have the
# versions the Linux build links against.
. /etc/os-release
codename=${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}
src822=/etc/apt/sources.list.d/well-deb-src.sources
srcline=/etc/apt/sources.list.d/well-deb-src.list
# deb822 stanzas (*.sources) of this release that have deb but no deb-src.
want_822=$(
  for f in /etc/apt/sources.list.d/*.sources; do
    if [ -e "$f" ] && [ "$f" != "$src822" ]; then cat "$f"; echo; fi
  done | awk -v cn="$codename" '
    function flush() {
      if (isdeb && !hassrc && suite_ok) print block "\n"
      block = ""; isdeb = 0; hassrc = 0; suite_ok = 0
    }
    /^[ \t]*$/ { flush(); next }
    /^#/ { next }
    {
      line = $0
      if ($1 == "Types:") {
        for (i = 2; i <= NF; i++) { if ($i == "deb") isdeb = 1; if ($i == "deb-src") hassrc = 1 }
        line = "Types: deb-src"
      }
      block = block (block == "" ? "" : "\n") line
      if ($1 == "Suites:") for (i = 2; i <= NF; i++) if ($i == cn || index($i, cn "-") == 1) suite_ok = 1
    }
    END { flush() }'
)
# One-line entries (sources.list, *.list) of this release.
want_line=$(
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    if [ -e "$f" ] && [ "$f" != "$srcline" ]; then cat "$f"; fi
  done | awk -v cn="$codename" '$1 == "deb" {
    i = 2
    if ($i ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
    suite = $(i + 1)
    if (suite == cn || index(suite, cn "-") == 1) { $1 = "deb-src"; print }
  }'
)
if [ -z "$want_822$want_line" ]; then
  say "no Debian '$codename' deb entry found in /etc/apt/sources.list*"; exit 1
fi
changed=0
for pair in "$src822:want_822" "$srcline:want_line"; do
  file=${pair%%:*}; var=${pair##*:}; want=${!var}
  if [ -z "$want" ]; then
    if [ -e "$file" ]; then $SUDO rm -f "$file"; changed=1; fi
  elif [ "$(cat "$file" 2>/dev/null)" != "$want" ]; then
    say "writing $file"
    printf '%s\n' "$want" | $SUDO tee "$file" >/dev/null
    changed=1
  fi
done
if [ $changed = 1 ] || [ -z "$(apt-cache showsrc glib2.0 2>/dev/null | head -1)" ]; then
  $SUDO apt-get update >&2
fi

# --- cache key ------------------------------------------------------------
uris=$(apt-get source --print-uris -qq "${src_packages[@]}")
if [ -z "$uris" ]; then say "apt-get source found no source packages"; exit 1; fi
key_input=$(
  echo "sources:"; awk '{print $2}' <<<"$uris" | grep '\.dsc$' | sort
  echo "toolchain:"; dpkg-query -W -f='${Package} ${Version}\n' \
    gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
    mingw-w64-x86-64-dev libz-mingw-w64-dev meson | sort
  echo "recipe:"; for f in "${recipe_files[@]}"; do
    echo "$(sha256sum <"$f" | cut -c1-64) ${f#"$repo"/}"; done
)
key=$(sha256sum <<<"$key_input" | cut -c1-16)
prefix="$cache/mingw-stack-$key"
stamp="$prefix/.well-stack-complete"

# Header-only CLI11 from the host's libcli11-dev: only its own folder, so
# the rest of /usr/include never reaches the Windows compiler.
sync_cli11() {
  if ! diff -rq /usr/include/CLI "$prefix/include/CLI" >/dev/null 2>&1; then
    rm -rf "$prefix/include/CLI"
    mkdir -p "$prefix/include"
    cp -r /usr/include/CLI "$prefix/include/CLI"
  fi
}

if [ -f "$stamp" ]; then sync_cli11; echo "$prefix"; exit 0; fi

# Two builds at once (a developer and CI, say) would clobber each other.
mkdir -p "$cache"
exec 9>"$cache/mingw-stack-$key.lock"
flock 9
if [ -f "$stamp" ]; then sync_cli11; echo "$prefix"; exit 0; fi

start=$(date +%s)
say "building the Windows stack into $prefix (logs in $cache/logs-$key)"
# An interrupted build of the same key resumes after its last finished step.
mkdir -p "$prefix/bin" "$prefix/include" "$prefix/lib/pkgconfig" "$prefix/.steps"
logs="$cache/logs-$key"
mkdir -p "$logs"
work=$(mktemp -d "${TMPDIR:-/tmp}/well-mingw-build.XXXXXX")
trap 'rm -rf "$work"' EXIT

# --- sources: the upstream (.orig) tarballs, checked against apt's hashes ---
srcdir="$cache/sources"
mkdir -p "$srcdir"
declare -A orig
while read -r _uri name _size hash; do
  [[ $name =~ ^([^_]+)_[^-]+\.orig\.tar\.(gz|xz|bz2)$ ]] || continue
  orig[${BASH_REMATCH[1]}]="$name ${hash#SHA256:}"
done <<<"$uris"
need_download=0
for p in "${src_packages[@]}"; do
  read -r name hash <<<"${orig[$p]:?no .orig tarball for $p}"
  if ! echo "$hash  $srcdir/$name" | sha256sum -c --status 2>/dev/null; then need_download=1; fi
done
if [ $need_download = 1 ]; then
  say "downloading source packages"
  # Some mirrors lack a .dsc or a Debian diff of a security update; only the
  # upstream tarballs are needed, and they are checked below.
  (cd "$srcdir" && apt-get source --download-only -qq "${src_packages[@]}") >"$logs/download.log" 2>&1 || true
fi
for p in "${src_packages[@]}"; do
  read -r name hash <<<"${orig[$p]}"
  if ! echo "$hash  $srcdir/$name" | sha256sum -c --status 2>/dev/null; then
    say "could not get $name"; tail -20 "$logs/download.log" >&2; exit 1
  fi
  mkdir -p "$work/src/$p"
  tar -xf "$srcdir/$name" -C "$work/src/$p" --strip-components=1
done

# --- the build environment -------------------------------------------------
# A pkg-config that sees only this prefix and always gives static link lines.
cat >"$prefix/bin/$triple-pkg-config" <<'EOF'
#!/bin/sh
# pkg-config for the static Windows prefix: only its .pc files, static links.
prefix=$(cd "$(dirname "$0")/.." && pwd)
PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig:$prefix/share/pkgconfig"
export PKG_CONFIG_LIBDIR
unset PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR
exec pkg-config --static "$@"
EOF
chmod +x "$prefix/bin/$triple-pkg-config"
export PATH="$prefix/bin:$PATH"
export PKG_CONFIG="$prefix/bin/$triple-pkg-config"
build_triple=$(dpkg-architecture -qDEB_BUILD_GNU_TYPE)

cat >"$work/prefix.cross" <<EOF
[binaries]
pkg-config = '$PKG_CONFIG'

[built-in options]
c_args = ['-O2', '-I$prefix/include']
cpp_args = ['-O2', '-I$prefix/include']
c_link_args = ['-L$prefix/lib']
cpp_link_args = ['-L$prefix/lib']
EOF

# Runs one package's build with its output in a log; shows the tail on failure.
step() {
  local name=$1; shift
  if [ -f "$prefix/.steps/$name" ]; then say "$name already built"; return; fi
  local t0; t0=$(date +%s)
  say "$name ..."
  # Not under "if" or "||": that would switch off errexit inside the step.
  local rc
  set +e
  ( set -e; "$@" ) >"$logs/$name.log" 2>&1
  rc=$?
  set -e
  if [ $rc -ne 0 ]; then
    say "$name FAILED; last lines of $logs/$name.log:"
    tail -40 "$logs/$name.log" >&2
    exit 1
  fi
  touch "$prefix/.steps/$name"
  say "$name done in $(( $(date +%s) - t0 )) s"
}

meson_pkg() {
  local p=$1; shift
  meson setup "$work/build/$p" "$work/src/$p" \
    --cross-file "$here/x86_64-w64-mingw32.cross" --cross-file "$work/prefix.cross" \
    --prefix "$prefix" --libdir lib --buildtype plain \
    --default-library static --wrap-mode nofallback "$@"
  ninja -C "$work/build/$p" -j "$jobs"
  meson install -C "$work/build/$p" --no-rebuild
}

autotools_pkg() {
  local p=$1; shift
  mkdir -p "$work/build/$p"
  cd "$work/build/$p"
  "$work/src/$p/configure" --build="$build_triple" --host=$triple --prefix="$prefix" \
    --disable-shared --enable-static \
    CC=$triple-gcc-posix CXX=$triple-g++-posix AR=$triple-gcc-ar-posix \
    RANLIB=$triple-gcc-ranlib-posix NM=$triple-gcc-nm-posix \
    CFLAGS="-O2" CXXFLAGS="-O2" CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" \
    PKG_CONFIG="$PKG_CONFIG" "$@"
}

# The CMake packages' toolchain: compilers and the prefix, nothing else.
cat >"$work/stack-toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triple-gcc-posix)
set(CMAKE_CXX_COMPILER $triple-g++-posix)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_AR $triple-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB $triple-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH "$prefix" /usr/$triple)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CXX_FLAGS_INIT "-Wa,-mbig-obj")
EOF

cmake_pkg() {
  local p=$1; shift
  cmake -S "$work/src/$p" -B "$work/build/$p" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$work/stack-toolchain.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF "$@"
  cmake --build "$work/build/$p" -j "$jobs"
  cmake --install "$work/build/$p"
}

# --- the packages ----------------------------------------------------------
build_zlib() {
  # Debian's MinGW zlib; copied into the prefix so the static libz.a wins
  # over the sysroot's import library.
  local sys=/usr/$triple
  cp "$sys/include/zlib.h" "$sys/include/zconf.h" "$prefix/include/"
  cp "$sys/lib/libz.a" "$prefix/lib/"
  local v; v=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev); v=${v%%+*}; v=${v#*:}
  cat >"$prefix/lib/pkgconfig/zlib.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: zlib
Description: zlib compression library
Version: $v
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
EOF
}

build_libintl() {
  # glib wants libintl and otherwise pulls a subproject from git. The
  # programs ship no translations, so gettext returning its argument is all
  # that is needed; the header keeps format_arg so format checks still work.
  cat >"$prefix/include/libintl.h" <<'EOF'
/* Minimal libintl without translations, for the static Windows build. */
#ifndef WELL_LIBINTL_H
#define WELL_LIBINTL_H
#ifdef __cplusplus
extern "C" {
#endif
#define WELL_FMT_ARG(n) __attribute__((__format_arg__(n)))
char *gettext(const char *msgid) WELL_FMT_ARG(1);
char *dgettext(const char *domain, const char *msgid) WELL_FMT_ARG(2);
char *dcgettext(const char *domain, const char *msgid, int category) WELL_FMT_ARG(2);
char *ngettext(const char *msgid, const char *plural, unsigned long n)
    WELL_FMT_ARG(1) WELL_FMT_ARG(2);
char *dngettext(const char *domain, const char *msgid, const char *plural,
                unsigned long n) WELL_FMT_ARG(2) WELL_FMT_ARG(3);
char *dcngettext(const char *domain, const char *msgid, const char *plural,
                 unsigned long n, int category) WELL_FMT_ARG(2) WELL_FMT_ARG(3);
char *textdomain(const char *domain);
char *bindtextdomain(const char *domain, const char *dir);
char *bind_textdomain_codeset(const char *domain, const char *codeset);
#ifdef __cplusplus
}
#endif
#endif
EOF
  cat >"$work/libintl.c" <<'EOF'
#include <libintl.h>
char *gettext(const char *m) { return (char *)m; }
char *dgettext(const char *d, const char *m) { (void)d; return (char *)m; }
char *dcgettext(const char *d, const char *m, int c) { (void)d; (void)c; return (char *)m; }
char *ngettext(const char *m, const char *p, unsigned long n) { return (char *)(n == 1 ? m : p); }
char *dngettext(const char *d, const char *m, const char *p, unsigned long n) {
  (void)d; return (char *)(n == 1 ? m : p); }
char *dcngettext(const char *d, const char *m, const char *p, unsigned long n, int c) {
  (void)d; (void)c; return (char *)(n == 1 ? m : p); }
char *textdomain(const char *d) { return (char *)(d ? d : "messages"); }
char *bindtextdomain(const char *d, const char *dir) { (void)d; return (char *)dir; }
char *bind_textdomain_codeset(const char *d, const char *c) { (void)d; return (char *)c; }
EOF
  $triple-gcc-posix -O2 -I"$prefix/include" -c "$work/libintl.c" -o "$work/libintl.o"
  $triple-gcc-ar-posix rcs "$prefix/lib/libintl.a" "$work/libintl.o"
}

build_libffi() {
  autotools_pkg libffi --disable-docs --disable-multi-os-directory
  make -j "$jobs"; make install
}

build_pcre2() {
  # Libraries only: pcre2grep and pcre2test do not link statically.
  autotools_pkg pcre2 --enable-pcre2-8 --disable-pcre2-16 --disable-pcre2-32
  make -j "$jobs" libpcre2-8.la libpcre2-posix.la
  make install bin_PROGRAMS= noinst_PROGRAMS= dist_doc_DATA= dist_html_DATA= dist_man_MANS=
}

build_glib() {
  meson_pkg glib2.0 -Dtests=false -Dinstalled_tests=false -Dman=false -Dgtk_doc=false \
    -Dnls=disabled -Dselinux=disabled -Dlibmount=disabled -Dxattr=false \
    -Dsysprof=disabled -Dlibelf=disabled -Ddtrace=false -Dsystemtap=false
}

build_expat() {
  # The tarball is a git snapshot without a generated configure; its CMake
  # build needs no autoreconf.
  cmake_pkg expat/expat -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
    -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF \
    -DEXPAT_BUILD_PKGCONFIG=ON
}

build_libpng() {
  autotools_pkg libpng1.6
  make -j "$jobs"; make install
}

build_freetype() {
  # No harfbuzz (it needs freetype first), brotli or bzip2; the drawings use
  # plain TrueType/OpenType outlines.
  meson_pkg freetype -Dharfbuzz=disabled -Dbrotli=disabled -Dbzip2=disabled \
    -Dpng=enabled -Dzlib=system -Dtests=disabled
}

build_fontconfig() {
  meson_pkg fontconfig -Ddoc=disabled -Dnls=disabled -Dtests=disabled -Dtools=disabled \
    -Dcache-build=disabled
}

build_pixman() {
  meson_pkg pixman -Dtests=disabled -Dgtk=disabled -Dlibpng=disabled -Dopenmp=disabled \
    -Dgnuplot=false -Dtimers=false
}

build_cairo() {
  # The cairo DLL initialises its Win32 locks (critical sections) in
  # DllMain, which a static link never runs. What is left is a lazy
  # initialisation on some entry points only, and pango takes the FreeType
  # font map lock before any of them: a lock of zeros counts as held, and
  # the program waits for ever. Initialise them when the program starts.
  cat >>"$work/src/cairo/src/cairo-mutex.c" <<'EOF'

#if _CAIRO_MUTEX_IMPL_USE_STATIC_INITIALIZER && defined (_WIN32)
static void __attribute__ ((constructor)) _cairo_mutex_initialize_at_start (void)
{
    _cairo_mutex_initialize ();
}
#endif
EOF
  # cairo prints the numbers of SVG and PDF files with the C library's
  # _snprintf, which rounds a tie (a coordinate in 1/256 units: 95.2578125)
  # the other way than glibc does. MinGW's own snprintf rounds as glibc, so
  # the vector files come out the same bytes as on Linux.
  sed -i -e 's/^#define snprintf _snprintf$/#define snprintf __mingw_snprintf/' \
    -e 's/^#define vsnprintf _vsnprintf$/#define vsnprintf __mingw_vsnprintf/' \
    "$work/src/cairo/src/cairo-compiler-private.h"
  grep -q '__mingw_vsnprintf' "$work/src/cairo/src/cairo-compiler-private.h"
  # cairo 1.16 has no meson build. Only src/ is built: the test and util
  # programs are of no use here.
  autotools_pkg cairo --enable-ft --enable-fc --enable-png --enable-win32 \
    --disable-xlib --disable-xcb --disable-quartz --disable-gl --disable-glesv2 \
    --disable-script --disable-interpreter --disable-trace --disable-symbol-lookup \
    --disable-gtk-doc --disable-full-testing --enable-gobject=no
  make -j "$jobs" -C src
  make -C src install
  # cairo 1.16 compiles with _FORTIFY_SOURCE, which MinGW implements in
  # libssp, and its .pc misses the GDI libraries of the win32 backend.
  local pc
  for pc in "$prefix"/lib/pkgconfig/cairo*.pc; do
    if grep -q '^Libs.private:' "$pc"; then
      sed -i 's/^Libs.private:\(.*\)$/Libs.private:\1 -lgdi32 -lmsimg32 -lssp/' "$pc"
    else
      echo 'Libs.private: -lgdi32 -lmsimg32 -lssp' >>"$pc"
    fi
  done
}

build_harfbuzz() {
  meson_pkg harfbuzz -Dglib=enabled -Dgobject=disabled -Dcairo=disabled -Dchafa=disabled \
    -Dicu=disabled -Dgraphite=disabled -Dgraphite2=disabled -Dfreetype=enabled \
    -Dgdi=disabled -Ddirectwrite=disabled -Dtests=disabled -Dintrospection=disabled \
    -Ddocs=disabled -Dbenchmark=disabled
}

build_fribidi() {
  meson_pkg fribidi -Ddocs=false
}

build_pango() {
  meson_pkg pango1.0 -Dintrospection=disabled -Dgtk_doc=false -Dinstall-tests=false \
    -Dfontconfig=enabled -Dfreetype=enabled -Dcairo=enabled -Dlibthai=disabled \
    -Dxft=disabled -Dsysprof=disabled
}

build_googletest() {
  cmake_pkg googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

build_nlohmann_json() {
  cmake_pkg nlohmann-json3 -DJSON_BuildTests=OFF -DJSON_Install=ON
}

for s in zlib libintl libffi pcre2 glib expat libpng freetype fontconfig pixman \
         cairo harfbuzz fribidi pango googletest nlohmann_json; do
  step "$s" "build_$s"
done

# Cheap checks that the prefix has what the programs link against.
step check "$PKG_CONFIG" --exists pangocairo pangoft2 fontconfig cairo libpng
sync_cli11

printf '%s\n' "$key_input" >"$prefix/well-stack-key.txt"
rm -rf "$prefix/share/doc" "$prefix/share/man" "$prefix/share/gtk-doc" "$prefix/.steps"
touch "$stamp"
say "done in $(( $(date +%s) - start )) s"
echo "$prefix"
