#!/usr/bin/env bash
# Builds the libraries the web version links (SDL2, SDL2_image, SDL2_ttf, SDL2_mixer, freetype, Box2D,
# SQLite) from Debian's own source packages with emscripten, into a prefix outside the clone:
#   ${QM_WEB_CACHE:-~/.cache/quillmoor}/web-deps-<key>/{include,lib}
# The key is made of the source package versions and this script, so a new version or a changed
# recipe builds a new prefix and an unchanged one is reused. Prints the prefix on its last line.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
CACHE=${QM_WEB_CACHE:-$HOME/.cache/quillmoor}
JOBS=${QM_JOBS:-$(nproc 2>/dev/null || echo 2)}
PKGS=(libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer freetype box2d sqlite3)
log() { echo "web-deps: $*" >&2; }

# apt's own options point it at a deb-src list of ours; the system's sources stay as they are.
APT_DIR=$CACHE/web-src/apt
mkdir -p "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial"
[ -f "$APT_DIR/sources.list" ] || cat > "$APT_DIR/sources.list" <<'LIST'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
LIST
APT_GET=(apt-get -q -o "Dir::Etc::SourceList=$APT_DIR/sources.list" -o Dir::Etc::SourceParts=/nonexistent
     -o "Dir::State::Lists=$APT_DIR/lists" -o "Dir::Cache=$APT_DIR/cache" -o APT::Sandbox::User=root)
APT=("${APT_GET[@]}")
APT_CACHE=(apt-cache "${APT_GET[@]:1}")
if ! ls "$APT_DIR/lists/"*Sources* >/dev/null 2>&1; then
  log "reading Debian's source package lists"
  "${APT[@]}" update >&2
fi
versions=""
for p in "${PKGS[@]}"; do
  v=$("${APT_CACHE[@]}" showsrc "$p" 2>/dev/null | awk '/^Version:/ {print $2; exit}')
  [ -n "$v" ] || { log "no source package $p"; exit 1; }
  versions+="$p=$v;"
done
KEY=$( (echo "$versions"; cat "$0"; emcc --version | head -1) | sha256sum | cut -c1-16)
PREFIX=$CACHE/web-deps-$KEY
if [ -f "$PREFIX/.complete" ]; then
  log "reusing $PREFIX"
  echo "$PREFIX"
  exit 0
fi

SRC=$CACHE/web-src/$KEY
rm -rf "$SRC" "$PREFIX"
mkdir -p "$SRC" "$PREFIX/include" "$PREFIX/lib"
cd "$SRC"
log "fetching sources: $versions"
"${APT[@]}" source "${PKGS[@]}" >&2 2>/dev/null || "${APT[@]}" source "${PKGS[@]}" >&2
dir_of() { find "$SRC" -maxdepth 1 -mindepth 1 -type d -name "$1-[0-9]*" | head -1; }

# Debian's emscripten finds its JavaScript tools (acorn) through NODE_PATH.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
COMMON_FLAGS="-O2 -ffp-contract=off"
cmake_build() { # srcdir builddir args...
  local s=$1 b=$2; shift 2
  emcmake cmake -S "$s" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DCMAKE_C_FLAGS="$COMMON_FLAGS" -DCMAKE_CXX_FLAGS="$COMMON_FLAGS" -DCMAKE_PREFIX_PATH="$PREFIX" \
    -DCMAKE_FIND_ROOT_PATH="$PREFIX" -DBUILD_SHARED_LIBS=OFF "$@" >&2
  cmake --build "$b" -j "$JOBS" >&2
  cmake --install "$b" >&2
}

log "SDL2"
cmake_build "$(dir_of libsdl2)" "$SRC/b-sdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF

log "freetype"
cmake_build "$(dir_of freetype)" "$SRC/b-freetype" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON

log "SDL2_image (built-in stb_image)"
cmake_build "$(dir_of libsdl2-image)" "$SRC/b-image" -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=OFF \
  -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
  -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2_DIR="$PREFIX/lib/cmake/SDL2"

log "SDL2_ttf (freetype, no extra codecs)"
cmake_build "$(dir_of libsdl2-ttf)" "$SRC/b-ttf" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF \
  -DSDL2TTF_HARFBUZZ=OFF -DSDL2_DIR="$PREFIX/lib/cmake/SDL2" -DFreetype_DIR="$PREFIX/lib/cmake/freetype"

log "SDL2_mixer (WAV and stb_vorbis)"
cmake_build "$(dir_of libsdl2-mixer)" "$SRC/b-mixer" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF \
  -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_OPUS=OFF \
  -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_CMD=OFF \
  -DSDL2MIXER_WAVPACK=OFF -DSDL2_DIR="$PREFIX/lib/cmake/SDL2"

log "Box2D"
cmake_build "$(dir_of box2d)" "$SRC/b-box2d" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF \
  -DBOX2D_BUILD_DOCS=OFF

log "SQLite (amalgamation)"
sq=$(dir_of sqlite3)
( cd "$sq" && mkdir -p bld && cd bld && ../configure --disable-tcl >/dev/null && make sqlite3.c >/dev/null ) >&2
emcc $COMMON_FLAGS -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 -c "$sq/bld/sqlite3.c" -o "$SRC/sqlite3.o"
emar rcs "$PREFIX/lib/libsqlite3.a" "$SRC/sqlite3.o"
cp "$sq/bld/sqlite3.h" "$PREFIX/include/"

# Header-only libraries come from the machine's own packages.
for d in nlohmann fmt spdlog CLI; do cp -r "/usr/include/$d" "$PREFIX/include/"; done
cp /usr/include/tweeny*.h "$PREFIX/include/" 2>/dev/null || cp -r /usr/include/tweeny "$PREFIX/include/"

echo "$versions" > "$PREFIX/VERSIONS"
touch "$PREFIX/.complete"
rm -rf "$SRC"
log "built $PREFIX"
echo "$PREFIX"
