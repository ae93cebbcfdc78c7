#!/usr/bin/env bash
# Builds the web app and the launcher (release); the executable lands in build/release/tormo.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j"$(nproc)"
