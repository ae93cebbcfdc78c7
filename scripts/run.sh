#!/usr/bin/env bash
# Builds the station and starts it, with the stand-in POS server at the station's default
# address (127.0.0.1:8250) started first and stopped when the station exits.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
node --import tsx sim/src/main.ts --port 8250 &
sim=$!
trap 'kill "$sim" 2>/dev/null || true' EXIT
./build/release/tormo "$@"
