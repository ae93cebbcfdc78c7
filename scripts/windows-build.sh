#!/usr/bin/env bash
# Cross-builds the Windows executable and its test programs into build/windows (tormo.exe,
# portable_tests.exe, windows_platform_tests.exe, test_child.exe). The first run installs the
# toolchain and builds OpenSSL for mingw (a few minutes); later runs reuse both.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/windows-setup.sh
bash scripts/windows-openssl.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$(nproc)"
