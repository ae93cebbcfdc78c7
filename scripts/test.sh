#!/usr/bin/env bash
# Installs everything, builds, and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
ctest --preset release
npm run test:web
npm run test:sim
