#!/usr/bin/env bash
# The libFuzzer targets for longer than the test run gives them (default 300 s each, a fresh
# seed every time): executions, coverage and crashes per target.
#   bash bench/fuzz.sh [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
exec bash scripts/fuzz.sh --seconds "${1:-300}"
