#!/usr/bin/env bash
# The proxy's soak (keep-alive calls and event streams for a bounded time: memory, descriptors,
# events in order, requests left in flight) and its fault run against a misbehaving POS server.
# Both print a table; neither is part of the test run.
#   bash bench/proxy_soak.sh [seconds of soak, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release --target proxy_soak proxy_faults -j"$(nproc)"
build/release/proxy_soak --seconds "${1:-60}"
echo
build/release/proxy_faults
