#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over every launcher source, or over the files whose paths match
# the given patterns. It reads the compile commands of the tidy preset, which builds nothing
# and has no precompiled header (clang cannot read GCC's).
#   scripts/tidy.sh [--windows] [path regex...]
# With --windows it reads the Windows build's instead (windows-tidy preset), so the Windows
# sources and branches are checked too; that needs what scripts/windows-build.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
# Flags that only GCC knows or uses (-Wno-restrict, -fno-semantic-interposition) are no finding.
extra=(-extra-arg=-Wno-unknown-warning-option -extra-arg=-Wno-unused-command-line-argument)
if [ "${1:-}" = "--windows" ]; then
  shift
  preset=windows-tidy
  # clang does not find the C++ library of Debian's mingw-w64 (posix threads) by itself.
  cxx="$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-posix/include/c++ | sort -V | tail -1)"
  for arg in --target=x86_64-w64-mingw32 -nostdinc++ "-isystem$cxx" \
    "-isystem$cxx/x86_64-w64-mingw32" "-isystem$cxx/backward"; do
    extra+=("-extra-arg=$arg")
  done
else
  preset=tidy
fi
cmake --preset "$preset" >/dev/null
patterns=("$@")
[ ${#patterns[@]} -gt 0 ] || patterns=("^$PWD/launcher/")
# Only findings are shown: not each command, nor the count of warnings hidden in system headers.
run-clang-tidy -p "build/$preset" -quiet -j "${TIDY_JOBS:-2}" "${extra[@]}" "${patterns[@]}" 2>&1 |
  { grep -vE '^[0-9]+ warnings?( and [0-9]+ errors?)? generated\.$|^clang-tidy(-[0-9]+)? ' || true; }
