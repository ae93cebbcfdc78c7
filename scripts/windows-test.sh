#!/usr/bin/env bash
# Builds the Windows executable (scripts/windows-build.sh) and runs it under Wine: the portable
# unit tests, the Windows platform suite, the launcher's integration suite (the Linux test
# program from build/release, which drives tormo.exe through Wine), the kiosk window with a
# stand-in WebView2 runtime, and the release packages (scripts/release-test.sh). Expects the
# release build.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
bash scripts/windows-build.sh
built=$SECONDS
export WINEDEBUG=-all
WINEPREFIX="$(mktemp -d /tmp/tormo-wine.XXXXXX)"
export WINEPREFIX
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
wineboot -i >/dev/null 2>&1

wine build/windows/portable_tests.exe
wine build/windows/windows_platform_tests.exe

# Wine has no WebView2: with the runtime registered, tormo.exe finds no WebView2Loader.dll and
# opens the default browser, instead of fetching the runtime's installer from the internet.
wine reg add 'HKCU\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}' \
  /v pv /d 120.0.2210.91 /f >/dev/null
# The HTTPS case trusts its test certificate through SSL_CERT_FILE, which the Windows build
# ignores on purpose (it trusts the Windows certificate store only, covered by the platform suite).
# The window module is a Linux file: the Windows executable carries its window inside.
TORMO_UNDER_TEST="$PWD/build/windows/tormo.exe" build/release/launcher/tests/station_tests \
  --gtest_filter='LauncherProcess.*:BrowserFallback.*:UiServer.*:WebFolderOnTheWire.*:EmbeddedWebApp.*:Proxy.*-Proxy.HttpsTargetsAreReachedAndTheirCertificateIsChecked:BrowserFallback.WithoutItsWindowModuleTheExecutableUsesTheBrowser'
# The kiosk window with the stand-in WebView2 runtime, on a virtual display; then the release,
# made, signed and installed as a user would. Wine's processes started above without a display
# would keep their 1024x768 desktop: they end first, so that Wine starts again on the display.
wineserver -k >/dev/null 2>&1 || true
wineserver -w
TORMO_WINE_PREFIX="$WINEPREFIX" xvfb-run -a -s "-screen 0 1920x1080x24" \
  node --import tsx --test e2e/window/wine_window.test.ts
bash scripts/release-test.sh
echo "windows: build $((built - started)) s, tests under Wine $((SECONDS - built)) s"
