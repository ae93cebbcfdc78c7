#!/usr/bin/env bash
# Builds the libFuzzer targets over the launcher's parsers (the `fuzz` preset) and runs each one:
# first over its seed corpus in launcher/fuzz/corpus/<target>/, then on inputs of its own, for a
# fixed number of runs or for a time. Prints executions, coverage and crashes per target and
# fails when any target crashed (the input that did it is kept beside its log).
#
#   bash scripts/fuzz.sh --runs 30000     # the test run: the same inputs every time (seed 1)
#   bash scripts/fuzz.sh --seconds 300    # longer, with a fresh seed each time (bench/fuzz.sh)
#
# New inputs found land in build/fuzz/runs/<target>/found/; merge the useful ones into the
# corpus with `<target> -merge=1 launcher/fuzz/corpus/<target> build/fuzz/runs/<target>/found`.
set -euo pipefail
cd "$(dirname "$0")/.."

limit=(-runs=30000 -seed=1)
case "${1:-}" in
--runs) limit=(-runs="$2" -seed=1) ;;
--seconds) limit=(-max_total_time="$2") ;;
"") ;;
*)
  echo "usage: $0 [--runs N | --seconds S]" >&2
  exit 2
  ;;
esac

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"

runs=build/fuzz/runs
rm -rf "$runs"
failed=0
printf '%-20s %8s %12s %9s %9s %8s\n' target seeds executions coverage features crashes
for corpus in launcher/fuzz/corpus/*/; do
  target=$(basename "$corpus")
  work="$runs/$target"
  mkdir -p "$work/found"
  status=0
  "build/fuzz/$target" "${limit[@]}" -print_final_stats=1 -artifact_prefix="$work/" \
    "$work/found" "$corpus" >"$work/log" 2>&1 || status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
  read -r coverage features < <(grep -E '^#[0-9]+' "$work/log" | tail -1 |
    sed -E 's/.*cov: ([0-9]+) ft: ([0-9]+).*/\1 \2/;t;s/.*/- -/')
  crashes=$(find "$work" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o \
    -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  printf '%-20s %8s %12s %9s %9s %8s\n' "$target" "$(find "$corpus" -type f | wc -l)" \
    "${executions:-?}" "$coverage" "$features" "$crashes"
  if [ "$status" -ne 0 ]; then
    failed=1
    tail -n 30 "$work/log" >&2
  fi
done
exit "$failed"
