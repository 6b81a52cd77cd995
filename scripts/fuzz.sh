#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, AddressSanitizer + UBSan) and runs each fuzz target
# for a short while (FUZZ_SECONDS, default 20) on its seed corpus. Needs the clang-16 and
# libclang-rt-16-dev packages. A crash leaves its input in build/fuzz/artifacts and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-20}"
jobs="${FUZZ_JOBS:-8}"
targets=()
for f in fuzz/*_fuzz.cpp; do t=$(basename "$f" .cpp); targets+=("$t"); done

cmake --preset fuzz
cmake --build build/fuzz --target "${targets[@]}" -j "$jobs"

mkdir -p build/fuzz/artifacts
for t in "${targets[@]}"; do
  corpus="build/fuzz/corpus/$t"
  mkdir -p "$corpus"
  dict=()
  [ -f "fuzz/${t%_fuzz}.dict" ] && dict=(-dict="fuzz/${t%_fuzz}.dict")
  echo "== $t for ${seconds}s"
  "build/fuzz/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="build/fuzz/artifacts/$t-" "${dict[@]}" "$corpus" "fuzz/corpus/$t"
done
