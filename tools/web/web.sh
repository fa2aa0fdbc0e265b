#!/usr/bin/env bash
# The browser version (./run web ...):
#   build          the page into build/web/ (index.html, quillmoor.js/.wasm/.data) and the
#                  headless game for node into build/web/node/quillmoor.js
#   serve [PORT]   serves build/web on 127.0.0.1 and prints the address
#   test           the browser test: headless chromium plays the page (web/browser-test.mjs)
#   sizes          the page's files, raw, gzip and brotli
#   bench [S] [R]  the headless autoplay battle (S seconds, default 60) native and under node, in R
#                  alternating rounds (default 5): frame costs and their ratio
# Expects the native release build (build/release) for the content it packages.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OUT=${QM_WEB_OUT:-$ROOT/build/web}
TREE=${QM_WEB_TREE:-$ROOT/build/web-tree}
JOBS=${QM_JOBS:-$(nproc 2>/dev/null || echo 2)}
# Debian's emscripten finds its JavaScript tools (acorn) through NODE_PATH.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
say() { echo "$@" >&2; }

build() {
  local deps
  deps=$("$ROOT/tools/web/build-deps.sh" | tail -n 1)
  if [ ! -f "$TREE/build.ninja" ]; then
    emcmake cmake -S "$ROOT" -B "$TREE" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DQM_WEB_DEPS="$deps" -DQM_WEB_BUILD_CONTENT="$ROOT/build/release/content" -DQM_WEB_OUT="$OUT" >&2
  fi
  cmake --build "$TREE" -j "$JOBS" --target quillmoor quillmoor_page >&2
  say "web: page in $OUT (./run web serve), headless game: node $OUT/node/quillmoor.js --headless ..."
}

serve() {
  local port=${1:-8016}
  [ -f "$OUT/index.html" ] || build
  echo "Quillmoor is served at http://127.0.0.1:$port/ (Ctrl-C stops it)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$OUT"
}

sizes() {
  local f raw gz br traw=0 tgz=0 tbr=0
  printf '%-16s %10s %10s %10s\n' file raw gzip brotli
  for f in "$OUT"/quillmoor.wasm "$OUT"/quillmoor.data "$OUT"/quillmoor.js "$OUT"/index.html; do
    [ -f "$f" ] || continue
    raw=$(stat -c %s "$f")
    gz=$(gzip -9 -c "$f" | wc -c)
    br=$(brotli -q 11 -c "$f" | wc -c)
    printf '%-16s %10d %10d %10d\n' "$(basename "$f")" "$raw" "$gz" "$br"
    traw=$((traw + raw)) tgz=$((tgz + gz)) tbr=$((tbr + br))
  done
  # Everything above is fetched before the first screen is drawn.
  printf '%-16s %10d %10d %10d\n' "first screen" "$traw" "$tgz" "$tbr"
}

field() { # json name: a number from the summary line
  printf '%s' "$1" | grep -o "\"$2\":[0-9.]*" | head -n1 | cut -d: -f2
}

bench() {
  local secs=${1:-60} rounds=${2:-5} native=$ROOT/build/release/app/quillmoor data i n w
  [ -x "$native" ] || { say "web bench: needs the native game (./run build)"; exit 1; }
  [ -f "$OUT/node/quillmoor.js" ] || build
  data=$(mktemp -d)
  # Rounds alternate native and node, so a busy machine weighs on both alike; the ratio is taken
  # from the medians over the rounds.
  local nm=() wm=() nmed=() wmed=() nw=() ww=()
  for ((i = 1; i <= rounds; i++)); do
    n=$("$native" --headless --autoplay --seconds "$secs" --seed 1 --json --data-dir "$data/n$i" 2>/dev/null | tail -n 1)
    w=$(node "$OUT/node/quillmoor.js" --headless --autoplay --seconds "$secs" --seed 1 --json --data-dir "$data/w$i" 2>/dev/null | tail -n 1)
    nm+=("$(printf '%s' "$n" | grep -o '"mean":[0-9.]*' | cut -d: -f2)")
    wm+=("$(printf '%s' "$w" | grep -o '"mean":[0-9.]*' | cut -d: -f2)")
    nmed+=("$(printf '%s' "$n" | grep -o '"median":[0-9.]*' | cut -d: -f2)")
    wmed+=("$(printf '%s' "$w" | grep -o '"median":[0-9.]*' | cut -d: -f2)")
    nw+=("$(field "$n" wall_seconds)")
    ww+=("$(field "$w" wall_seconds)")
    echo "round $i: native frame mean ${nm[-1]} us, median ${nmed[-1]} us; node frame mean ${wm[-1]} us, median ${wmed[-1]} us ($(field "$w" frames) frames)"
  done
  rm -rf "$data"
  med() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
  local a b c d e f
  a=$(med "${nm[@]}") b=$(med "${wm[@]}") c=$(med "${nmed[@]}") d=$(med "${wmed[@]}") e=$(med "${nw[@]}") f=$(med "${ww[@]}")
  echo "native: frame mean ${a} us, median ${c} us, wall ${e} s for ${secs} s of battle (medians of ${rounds} rounds)"
  echo "node:   frame mean ${b} us, median ${d} us, wall ${f} s"
  awk -v a="$b" -v b="$a" -v c="$d" -v d="$c" 'BEGIN { printf "node / native: mean %.2f, median %.2f\n", a / b, c / d }'
}

cmd=${1:-build}
shift || true
case "$cmd" in
  build) build ;;
  serve) serve "$@" ;;
  sizes) sizes ;;
  bench) bench "$@" ;;
  test) exec "$ROOT/tools/web/browser-test.sh" "$@" ;;
  *) say "usage: ./run web [build|serve [PORT]|test|sizes|bench [S] [R]]"; exit 2 ;;
esac
