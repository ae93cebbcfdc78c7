#!/usr/bin/env bash
# Makes the release into dist/:
#   tormo-VERSION-windows-x64.zip          tormo.exe, operator-guide.txt, SHA256SUMS
#   tormo-VERSION-windows-x64-setup.exe    per-user installer (NSIS)
#   tormo_VERSION_amd64.deb                the Linux kiosk: tormo, tormo-window.so, desktop entry
#   SHA256SUMS                             of the three
# VERSION comes from the repository's VERSION file.
#
# Signing: with TORMO_SIGN_CERT (PEM certificate chain) and TORMO_SIGN_KEY (PEM private key),
# tormo.exe and the installer are signed with osslsigncode and timestamped, by the RFC 3161
# service at TORMO_SIGN_TIMESTAMP_URL or, for tests, by a timestamp authority of our own
# (TORMO_SIGN_TSA_CERT and TORMO_SIGN_TSA_KEY). Without a certificate nothing is signed.
#
# Builds what it needs (the Windows executable and the Linux release) unless
# TORMO_RELEASE_NO_BUILD=1 says both are already built.
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(head -n1 VERSION)
dist=$PWD/dist
stage=$(mktemp -d /tmp/tormo-release.XXXXXX)
trap 'rm -rf "$stage"' EXIT

if [ "${TORMO_RELEASE_NO_BUILD:-0}" != 1 ]; then
  bash scripts/windows-build.sh >/dev/null
  bash scripts/build.sh release >/dev/null
fi

rm -rf "$dist"
mkdir -p "$dist" "$stage/windows" "$stage/zip"

sign() { # file
  [ -n "${TORMO_SIGN_CERT:-}" ] || return 0
  local timestamp=()
  if [ -n "${TORMO_SIGN_TSA_CERT:-}" ]; then
    timestamp=(-TSA-certs "$TORMO_SIGN_TSA_CERT" -TSA-key "$TORMO_SIGN_TSA_KEY")
  else
    timestamp=(-ts "${TORMO_SIGN_TIMESTAMP_URL:?a timestamp service (TORMO_SIGN_TIMESTAMP_URL)}")
  fi
  osslsigncode sign -certs "$TORMO_SIGN_CERT" -key "$TORMO_SIGN_KEY" -h sha256 \
    -n "Tormo" -i "https://mirelo.uz/" "${timestamp[@]}" -in "$1" -out "$1.signed" >/dev/null
  mv "$1.signed" "$1"
}

# Windows: the executable (signed), the guide as text with Windows line ends.
cp build/windows/tormo.exe "$stage/windows/tormo.exe"
sign "$stage/windows/tormo.exe"
sed 's/$/\r/' docs/operator-guide.md >"$stage/windows/operator-guide.txt"

(cd "$stage/windows" && sha256sum tormo.exe operator-guide.txt >SHA256SUMS &&
  zip -q -X "$dist/tormo-$version-windows-x64.zip" tormo.exe operator-guide.txt SHA256SUMS)

setup="tormo-$version-windows-x64-setup.exe"
makensis -V2 -DVERSION="$version" -DSTAGE="$stage/windows" -DOUTFILE="$dist/$setup" \
  packaging/windows/tormo.nsi >/dev/null
sign "$dist/$setup"

# Linux: the program and its window module under /usr/lib/tormo, /usr/bin/tormo pointing there
# (the module is looked for beside the real executable), a desktop entry and the icons.
root="$stage/deb"
mkdir -p "$root/DEBIAN" "$root/usr/lib/tormo" "$root/usr/bin" "$root/usr/share/applications" \
  "$root/usr/share/doc/tormo"
install -m 755 -s build/release/tormo "$root/usr/lib/tormo/tormo"
install -m 644 -s build/release/tormo-window.so "$root/usr/lib/tormo/tormo-window.so"
ln -s ../lib/tormo/tormo "$root/usr/bin/tormo"
install -m 644 packaging/linux/tormo.desktop "$root/usr/share/applications/tormo.desktop"
for size in 16 24 32 48 64 256; do
  install -D -m 644 "launcher/resources/icon/tormo-$size.png" \
    "$root/usr/share/icons/hicolor/${size}x$size/apps/tormo.png"
done
gzip -9n <docs/operator-guide.md >"$root/usr/share/doc/tormo/operator-guide.md.gz"
# The libraries both files link, as Debian package names with versions.
mkdir -p "$stage/shlibs/debian"
printf 'Source: tormo\n\nPackage: tormo\nArchitecture: amd64\n' >"$stage/shlibs/debian/control"
depends=$(cd "$stage/shlibs" && dpkg-shlibdeps -O "$root/usr/lib/tormo/tormo" \
  "$root/usr/lib/tormo/tormo-window.so" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
cat >"$root/DEBIAN/control" <<CONTROL
Package: tormo
Version: $version
Architecture: amd64
Maintainer: Mirelo <support@mirelo.uz>
Section: misc
Priority: optional
Depends: $depends
Recommends: xdg-utils
Installed-Size: $(du -sk "$root/usr" | cut -f1)
Description: Tormo cashier station
 The restaurant cashier station: finds the branch's POS server, serves the
 cashier app from a loopback server and shows it in a full-screen kiosk
 window (WebKitGTK), or in the default browser where no window can open.
CONTROL
dpkg-deb --root-owner-group -Zxz --build "$root" "$dist/tormo_${version}_amd64.deb" >/dev/null

(cd "$dist" && sha256sum -- *.zip *.exe *.deb >SHA256SUMS)
echo "release $version in dist/:"
(cd "$dist" && for file in *; do printf '  %-44s %10d bytes\n' "$file" "$(stat -c %s "$file")"; done)
