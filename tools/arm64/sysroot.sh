#!/usr/bin/env bash
# tools/arm64/sysroot.sh: prints the path of an arm64 sysroot holding the Debian -dev packages the
# headless game builds against, making it first when it is missing.
#
# The packages come from the machine's own apt sources, read for arm64 through apt's options into a
# private state folder: the system's sources list, dpkg architectures and package database stay as
# they are. The sysroot lives outside the clone, in ~/.cache/quillmoor/arm64-sysroot-<key>, where
# the key is a hash of every resolved package and version, so a CI machine that keeps ~/.cache
# reuses it until Debian publishes a new version of any of them.
set -euo pipefail

# What the game links (not the build-time art and sound tools, which run on the build machine).
PACKAGES=(libc6-dev libstdc++-12-dev libgcc-12-dev
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libbox2d-dev libtweeny-dev nlohmann-json3-dev libsqlite3-dev libcurl4-openssl-dev
  libfmt-dev libspdlog-dev libcli11-dev)

cache=${XDG_CACHE_HOME:-$HOME/.cache}/quillmoor
state=$cache/arm64-apt
mkdir -p "$state/lists/partial" "$state/archives/partial" "$state/cache" "$state/sources"
: >"$state/status"

# The machine's own sources, with their source packages too (Box2D is built from its source below).
rm -f "$state/sources/"*
[ -f /etc/apt/sources.list ] &&
  sed -n 's/^[[:space:]]*deb[[:space:]]\+\(.*\)$/deb \1\ndeb-src \1/p' /etc/apt/sources.list >"$state/sources/system.list"
for f in /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]\+\(.*\)$/deb \1\ndeb-src \1/p' "$f" >"$state/sources/$(basename "$f")"
done
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && sed 's/^Types:.*$/Types: deb deb-src/' "$f" >"$state/sources/$(basename "$f")"
done

apt_opts=(-q -o APT::Architecture=arm64 -o APT::Architectures=arm64
  -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$state/sources"
  -o Dir::State="$state" -o Dir::State::Lists="$state/lists" -o Dir::State::status="$state/status"
  -o Dir::State::extended_states="$state/extended_states" -o Dir::Cache="$state/cache"
  -o Dir::Cache::archives="$state/archives" -o Debug::NoLocking=1
  -o APT::Sandbox::User=root -o APT::Install-Recommends=false -o APT::Get::AllowUnauthenticated=false)

say() { echo "arm64 sysroot: $*" >&2; }

# Refreshing the lists is a few conditional requests once they are there.
if ! apt-get "${apt_opts[@]}" update >"$state/update.log" 2>&1; then
  if ! ls "$state/lists/"*_Packages* >/dev/null 2>&1; then
    cat "$state/update.log" >&2
    say "cannot read the arm64 package lists"
    exit 1
  fi
  say "could not refresh the arm64 package lists; using the ones from the last run"
fi

# The resolved set, every package with its version, names the sysroot.
plan=$(apt-get "${apt_opts[@]}" install -s "${PACKAGES[@]}" 2>"$state/plan.err" | awk '/^Inst /{gsub(/[()]/, "", $3); print $2, $3}' | sort) || true
if [ -z "$plan" ]; then
  cat "$state/plan.err" >&2
  say "apt could not resolve ${PACKAGES[*]} for arm64"
  exit 1
fi
# The recipe's own revision counts too: a change to how the sysroot is made makes a new one.
recipe="2: box2d built from source without contraction"
key=$(printf '%s\n' "$recipe" "$plan" | sha256sum | cut -c1-16)
root=$cache/arm64-sysroot-$key
# clang finds GCC's headers through lib -> usr/lib as lib/gcc/.../12/../../../../include, which
# ninja shortens to <root>/include: without that folder every header looks missing and every
# build is a full one. Sysroots made before this line get the link here too.
include_link() { [ -e "$1/include" ] || ln -s usr/include "$1/include"; }
if [ -f "$root/.complete" ]; then
  include_link "$root"
  echo "$root"
  exit 0
fi

say "making $root ($(printf '%s\n' "$plan" | wc -l) packages)"
if ! apt-get "${apt_opts[@]}" install -y -d "${PACKAGES[@]}" >"$state/download.log" 2>&1; then
  cat "$state/download.log" >&2
  say "downloading the arm64 packages failed"
  exit 1
fi

tmp=$root.partial
rm -rf "$tmp"
mkdir -p "$tmp/usr/lib" "$tmp/usr/bin" "$tmp/usr/sbin"
# Debian 12 merges /lib into /usr/lib; the packages still ship some files under /lib.
ln -s usr/lib "$tmp/lib"
ln -s usr/bin "$tmp/bin"
ln -s usr/sbin "$tmp/sbin"
include_link "$tmp"
while read -r name version; do
  name=${name%%:*}
  # The file name carries the version with ':' written as %3a.
  deb=$(compgen -G "$state/archives/${name}_${version/:/%3a}_*.deb" | head -n1) || true
  [ -n "$deb" ] || { say "no downloaded file for $name $version"; exit 1; }
  dpkg-deb --fsys-tarfile "$deb" | tar -x --keep-directory-symlink -C "$tmp"
done <<<"$plan"

# Absolute links (libfoo.so -> /lib/...) would point into the build machine: make them relative.
find "$tmp" -type l -lname '/*' -print0 | while IFS= read -r -d '' link; do
  target=$(readlink "$link")
  rel=$(realpath -m --relative-to="$(dirname "$link")" "$tmp$target")
  ln -sfn "$rel" "$link"
done

# Box2D from its Debian source instead of Debian's arm64 library: that one was compiled with
# fused multiply-adds, which change the physics in the last bits. Built without contraction it
# computes what the x86-64 library (whose baseline CPU has no FMA) computes.
box2d_version=$(printf '%s\n' "$plan" | awk '$1 ~ /^libbox2d-dev(:|$)/ {print $2}')
src=$state/src
rm -rf "$src"
mkdir -p "$src"
if ! (cd "$src" && apt-get "${apt_opts[@]}" source --download-only "box2d=$box2d_version" >"$state/source.log" 2>&1); then
  cat "$state/source.log" >&2
  say "cannot download the source of box2d $box2d_version"
  exit 1
fi
dpkg-source -x "$src"/box2d_*.dsc "$src/box2d" >"$state/source-x.log" 2>&1 || { cat "$state/source-x.log" >&2; exit 1; }
rm -rf "$tmp/usr/include/box2d" "$tmp/usr/lib/aarch64-linux-gnu/cmake/box2d" "$tmp/usr/lib/aarch64-linux-gnu/libbox2d"*
here=$(cd "$(dirname "$0")" && pwd)
cmake -S "$src/box2d" -B "$src/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$here/../../cmake/aarch64-linux-gnu.cmake" -DQM_ARM64_SYSROOT="$tmp" \
  -DCMAKE_C_FLAGS=-ffp-contract=off -DCMAKE_CXX_FLAGS=-ffp-contract=off -DBUILD_SHARED_LIBS=OFF \
  -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR=lib/aarch64-linux-gnu >"$state/box2d.log" 2>&1 &&
  cmake --build "$src/build" -j "${QM_JOBS:-2}" >>"$state/box2d.log" 2>&1 &&
  DESTDIR="$tmp" cmake --install "$src/build" >>"$state/box2d.log" 2>&1 || {
  cat "$state/box2d.log" >&2
  say "building box2d for arm64 failed"
  exit 1
}
rm -rf "$src"

# Manuals, translations and documents are not built against.
rm -rf "$tmp/usr/share/doc" "$tmp/usr/share/man" "$tmp/usr/share/info" "$tmp/usr/share/locale"
printf '%s\n' "$plan" >"$tmp/.packages"
touch "$tmp/.complete"
rm -rf "$root"
mv "$tmp" "$root"
# Downloaded archives are not needed once unpacked; older sysroots are replaced ones.
rm -f "$state/archives/"*.deb
for old in "$cache"/arm64-sysroot-*; do
  [ "$old" = "$root" ] || rm -rf "$old"
done
echo "$root"
