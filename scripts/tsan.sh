#!/usr/bin/env bash
# Builds the tsan preset (ThreadSanitizer) and runs the server-connection tests under it.
# TSAN_BUILD_DIR overrides the build folder (default build/tsan); extra arguments go to test_net.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
dir="${TSAN_BUILD_DIR:-build/tsan}"
flags=()
# Until the top-level build knows HOST_TSAN, pass the sanitizer flags directly.
if ! grep -q "HOST_TSAN" CMakeLists.txt; then
  flags=(-DCMAKE_C_FLAGS="-fsanitize=thread -fno-omit-frame-pointer"
         -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer"
         -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread")
fi
cmake --preset tsan -B "$dir" "${flags[@]}"
cmake --build "$dir" --target test_net -j "${JOBS:-8}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1}"
exec "$dir/test_net" "$@"
