#!/usr/bin/env bash
# tools/arm64/run.sh ARGS...: runs the arm64 game of build/arm64 under qemu-aarch64 with the
# native build's content (./run build makes it), e.g. --headless --autoplay --seconds 60 --json.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
root=$(cat "$ROOT/build/arm64/.sysroot" 2>/dev/null) || {
  echo "tools/arm64/run.sh: no arm64 build; make it with tools/arm64/build.sh" >&2
  exit 1
}
content=${QM_BUILD_CONTENT_DIR:-$ROOT/build/release/content}
[ -d "$content" ] || { echo "tools/arm64/run.sh: no built content in $content (run ./run build)" >&2; exit 1; }
# qemu looks for every file in the sysroot first and then on the host, so the checkout's content and
# the host's fonts are found where the game expects them.
QM_BUILD_CONTENT_DIR=$content exec qemu-aarch64 -L "$root" "$ROOT/build/arm64/app/quillmoor" "$@"
