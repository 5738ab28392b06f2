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

# The codec tests on arm64 (scripts/test_arm64.sh): the cross compiler, qemu's user-mode emulator,
# and the arm64 builds of the codec's libraries, from Debian's multiarch packages.
ARM64_PACKAGES=(g++-aarch64-linux-gnu qemu-user libicu-dev:arm64 zlib1g-dev:arm64
  libgtest-dev:arm64)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

ensure_packages() {
  local missing=() package
  for package in "$@"; do
    if ! dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null | grep -q '^ii'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    "${missing[@]}"
}

# Lets apt install another architecture's packages (name:arch); ensure_packages then updates the
# package lists, as the packages it is asked for are missing.
ensure_architecture() {
  dpkg --print-foreign-architectures | grep -qx "$1" || as_root dpkg --add-architecture "$1"
}

configure_build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_WERROR=ON "$@"
}
