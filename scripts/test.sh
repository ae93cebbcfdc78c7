#!/usr/bin/env bash
# Installs everything, builds, and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Type errors, lint findings and unformatted files fail the run before anything is built.
npm run check
bash scripts/tidy.sh
# The release build with warnings as errors.
bash scripts/build.sh ci
ctest --preset release
bash scripts/windows-test.sh # the Windows executable, cross-built and run under Wine
bash scripts/tidy.sh --windows # clang-tidy as the Windows build compiles, with its toolchain
# The launcher again under AddressSanitizer and UndefinedBehaviorSanitizer, and its parsers
# fuzzed: each target over its seed corpus, then for a fixed number of runs.
bash scripts/build.sh asan
ctest --preset asan
bash scripts/fuzz.sh --runs 30000
npm run test:web
npm run test:sim
# The cashier app end to end: Chromium through the built launcher to the stand-in server.
npm run test:e2e
# The kiosk window: its hardening script in headless Chromium, the real window under Xvfb.
node --import tsx --test e2e/window/hardening.test.ts
xvfb-run -a -s "-screen 0 1920x1080x24" node --import tsx --test e2e/window/kiosk_window.test.ts
