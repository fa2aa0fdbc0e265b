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

# A fused multiply-add rounds once where x86-64 and WebAssembly round twice: one anywhere in the
# game, or in the Box2D it links (built into it here, or a shared library of the sysroot), moves
# the battle by a few bits. The C library's own math is not checked (DetMath replaces what
# disagreed).
objdump=$(command -v llvm-objdump || command -v llvm-objdump-14 || true)
if [ -n "$objdump" ]; then
  for f in "$dir/app/quillmoor" "$root"/usr/lib/aarch64-linux-gnu/libbox2d.*; do
    [ -f "$f" ] || continue
    fused=$("$objdump" -d --no-show-raw-insn "$f" |
      grep -E '^[[:space:]]+[0-9a-f]+:[[:space:]]+(fmadd|fmsub|fnmadd|fnmsub|fmla|fmls)[[:space:]]' || true)
    if [ -n "$fused" ]; then
      echo "tools/arm64/build.sh: $f has $(printf '%s\n' "$fused" | wc -l) fused multiply-adds, e.g.:" >&2
      printf '%s\n' "$fused" | head -n 5 >&2
      echo "It was compiled without -ffp-contract=off." >&2
      exit 1
    fi
  done
else
  echo "tools/arm64/build.sh: no llvm-objdump, so the game was not checked for fused multiply-adds" >&2
fi
echo "$root"
