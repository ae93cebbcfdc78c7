#!/usr/bin/env bash
# The libFuzzer targets for far longer than the test run gives them: 10 million executions each
# by default, a fresh seed every time, optionally at most S seconds each. Prints executions,
# coverage and crashes per target (scripts/fuzz.sh).
#   bash bench/fuzz.sh [executions per target] [seconds at most per target] [--only TARGET]...
set -euo pipefail
cd "$(dirname "$0")/.."
args=(--executions "${1:-10000000}")
if [ -n "${2:-}" ]; then
  args+=(--seconds "$2")
fi
exec bash scripts/fuzz.sh "${args[@]}" "${@:3}"
