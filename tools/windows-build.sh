#!/usr/bin/env bash
# Builds the Windows executable build-windows/qrelnvm.exe and the Windows unit tests with the MinGW-w64 cross
# compiler, and with --test runs the Windows checks under Wine: the Windows unit tests, and the executable's
# output compared with the Linux build's (in build/, made by tools/test.sh or built here when missing).
#
# The libraries the tool links (libcurl on the Windows TLS stack, libtomcrypt, libtommath) are built for the
# Windows target from Debian's own source packages, once, and kept in a cache outside the work tree
# (QRELNVM_WINDOWS_DEPS, default /var/cache/qrelnvm/windows-deps). Run as root: it installs Debian packages.
# QRELNVM_BUILD_JOBS caps the parallel jobs of the builds (default: one per processor).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cache=${QRELNVM_WINDOWS_DEPS:-/var/cache/qrelnvm/windows-deps}
build="$top/build-windows"
run_tests=0
[ "${1:-}" = "--test" ] && run_tests=1

packages=(g++-mingw-w64-x86-64 mingw-w64-tools wine wine64 dpkg-dev cmake make googletest libgtest-dev
          nlohmann-json3-dev openssl)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

host=x86_64-w64-mingw32
cc=$host-gcc-posix
prefix="$cache/prefix"
stamp="$prefix/.built-v1"

# Source entries for the machine's own Debian entries: a copy of each with the source type, so that
# `apt-get source` reaches the same archive the machine already uses.
enable_sources() {
  local changed=0
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    case "$f" in *qrelnvm-src*) continue ;; esac
    grep -q '^Types:.*\bdeb\b' "$f" || continue
    local out=/etc/apt/sources.list.d/qrelnvm-src-$(basename "$f")
    if [ ! -e "$out" ]; then
      sed -e 's/^Types:.*/Types: deb-src/' "$f" > "$out"
      changed=1
    fi
  done
  if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list &&
     [ ! -e /etc/apt/sources.list.d/qrelnvm-src.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > /etc/apt/sources.list.d/qrelnvm-src.list
    changed=1
  fi
  if [ "$changed" = 1 ] || ! apt-cache showsrc libtommath >/dev/null 2>&1 ||
     [ -z "$(apt-cache showsrc libtommath 2>/dev/null)" ]; then
    apt-get update
  fi
}

# The unpacked source folder of a Debian source package, fetched on first use.
source_dir() {
  local name=$1
  mkdir -p "$cache/src"
  local dir
  dir=$(find "$cache/src" -maxdepth 1 -type d -name "$name-*" | sort | head -n 1)
  if [ -z "$dir" ]; then
    (cd "$cache/src" && apt-get source --download-only "$name" >/dev/null &&
     dpkg-source -x --no-check "$(ls -1 ${name}_*.dsc | head -n 1)" >/dev/null)
    dir=$(find "$cache/src" -maxdepth 1 -type d -name "$name-*" | sort | head -n 1)
  fi
  echo "$dir"
}

build_deps() {
  enable_sources
  rm -rf "$prefix"
  mkdir -p "$prefix/include" "$prefix/lib"
  local jobs
  jobs=${QRELNVM_BUILD_JOBS:-$(nproc)}

  local tommath
  tommath=$(source_dir libtommath)
  make -C "$tommath" -f makefile clean >/dev/null 2>&1 || true
  make -C "$tommath" -f makefile -j "$jobs" CC="$cc" AR=$host-ar RANLIB=$host-ranlib \
    CFLAGS="-O2" libtommath.a >/dev/null
  cp "$tommath"/libtommath.a "$prefix/lib/"
  cp "$tommath"/tommath*.h "$prefix/include/"

  local tomcrypt
  tomcrypt=$(source_dir libtomcrypt)
  make -C "$tomcrypt" -f makefile clean >/dev/null 2>&1 || true
  make -C "$tomcrypt" -f makefile -j "$jobs" CC="$cc" AR=$host-ar RANLIB=$host-ranlib \
    CFLAGS="-O2 -DLTM_DESC -DUSE_LTM -I$prefix/include" library >/dev/null
  cp "$tomcrypt"/libtomcrypt.a "$prefix/lib/"
  cp "$tomcrypt"/src/headers/*.h "$prefix/include/"

  local curl
  curl=$(source_dir curl)
  cmake -S "$curl" -B "$cache/curl-build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF \
    -DBUILD_TESTING=OFF -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF \
    -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF \
    -DCURL_DISABLE_LDAP=ON -DENABLE_MANUAL=OFF -DCMAKE_CROSSCOMPILING_EMULATOR= >/dev/null
  cmake --build "$cache/curl-build" -j "$jobs" >/dev/null
  cmake --install "$cache/curl-build" >/dev/null
  touch "$stamp"
}

# The dependencies' own build output (thousands of warnings from their code and the MinGW headers under their
# flags) goes to a log in the cache; its end is shown when the build fails.
if [ ! -e "$stamp" ]; then
  mkdir -p "$cache"
  deps_log="$cache/build-deps.log"
  echo "Building the Windows dependencies into $prefix (output in $deps_log)"
  exec 3>&2
  trap 'echo "Building the Windows dependencies failed; the end of $deps_log:" >&3; tail -n 40 "$deps_log" >&3' EXIT
  build_deps >"$deps_log" 2>&1
  trap - EXIT
  exec 3>&-
fi

# The build lists the Windows tests by running them under Wine: a prefix of our own (QRELNVM_WINEPREFIX, default
# build-windows/wine-prefix), without a display, made anew for each test run; ready once its server has ended.
export WINEPREFIX="${QRELNVM_WINEPREFIX:-$build/wine-prefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
if [ "$run_tests" = 1 ] || [ ! -d "$WINEPREFIX" ]; then
  # The old prefix's server (an earlier run's, which lingers a few seconds) writes into it until it ends.
  if [ -d "$WINEPREFIX" ]; then wineserver -w || true; fi
  rm -rf "$WINEPREFIX"
  mkdir -p "$build" "$(dirname "$WINEPREFIX")"
  wineboot --init >/dev/null 2>&1 || true
  wineserver -w || true
fi

# Programs that Wine did not start and that were run once more (tools/wine-run.sh).
export QRELNVM_WINE_RETRY_LOG="$build/wine-retries.log"
rm -f "$QRELNVM_WINE_RETRY_LOG"
report_retries() {
  if [ -s "$QRELNVM_WINE_RETRY_LOG" ]; then
    echo "Run once more after Wine did not start them:"
    cat "$QRELNVM_WINE_RETRY_LOG"
    : >"$QRELNVM_WINE_RETRY_LOG"
  fi
}

cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DQRELNVM_WINDOWS_DEPS="$prefix" >/dev/null
cmake --build "$build" -j "${QRELNVM_BUILD_JOBS:-$(nproc)}"
report_retries

if [ "$run_tests" = 1 ]; then
  tests_status=0
  (cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 300) || tests_status=$?
  report_retries
  [ "$tests_status" = 0 ]
  linux_build="$top/build"
  if [ ! -x "$linux_build/qrelnvm" ] || [ ! -x "$linux_build/qrelnvm_sim" ] || [ ! -x "$linux_build/qrelnvm_pkgbuild" ]; then
    cmake -S "$top" -B "$linux_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$linux_build" -j "$(nproc)" --target qrelnvm tool_qrelnvm_sim tool_qrelnvm_pkgbuild >/dev/null
  fi
  compare_status=0
  bash "$top/tests/windows/compare_with_linux.sh" "$linux_build" "$build/qrelnvm.exe" || compare_status=$?
  report_retries
  [ "$compare_status" = 0 ]
fi
