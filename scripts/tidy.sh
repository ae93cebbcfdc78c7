#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over every launcher source, or over the files whose paths match
# the given patterns. It reads the compile commands of the tidy preset, which builds nothing
# and has no precompiled header (clang cannot read GCC's).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset tidy >/dev/null
patterns=("$@")
[ ${#patterns[@]} -gt 0 ] || patterns=("^$PWD/launcher/")
# Only findings are shown: not each command, nor the count of warnings hidden in system headers.
run-clang-tidy -p build/tidy -quiet -j "${TIDY_JOBS:-2}" "${patterns[@]}" 2>&1 |
  { grep -vE '^[0-9]+ warnings? generated\.$|^clang-tidy(-[0-9]+)? ' || true; }
