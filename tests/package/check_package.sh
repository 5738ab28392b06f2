#!/usr/bin/env bash
# Checks what the program puts on the user's desktop, as Debian and freedesktop.org's tools see it.
#   check_package.sh installed BUILD WORK   the installed desktop entry and AppStream data validate
#   check_package.sh deb BUILD WORK         the .deb builds, holds the files, depends on Qt 6 and
#                                           ICU, and lintian finds no error in it
set -euo pipefail
what=$1
build=$2
work=$3
app_id=com.tessalune.Quorvane
rm -rf "$work"
mkdir -p "$work"

if [ "$what" = installed ]; then
  DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
  desktop-file-validate "$work/root/usr/share/applications/$app_id.desktop"
  appstreamcli validate --no-net "$work/root/usr/share/metainfo/$app_id.metainfo.xml"
  exit 0
fi

(cd "$build" && cpack -G DEB -B "$work") >/dev/null
deb=$(ls "$work"/quorvane_*_amd64.deb)
echo "built $(basename "$deb")"
contents=$(dpkg-deb -c "$deb")
expected=(
  usr/bin/quorvane
  usr/share/applications/$app_id.desktop
  usr/share/metainfo/$app_id.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/$app_id.svg
  usr/share/man/man1/quorvane.1.gz
  usr/share/doc/quorvane/copyright
  usr/share/doc/quorvane/changelog.gz
)
for size in 16 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
for file in "${expected[@]}"; do
  grep -q " \./$file\$" <<<"$contents" || { echo "the package lacks $file"; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libqt6core6 libqt6gui6 libqt6widgets6 libicu; do
  grep -q "$library" <<<"$depends" || { echo "Depends names no $library"; exit 1; }
done
# Errors fail the run; warnings would be shown (there are none as things stand).
status=0
report=$(lintian --fail-on error "$deb" 2>&1) || status=$?
grep -v 'running with root privileges' <<<"$report" || true
exit "$status"
