#!/usr/bin/env bash
# Installs what is missing, builds Quorvane for release and makes its Debian package,
# quorvane_<version>_amd64.deb, in the project's folder. Install it with
#   sudo apt install ./quorvane_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

ensure_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_WERROR=ON \
  -DBUILD_TESTING=OFF -DQUORVANE_BUILD_BENCH=OFF
cmake --build build-release
(cd build-release && cpack -G DEB)
cp build-release/quorvane_*_amd64.deb .
ls quorvane_*_amd64.deb
