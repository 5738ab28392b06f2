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

echo "== fuzzing each target for ${FUZZ_SECONDS:=30} s, two at a time"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DQUORVANE_BUILD_APP=OFF -DQUORVANE_BUILD_BENCH=OFF -DBUILD_TESTING=OFF -DQUORVANE_BUILD_FUZZ=ON
cmake --build build-fuzz
# Each target runs on one core; its output is shown once it ends, the whole of it on a finding.
fuzz() {
  local target=$1
  if "$target" -max_total_time="$FUZZ_SECONDS" -max_len=4096 -print_final_stats=0 \
    >"$target.log" 2>&1; then
    printf -- '-- %s\n%s\n' "$target" "$(tail -n 3 "$target.log")"
  else
    printf -- '-- %s found a fault:\n%s\n' "$target" "$(tail -n 60 "$target.log")"
    return 1
  fi
}
failed=0
running=0
for target in build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  if [ "$running" -ge 2 ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  fuzz "$target" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
[ "$failed" -eq 0 ]
echo "All tests passed."
