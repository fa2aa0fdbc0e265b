#!/usr/bin/env bash
# The browser version (./run web ...):
#   build          the page into build/web/ (index.html, quillmoor.js/.wasm/.data) and the
#                  headless game for node into build/web/node/quillmoor.js
#   serve [PORT]   serves build/web on 127.0.0.1 and prints the address
#   test           the browser test: headless chromium plays the page (web/browser-test.mjs)
#   sizes          the page's files, raw, gzip and brotli
#   bench [S]      the headless autoplay battle (S seconds, default 60) native and under node, one
#                  after the other: frame costs and their ratio
# Expects the native release build (build/release) for the content it packages.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OUT=$ROOT/build/web
TREE=$ROOT/build/web-tree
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
  local f raw gz br
  printf '%-16s %10s %10s %10s\n' file raw gzip brotli
  for f in "$OUT"/quillmoor.wasm "$OUT"/quillmoor.data "$OUT"/quillmoor.js "$OUT"/index.html; do
    [ -f "$f" ] || continue
    raw=$(stat -c %s "$f")
    gz=$(gzip -9 -c "$f" | wc -c)
    br=$(brotli -q 11 -c "$f" | wc -c)
    printf '%-16s %10d %10d %10d\n' "$(basename "$f")" "$raw" "$gz" "$br"
  done
}

field() { # json name: a number from the summary line
  printf '%s' "$1" | grep -o "\"$2\":[0-9.]*" | head -n1 | cut -d: -f2
}

bench() {
  local secs=${1:-60} native=$ROOT/build/release/app/quillmoor data n w
  [ -x "$native" ] || { say "web bench: needs the native game (./run build)"; exit 1; }
  [ -f "$OUT/node/quillmoor.js" ] || build
  data=$(mktemp -d)
  n=$("$native" --headless --autoplay --seconds "$secs" --seed 1 --json --data-dir "$data/n" 2>/dev/null | tail -n 1)
  w=$(node "$OUT/node/quillmoor.js" --headless --autoplay --seconds "$secs" --seed 1 --json --data-dir "$data/w" 2>/dev/null | tail -n 1)
  rm -rf "$data"
  local nm wm nmed wmed
  nm=$(printf '%s' "$n" | grep -o '"mean":[0-9.]*' | cut -d: -f2)
  wm=$(printf '%s' "$w" | grep -o '"mean":[0-9.]*' | cut -d: -f2)
  nmed=$(printf '%s' "$n" | grep -o '"median":[0-9.]*' | cut -d: -f2)
  wmed=$(printf '%s' "$w" | grep -o '"median":[0-9.]*' | cut -d: -f2)
  echo "native: frames $(field "$n" frames), frame mean ${nm} us, median ${nmed} us, wall $(field "$n" wall_seconds) s"
  echo "node:   frames $(field "$w" frames), frame mean ${wm} us, median ${wmed} us, wall $(field "$w" wall_seconds) s"
  awk -v a="$wm" -v b="$nm" -v c="$wmed" -v d="$nmed" 'BEGIN { printf "node / native: mean %.2f, median %.2f\n", a / b, c / d }'
}

cmd=${1:-build}
shift || true
case "$cmd" in
  build) build ;;
  serve) serve "$@" ;;
  sizes) sizes ;;
  bench) bench "$@" ;;
  test) exec "$ROOT/tools/web/browser-test.sh" "$@" ;;
  *) say "usage: ./run web [build|serve [PORT]|test|sizes|bench [S]]"; exit 2 ;;
esac
