#!/usr/bin/env bash
# The fixed cost of a capture: `tessary capture` and `tessary screenshot`
# beside Chromium's own `--screenshot` of the same page, median of three
# runs each, in one run on this machine:
#   - a page of one element at 1024 x 768,
#   - a theme at 1024 x 768,
#   - a dashboard at its full height (Chromium's window made as tall as the
#     page, the height `tessary screenshot --height full` finds).
# Prints the seconds and the ratios to Chromium's screenshot.
#
# Usage: bench/fixed_cost.sh [TESSARY] [THEME] [DASHBOARD]
#   TESSARY    the program (default: build/release/bin/tessary)
#   THEME      an HTML file (default: the real pages' creative theme)
#   DASHBOARD  an HTML file (default: the real pages' sb-admin dashboard)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TESSARY="${1:-$ROOT/build/release/bin/tessary}"
CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/tessary-realpages"
THEME="${2:-$CACHE/startbootstrap-creative/dist/index.html}"
DASHBOARD="${3:-$CACHE/startbootstrap-sb-admin/dist/index.html}"
ONE="$ROOT/bench/pages/one-element.html"
CHROMIUM="$(command -v chromium-headless-shell || command -v chromium)"
OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT
for f in "$THEME" "$DASHBOARD"; do
  [[ -f "$f" ]] || { echo "missing $f (../shared/realpages/fetch fetches the themes)" >&2; exit 2; }
done
SANDBOX=()
[[ $(id -u) -eq 0 ]] && SANDBOX=(--no-sandbox)

# Median seconds of three runs of the command.
median3() {
  local times=()
  for _ in 1 2 3; do
    local s e
    s=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    e=$(date +%s.%N)
    times+=("$(echo "$e - $s" | bc -l)")
  done
  printf '%s\n' "${times[@]}" | sort -g | sed -n 2p
}

chromium_shot() { # FILE WIDTH HEIGHT
  "$CHROMIUM" "${SANDBOX[@]}" --headless --hide-scrollbars --screenshot="$OUT/chromium.png" \
    --window-size="$2,$3" "file://$1"
}

row() { # NAME CHROMIUM CAPTURE SCREENSHOT
  awk -v n="$1" -v c="$2" -v t="$3" -v s="$4" \
    'BEGIN { printf "%-26s chromium %6.2f s   capture %6.2f s (%4.1fx)   screenshot %6.2f s (%4.1fx)\n", n, c, t, t / c, s, s / c }'
}

echo "$(nproc) cores; $("$CHROMIUM" --version 2>/dev/null | head -1)"
for page in one "theme"; do
  file=$ONE; [[ $page == theme ]] && file=$THEME
  c=$(median3 chromium_shot "$file" 1024 768)
  t=$(median3 "$TESSARY" capture "$file" -o "$OUT/p.psd")
  s=$(median3 "$TESSARY" screenshot "$file" -o "$OUT/p.png")
  row "$page (1024 x 768)" "$c" "$t" "$s"
done
"$TESSARY" screenshot "$DASHBOARD" --height full -o "$OUT/full.png" >/dev/null 2>&1
height=$(/usr/bin/python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(struct.unpack(">I", d[20:24])[0])' "$OUT/full.png")
c=$(median3 chromium_shot "$DASHBOARD" 1024 "$height")
t=$(median3 "$TESSARY" capture "$DASHBOARD" --height full -o "$OUT/p.psd")
s=$(median3 "$TESSARY" screenshot "$DASHBOARD" --height full -o "$OUT/p.png")
row "dashboard (1024 x $height)" "$c" "$t" "$s"
