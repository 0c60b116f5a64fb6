#!/usr/bin/env bash
# Pages per minute of `tessary capture` with many pages: small fixture pages
# (six, repeated up to COUNT) captured into a fresh folder with --jobs 1 and
# then --jobs 2, in the same run, each timed from start to exit (browsers
# started, pages loaded and captured, documents written).
#
# Usage: bench/pages_per_minute.sh [TESSARY] [ROUNDS] [COUNT]
#   TESSARY  the program (default: build/release/bin/tessary)
#   ROUNDS   how many times each is run, alternating (default 2)
#   COUNT    how many pages a run captures (default 30)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TESSARY="${1:-$ROOT/build/release/bin/tessary}"
ROUNDS="${2:-2}"
COUNT="${3:-30}"
FIXTURES="$ROOT/tests/fixtures/capture"
KINDS=(names table text stacking images navbar)
PAGES=()
for i in $(seq 0 $((COUNT - 1))); do PAGES+=("${KINDS[$((i % ${#KINDS[@]}))]}"); done
ARGS=()
for p in "${PAGES[@]}"; do ARGS+=("$FIXTURES/$p.html"); done
OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT

echo "$(nproc) cores; ${#PAGES[@]} pages of ${KINDS[*]}"
for round in $(seq "$ROUNDS"); do
  for jobs in 1 2; do
    rm -rf "$OUT/pages"
    start=$(date +%s.%N)
    "$TESSARY" capture "${ARGS[@]}" -o "$OUT/pages/" --jobs "$jobs" >"$OUT/report" 2>/dev/null
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" -v n="${#PAGES[@]}" -v j="$jobs" -v r="$round" -v last="$(tail -1 "$OUT/report")" \
      'BEGIN { t = e - s; printf "round %d  --jobs %d  %6.2f s  %5.1f pages/min  (%s)\n", r, j, t, n * 60 / t, last }'
  done
done
