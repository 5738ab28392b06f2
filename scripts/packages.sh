# Sourced by run.sh and test.sh: the Debian packages Quorvane needs, and a helper that installs the
# ones that are missing (through sudo when not root). A machine that has them all installs nothing.

BUILD_PACKAGES=(g++ cmake ninja-build libicu-dev qt6-base-dev qt6-base-dev-tools)
# The platform plugins, a font with Chinese glyphs for the captions, and xdg-open for the update page.
RUN_PACKAGES=(qt6-qpa-plugins fonts-wqy-microhei xdg-utils)
# Test and benchmark libraries, and windres to check the Windows resource script.
TEST_PACKAGES=(libgtest-dev libbenchmark-dev binutils-mingw-w64-x86-64)

ensure_packages() {
  local missing=() package
  for package in "$@"; do
    if ! dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null | grep -q '^ii'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends \
    "${missing[@]}"
}

configure_build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_WERROR=ON "$@"
}
