# The Debian package: cpack -G DEB in the build folder (bash scripts/package.sh builds Release
# first) makes quorvane_<version>_amd64.deb from what `cmake --install` installs.
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VERSION ${QUORVANE_SOFT_VERSION})
set(CPACK_PACKAGE_VENDOR Tessalune)
set(CPACK_PACKAGE_CONTACT "Tessalune <quorvane@tessalune.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Base64 text converter with a Chinese user interface")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quorvane)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.tessalune.com/)
# The long description; CPack puts the summary above it and indents each line.
set(CPACK_PACKAGE_DESCRIPTION
  "Quorvane turns the text typed or pasted into its upper box into Base64
text, and Base64 text back into text. Text becomes bytes in the system's
code page, GBK on a Chinese system, as Windows programs do; UTF-8, UTF-16
and every Windows code page can be chosen instead, as can the URL-safe
alphabet. Every character is kept exactly, and text of any size is shown
and edited at once.")
# Depends: the shared libraries the binary links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "qt6-wayland, qt6-translations-l10n, fcitx5-frontend-qt6 | ibus, fonts-wqy-microhei | fonts-noto-cjk, xdg-utils, qt6-image-formats-plugins")
# Files and folders as root:root 0644 and 0755, whatever the umask of the build.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(CPack)
