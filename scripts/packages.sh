# Sourced by the scripts here: the Debian packages Quorvane needs, and a helper that installs the
# ones that are missing (through sudo when not root). A machine that has them all installs nothing.

# Qt SVG draws the viewer's SVG images; zlib inflates gzip and deflate data.
BUILD_PACKAGES=(g++ cmake ninja-build libicu-dev qt6-base-dev qt6-base-dev-tools qt6-svg-dev
  zlib1g-dev)
# The platform plugins (X11 in qt6-qpa-plugins, native Wayland in qt6-wayland), Chinese input with
# fcitx5 (IBus needs nothing: Qt carries its support), a font with Chinese glyphs, xdg-open for
# the update page, Qt's own translations for its menu entries and buttons, and the image formats
# beyond Qt's own (WebP, TIFF, ICNS...) for the viewer.
RUN_PACKAGES=(qt6-qpa-plugins qt6-wayland fcitx5-frontend-qt6 fonts-wqy-microhei xdg-utils
  qt6-translations-l10n qt6-image-formats-plugins)
# The Debian package: dpkg-shlibdeps (in dpkg-dev) works out its Depends, with file's help.
PACKAGE_PACKAGES=(dpkg-dev file)
# Test and benchmark libraries, windres to check the Windows resource script, clang with
# libFuzzer for the fuzz targets, the checkers of the desktop entry, AppStream data and
# package, weston, a Wayland compositor that runs without a screen, for the window under
# Wayland, the system's certificate bundle, counted as a real one, what reads the memos as a
# screen reader does (Xvfb, a session bus, the AT-SPI buses and registry, libatspi for Python,
# and xdotool and xclip to type and paste), and GNU time for the page faults
# scripts/bench_files.sh reports.
TEST_PACKAGES=(libgtest-dev libbenchmark-dev binutils-mingw-w64-x86-64 clang libclang-rt-14-dev
  desktop-file-utils appstream lintian weston ca-certificates xvfb dbus-daemon at-spi2-core
  python3-gi gir1.2-atspi-2.0 xdotool xclip time "${PACKAGE_PACKAGES[@]}")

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
