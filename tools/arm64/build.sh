#!/usr/bin/env bash
# tools/arm64/build.sh: cross-builds the headless game for arm64 into build/arm64 (clang, lld and
# ccache against the sysroot of tools/arm64/sysroot.sh) and prints the sysroot's path.
# The art and sound tools are not built: the arm64 game plays with the native build's content.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
root=$(tools/arm64/sysroot.sh)
dir=$ROOT/build/arm64
# A new sysroot (new package versions) is a new compiler environment: start the tree afresh.
if [ -f "$dir/build.ninja" ] && [ "$(cat "$dir/.sysroot" 2>/dev/null)" != "$root" ]; then
  rm -rf "$dir"
fi
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/aarch64-linux-gnu.cmake" -DQM_ARM64_SYSROOT="$root" \
    -DQM_CONTENT_TOOLS=OFF -DQM_TESTS=OFF -DQM_BENCH=OFF >&2
  echo "$root" >"$dir/.sysroot"
fi
cmake --build "$dir" -j "${QM_JOBS:-$(nproc)}" --target quillmoor >&2
echo "$root"
