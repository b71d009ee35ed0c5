#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need (run as root).
set -euo pipefail
packages=(build-essential cmake pkg-config googletest libgtest-dev libgmock-dev
          libcurl4-openssl-dev libtomcrypt-dev libtommath-dev nlohmann-json3-dev openssl ca-certificates python3 strace clang libclang-rt-dev
          libbenchmark-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
