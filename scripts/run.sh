#!/usr/bin/env bash
# Installs what is missing, builds Quorvane and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}"
configure_build -DBUILD_TESTING=OFF -DQUORVANE_BUILD_BENCH=OFF
cmake --build build --target quorvane
exec build/app/quorvane "$@"
