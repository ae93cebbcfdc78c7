#!/usr/bin/env bash
# Makes the release with a throwaway signing certificate and timestamp authority, then checks
# it as a user would meet it: the signatures verify, the zip's checksums match, the .deb
# installs (into a throwaway root) and its `tormo -h` runs, and the Windows installer, run
# silently under Wine, puts the program and its shortcuts in place and its uninstaller takes
# them away again (the web view's data only when asked). Expects build/windows and
# build/release built (scripts/windows-test.sh runs this last). WINEPREFIX may name a prefix to
# use; otherwise one is made and removed.
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(head -n1 VERSION)
work=$(mktemp -d /tmp/tormo-release-test.XXXXXX)
own_prefix=0
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX="$work/wine" WINEDEBUG=-all
  own_prefix=1
  wineboot -i >/dev/null 2>&1
fi
export WINEDLLOVERRIDES=winemenubuilder.exe=d # no Linux menu entries for the shortcuts
cleanup() {
  [ "$own_prefix" = 1 ] && { wineserver -k >/dev/null 2>&1 || true; }
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "release-test: $*" >&2; exit 1; }

# A code-signing certificate and a timestamp authority of our own, for this run only.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Tormo test signing" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$work/sign.key" -out "$work/sign.pem" 2>/dev/null
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Tormo test timestamps" \
  -addext "extendedKeyUsage=critical,timeStamping" -keyout "$work/tsa.key" -out "$work/tsa.pem" 2>/dev/null
TORMO_RELEASE_NO_BUILD=1 TORMO_SIGN_CERT="$work/sign.pem" TORMO_SIGN_KEY="$work/sign.key" \
  TORMO_SIGN_TSA_CERT="$work/tsa.pem" TORMO_SIGN_TSA_KEY="$work/tsa.key" bash scripts/release.sh

zip="dist/tormo-$version-windows-x64.zip"
setup="dist/tormo-$version-windows-x64-setup.exe"
deb="dist/tormo_${version}_amd64.deb"
(cd dist && sha256sum --quiet -c SHA256SUMS) || fail "dist/SHA256SUMS does not match"

# The zip: its three files, checksums that match.
unzip -q "$zip" -d "$work/zip"
[ "$(cd "$work/zip" && ls | tr '\n' ' ')" = "SHA256SUMS operator-guide.txt tormo.exe " ] ||
  fail "the zip holds: $(ls "$work/zip")"
(cd "$work/zip" && sha256sum --quiet -c SHA256SUMS) || fail "the zip's checksums do not match"

# Signed and timestamped by our certificate: the exe in the zip and the installer.
for file in "$work/zip/tormo.exe" "$setup"; do
  osslsigncode verify -CAfile "$work/sign.pem" -TSA-CAfile "$work/tsa.pem" -in "$file" \
    >"$work/verify.txt" 2>&1 || { cat "$work/verify.txt"; fail "$file: signature does not verify"; }
  grep -q "Timestamp Verified by" "$work/verify.txt" || grep -qi "timestamp" "$work/verify.txt" ||
    fail "$file: no timestamp"
done

# The .deb: its dependencies declared (and present here), installed into a throwaway root,
# `tormo -h` runs from it and names the version.
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in *libwebkit2gtk-4.1-0*) ;; *) fail "Depends lacks WebKitGTK: $depends" ;; esac
for package in $(echo "$depends" | tr ',' '\n' | sed 's/[(|].*//; s/ //g'); do
  dpkg -s "$package" >/dev/null 2>&1 || fail "dependency $package is not installable here"
done
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The throwaway root has no packages: dpkg's complaints about the dependencies are expected.
dpkg --root="$root" --log=/dev/null --force-depends -i "$deb" >"$work/dpkg.txt" 2>&1 ||
  { cat "$work/dpkg.txt"; fail "dpkg -i failed"; }
for file in usr/bin/tormo usr/lib/tormo/tormo usr/lib/tormo/tormo-window.so \
  usr/share/applications/tormo.desktop usr/share/icons/hicolor/256x256/apps/tormo.png; do
  [ -e "$root/$file" ] || fail ".deb did not install /$file"
done
help=$("$root/usr/bin/tormo" -h 2>&1) || fail "tormo -h failed: $help"
case "$help" in *"Tormo $version"*) ;; *) fail "tormo -h does not name $version: $help" ;; esac

# The Windows installer, silently, as the cashier.
windows_folder() { winepath -u "$(wine cmd /c "echo $1" | tr -d '\r')"; }
local_app_data=$(windows_folder '%LOCALAPPDATA%')
programs="$(windows_folder '%APPDATA%')/Microsoft/Windows/Start Menu/Programs"
installed="$local_app_data/Programs/Tormo"
wine "$setup" /S /STARTATLOGON
for file in tormo.exe operator-guide.txt uninstall.exe; do
  [ -f "$installed/$file" ] || fail "the installer did not put $file in place"
done
[ -f "$programs/Tormo.lnk" ] || fail "no Start-menu shortcut"
# Wine spells the Startup folder "StartUp".
startup=$(find "$programs" -maxdepth 1 -type d -iname startup)
[ -f "$startup/Tormo.lnk" ] || fail "no start-at-logon shortcut"
wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tormo' /v DisplayVersion |
  grep -q "$version" || fail "no uninstall entry with the version"
installed_help=$(wine "$installed/tormo.exe" -h 2>&1) || fail "the installed tormo.exe -h failed"
case "$installed_help" in *"Tormo $version"*) ;; *) fail "installed tormo.exe: $installed_help" ;; esac

# The uninstaller hands over to a copy of itself and returns at once: wait for its work.
gone() { # path...
  for _ in $(seq 600); do
    local left=0
    for path in "$@"; do [ -e "$path" ] && left=1; done
    [ "$left" = 0 ] && return 0
    sleep 0.1
  done
  fail "still there after uninstalling: $*"
}
mkdir -p "$local_app_data/Tormo/WebView2/Default"
wine "$installed/uninstall.exe" /S
gone "$installed" "$programs/Tormo.lnk" "$startup/Tormo.lnk"
[ -d "$local_app_data/Tormo/WebView2" ] || fail "the web view's data went without being asked"
wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tormo' >/dev/null 2>&1 &&
  fail "the uninstall entry is left"

wine "$setup" /S
[ -f "$startup/Tormo.lnk" ] && fail "a logon shortcut nobody asked for"
wine "$installed/uninstall.exe" /S /REMOVEDATA
gone "$installed" "$local_app_data/Tormo"
echo "release-test: signatures, checksums, .deb and installer all check out"
