#!/usr/bin/env bash
# Windowed frame pacing: plays an autoplay battle in a real window and reports the frame times
# after the first (median, p99, p99.9, worst, worst / median; the first frame, which is start-up,
# on its own), the peak memory and the slowest frames with the
# game time and scene they fell in. Prints one JSON line.
#   bench/pacing.sh [--seconds S] [--seed N] [--size WxH] [--game PATH] [--runs R]
# Uses $DISPLAY when set; otherwise starts its own Xvfb on a free display. With neither, it
# skips with a message (exit 0). Pin it to a core for steadier numbers: taskset -c N bench/pacing.sh
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
SECONDS_=60 SEED=1 SIZE=1280x720 RUNS=1
GAME=${QM_GAME:-$ROOT/build/release/app/quillmoor}
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) SECONDS_=$2; shift 2 ;;
    --seed) SEED=$2; shift 2 ;;
    --size) SIZE=$2; shift 2 ;;
    --game) GAME=$2; shift 2 ;;
    --runs) RUNS=$2; shift 2 ;;
    *) echo "pacing.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
skip() { echo "{\"bench\":\"pacing\",\"skipped\":\"$1\"}"; exit 0; }
[ -x "$GAME" ] || skip "no game at $GAME: run ./run build first"

work=$(mktemp -d)
xpid=""
cleanup() {
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  command -v Xvfb >/dev/null || skip "no display: DISPLAY is not set and Xvfb is not installed"
  # -displayfd picks a display number nobody uses and writes it once the server is ready.
  Xvfb -displayfd 3 -screen 0 "${SIZE}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xpid=$!
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || skip "Xvfb did not start: $(tail -n1 "$work/xvfb.log")"
  export DISPLAY=":$(head -n1 "$work/display")"
fi

for run in $(seq "$RUNS"); do
  data="$work/data$run"
  mkdir -p "$data"
  line=$(QM_FRAME_LOG="$work/frames$run.tsv" "$GAME" --autoplay --seconds "$SECONDS_" --seed "$SEED" \
    --size "$SIZE" --json --data-dir "$data" 2>"$work/log$run" | grep '^{"seconds"' | tail -n1) || true
  if [ -z "$line" ]; then
    echo "pacing.sh: the game printed no summary; its log ends with:" >&2
    tail -n5 "$work/log$run" >&2
    exit 1
  fi
  python3 - "$line" "$work/frames$run.tsv" <<'EOF'
import json, sys
summary = json.loads(sys.argv[1])
rows = []
try:
    with open(sys.argv[2]) as f:
        next(f)
        for line in f:
            frame, t, _start, _end, us, scene = line.rstrip("\n").split("\t")
            rows.append((float(us), int(frame), float(t), scene))
except OSError:
    pass  # a game without the frame log: only its own summary's figures
out = {"bench": "pacing", "frames": summary.get("frames")}
if rows:
    # The run's first frame is start-up (the start-up benchmark times it): told apart, not paced.
    first = min(rows, key=lambda r: r[1])
    rows.remove(first)
    out["first_frame_ms"] = round(first[0] / 1000, 2)
    ms = sorted(r[0] / 1000 for r in rows)
    def q(p):
        return ms[min(len(ms) - 1, max(0, int(-(-p * len(ms) // 1)) - 1))]
    out.update(median_ms=q(0.5), p99_ms=q(0.99), p99_9_ms=q(0.999), worst_ms=ms[-1],
               over_2x_median=sum(1 for v in ms if v > 2 * q(0.5)))
else:
    fu = summary.get("frame_us", {})
    out.update(median_ms=fu.get("median", 0) / 1000, p99_ms=fu.get("p99", 0) / 1000,
               p99_9_ms=fu.get("p99_9", 0) / 1000, worst_ms=fu.get("worst", 0) / 1000)
for k in ("median_ms", "p99_ms", "p99_9_ms", "worst_ms"):
    out[k] = round(out[k], 2)
out["worst_over_median"] = round(out["worst_ms"] / out["median_ms"], 2) if out["median_ms"] else None
out["peak_rss_mb"] = summary.get("peak_rss_mb")
out["renderer"] = summary.get("renderer")
if rows:
    out["slowest"] = [{"frame": f, "t": round(t, 3), "scene": s, "ms": round(us / 1000, 2)}
                      for us, f, t, s in sorted(rows, reverse=True)[:5]]
print(json.dumps(out))
EOF
done
