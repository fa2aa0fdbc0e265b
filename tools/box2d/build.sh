#!/usr/bin/env bash
# tools/box2d/build.sh [release|checked]: prints the prefix of a static Box2D built from Debian's own
# source package, making it first when it is missing:
#   ${QM_BOX2D_CACHE:-~/.cache/quillmoor}/box2d-<key>/{include,lib}
# The key is made of the source version, the compiler, the flags and this script, so a new version or
# a changed recipe builds a new prefix and an unchanged one is reused. "release" is what the game
# ships; "checked" keeps Box2D's assertions for the sanitizer builds. Both compute the same bits.
# CXX and CC name the compilers (the project's own, handed on by cmake/Box2D.cmake).
set -euo pipefail
variant=${1:-release}
HERE=$(cd "$(dirname "$0")" && pwd)
CACHE=${QM_BOX2D_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillmoor}
JOBS=${QM_JOBS:-$(nproc 2>/dev/null || echo 2)}
CXX=${CXX:-c++}
CC=${CC:-cc}
log() { echo "box2d: $*" >&2; }

# No contraction: a fused multiply-add rounds once where other CPUs round twice, and a battle must
# come out the same on all of them. No -ffast-math for the same reason.
case "$variant" in
  release) FLAGS="-O3 -DNDEBUG -ffp-contract=off" ;;
  checked) FLAGS="-O2 -ffp-contract=off" ;;
  *) log "unknown variant '$variant' (release or checked)"; exit 2 ;;
esac

mkdir -p "$CACHE"
# Two builds configuring at once wait for each other instead of fetching into the same folder.
exec 9>"$CACHE/box2d.lock"
flock 9

# apt's own options point it at a deb-src list of ours; the system's sources stay as they are.
APT_DIR=$CACHE/box2d-src/apt
mkdir -p "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial"
if [ ! -f "$APT_DIR/sources.list" ]; then
  suite=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
  cat >"$APT_DIR/sources.list" <<LIST
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian ${suite:-bookworm} main
LIST
fi
APT_OPTS=(-q -o "Dir::Etc::SourceList=$APT_DIR/sources.list" -o Dir::Etc::SourceParts=/nonexistent
  -o "Dir::State::Lists=$APT_DIR/lists" -o "Dir::Cache=$APT_DIR/cache" -o APT::Sandbox::User=root)
read_lists() {
  log "reading Debian's source package lists"
  # apt-get update only warns when a list cannot be fetched: the lists themselves tell.
  if ! apt-get "${APT_OPTS[@]}" update >&2 || ! ls "$APT_DIR/lists/"*Sources* >/dev/null 2>&1; then
    log "cannot read Debian's source package lists (no network, or deb.debian.org unreachable)."
    log "The game links only a Box2D built from Debian's source; nothing was built."
    exit 1
  fi
}
# The version the lists name, and the prefix of this recipe for it.
resolve() {
  version=$(apt-cache "${APT_OPTS[@]}" showsrc box2d 2>/dev/null | awk '/^Version:/ {print $2; exit}') || true
  [ -n "$version" ] || { log "Debian's source lists have no box2d"; exit 1; }
  KEY=$( (echo "box2d=$version $variant $FLAGS"; "$CXX" --version | sed -n 1p; cat "$0") | sha256sum | cut -c1-16)
  PREFIX=$CACHE/box2d-$KEY
  SRC=$CACHE/box2d-src/$KEY
}
fetch() {
  rm -rf "$SRC" "$PREFIX"
  mkdir -p "$SRC"
  log "fetching the source of box2d $version"
  (cd "$SRC" && apt-get "${APT_OPTS[@]}" source --download-only "box2d=$version" >"$SRC/fetch.log" 2>&1)
}

ls "$APT_DIR/lists/"*Sources* >/dev/null 2>&1 || read_lists
resolve
if [ -f "$PREFIX/.complete" ]; then
  echo "$PREFIX"
  exit 0
fi
# Lists read long ago may name a version the archive no longer has.
if ! fetch; then
  read_lists
  resolve
  [ -f "$PREFIX/.complete" ] && { echo "$PREFIX"; exit 0; }
  if ! fetch; then
    cat "$SRC/fetch.log" >&2
    log "cannot download the source of box2d $version; nothing was built."
    exit 1
  fi
fi
dpkg-source -x "$SRC"/box2d_*.dsc "$SRC/box2d" >"$SRC/unpack.log" 2>&1 || { cat "$SRC/unpack.log" >&2; exit 1; }

log "building box2d $version ($variant: $FLAGS) into $PREFIX"
# Build type None: the flags above are the only ones.
if ! { cmake -S "$SRC/box2d" -B "$SRC/build" -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" \
  -DBUILD_SHARED_LIBS=OFF -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF \
  -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_INSTALL_LIBDIR=lib &&
  cmake --build "$SRC/build" -j "$JOBS" && cmake --install "$SRC/build"; } >"$SRC/build.log" 2>&1; then
  cat "$SRC/build.log" >&2
  log "building box2d failed"
  exit 1
fi
echo "box2d=$version $variant $FLAGS" >"$PREFIX/VERSION"
touch "$PREFIX/.complete"
rm -rf "$SRC"
echo "$PREFIX"
