#!/usr/bin/env bash
# Builds the libFuzzer targets over the launcher's parsers (the `fuzz` preset) and runs each one:
# first over its seed corpus in launcher/fuzz/corpus/<target>/, then on inputs of its own, for a
# fixed number of runs or for a time. Prints executions, coverage and crashes per target and
# fails when any target crashed (the input that did it is kept beside its log).
#
#   bash scripts/fuzz.sh --runs 30000     # the test run: the same inputs every time (seed 1)
#   bash scripts/fuzz.sh --seconds 300    # longer, with a fresh seed each time
#   bash scripts/fuzz.sh --executions 10000000 [--seconds S]   # bench/fuzz.sh: a fresh seed,
#                                         # a number of executions (and at most S seconds) each
#   ... --only answer_relay_fuzz          # one target (repeat for more)
#
# New inputs found land in build/fuzz/runs/<target>/found/; merge the useful ones into the
# corpus with `<target> -merge=1 launcher/fuzz/corpus/<target> build/fuzz/runs/<target>/found`.
set -euo pipefail
cd "$(dirname "$0")/.."

runs="" seconds="" seed="" only=()
while [ $# -gt 0 ]; do
  case "$1" in
  --runs) runs="$2" seed=1 ;;
  --executions) runs="$2" ;;
  --seconds) seconds="$2" ;;
  --only) only+=("$2") ;;
  *)
    echo "usage: $0 [--runs N | --executions N] [--seconds S] [--only TARGET]..." >&2
    exit 2
    ;;
  esac
  shift 2
done
if [ -z "$runs" ] && [ -z "$seconds" ]; then
  runs=30000 seed=1
fi
limit=()
[ -n "$runs" ] && limit+=(-runs="$runs")
[ -n "$seconds" ] && limit+=(-max_total_time="$seconds")
[ -n "$seed" ] && limit+=(-seed="$seed")

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"

runs=build/fuzz/runs
failed=0
printf '%-20s %8s %12s %9s %9s %8s %8s\n' target seeds executions coverage features crashes seconds
for corpus in launcher/fuzz/corpus/*/; do
  target=$(basename "$corpus")
  if [ ${#only[@]} -gt 0 ] && [[ ! " ${only[*]} " == *" $target "* ]]; then
    continue
  fi
  started=$SECONDS
  work="$runs/$target"
  rm -rf "$work"
  mkdir -p "$work/found"
  status=0
  "build/fuzz/$target" "${limit[@]}" -print_final_stats=1 -artifact_prefix="$work/" \
    "$work/found" "$corpus" >"$work/log" 2>&1 || status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
  read -r coverage features < <(grep -E '^#[0-9]+' "$work/log" | tail -1 |
    sed -E 's/.*cov: ([0-9]+) ft: ([0-9]+).*/\1 \2/;t;s/.*/- -/')
  crashes=$(find "$work" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o \
    -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  printf '%-20s %8s %12s %9s %9s %8s %8s\n' "$target" "$(find "$corpus" -type f | wc -l)" \
    "${executions:-?}" "$coverage" "$features" "$crashes" "$((SECONDS - started))"
  if [ "$status" -ne 0 ]; then
    failed=1
    tail -n 30 "$work/log" >&2
  fi
done
exit "$failed"
