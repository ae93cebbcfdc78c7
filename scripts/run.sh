#!/usr/bin/env bash
# Builds the station and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
exec ./build/release/tormo "$@"
