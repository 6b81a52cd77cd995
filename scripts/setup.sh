#!/usr/bin/env bash
# Installs the Debian packages the build needs; does nothing when all are present.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config
  liblua5.4-dev libsqlite3-dev sqlite3 nlohmann-json3-dev libzip-dev zlib1g-dev zip unzip
  libcurl4-openssl-dev libssl-dev libprotobuf-dev protobuf-compiler
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libpng-dev libjpeg-dev libfreetype-dev fonts-wqy-microhei
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev python3)
packages+=(nginx-light curl clang-16 libclang-rt-16-dev)  # the transfer tests' HTTP server, the download benchmark's reference, clang for the fuzz targets
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
if [ -z "$(ls -A /var/lib/apt/lists 2>/dev/null | grep -v -e lock -e partial)" ]; then
  $SUDO apt-get update
fi
if ! DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; then
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
