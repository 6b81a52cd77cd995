#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs every test there: the suite must not
# depend on the sanitizer build's allocator or timing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
ctest --preset release -j "$(nproc)"
