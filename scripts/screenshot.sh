#!/usr/bin/env bash
# Builds the program and draws its window offscreen into docs/screenshot.png, for the README.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}"
configure_build
cmake --build build --target window_screenshot
mkdir -p docs
QT_QPA_PLATFORM=offscreen LC_ALL=zh_CN.UTF-8 build/scripts/window_screenshot docs/screenshot.png
echo "docs/screenshot.png"
