#!/usr/bin/env bash
# Installs what is missing, builds the release preset and boots the sample game in the headless player.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
exec build/release/tools/gamehost --frames "${FRAMES:-120}" --dt 0.016 \
  --persistent build/release/sample-persistent "$@" build/release/sample-app
