#!/usr/bin/env bash
# Formats every source: Prettier for the web side, clang-format for the C++.
# With --check it changes nothing and fails when a file is not formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
cpp_sources() {
  find launcher bench \( -name '*.cpp' -o -name '*.hpp' \) -print0
}
if [ "${1:-}" = "--check" ]; then
  npx prettier --check --log-level warn .
  cpp_sources | xargs -0 clang-format --dry-run -Werror
else
  npx prettier --write --log-level warn .
  cpp_sources | xargs -0 clang-format -i
fi
