#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the codec, window and package
# tests, the codec tests again under AddressSanitizer and UndefinedBehaviorSanitizer and on arm64
# under qemu, and each fuzz target for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

configure_build -DBUILD_TESTING=ON -DQUORVANE_BUILD_BENCH=ON
cmake --build build
ctest --test-dir build --output-on-failure -j2

echo "== codec tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_WERROR=ON \
  -DQUORVANE_BUILD_APP=OFF -DQUORVANE_BUILD_BENCH=OFF -DQUORVANE_SANITIZE=ON
cmake --build build-sanitize
ctest --test-dir build-sanitize --output-on-failure -j2

echo "== codec tests on arm64 under qemu"
bash scripts/test_arm64.sh

echo "== fuzzing each target for ${FUZZ_SECONDS:=30} s"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DQUORVANE_BUILD_APP=OFF -DQUORVANE_BUILD_BENCH=OFF -DBUILD_TESTING=OFF -DQUORVANE_BUILD_FUZZ=ON
cmake --build build-fuzz
for target in build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  echo "-- $target"
  # A finding fails the pipe (pipefail), which ends the run.
  "$target" -max_total_time="$FUZZ_SECONDS" -max_len=4096 -print_final_stats=0 2>&1 | tail -n 3
done
echo "All tests passed."
