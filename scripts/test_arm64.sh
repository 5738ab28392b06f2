#!/usr/bin/env bash
# Cross-builds the codec's tests for arm64 and runs them under qemu-aarch64, so that the NEON
# kernels are compared with the plain path like the x86 ones and the codec's tests run on them.
# The tests of the zlib bomb are left out: deflating its 1 GiB of zeros under emulation takes as
# long as all the rest, and tries nothing of the processor's.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

ensure_architecture arm64
ensure_packages cmake ninja-build "${ARM64_PACKAGES[@]}"

cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_WERROR=ON -DBUILD_TESTING=ON \
  -DQUORVANE_BUILD_APP=OFF -DQUORVANE_BUILD_BENCH=OFF
cmake --build build-arm64 --target codec_tests -j "$(nproc)"
qemu-aarch64 build-arm64/tests/codec_tests --gtest_brief=1 \
  --gtest_filter='-Inflate.ABomb*:Inflate.TheCallerStopsItAboutOnceAMebibyte:InflateHead.*'
