#!/usr/bin/env bash
# Builds TBB with ThreadSanitizer from the Debian source package of the installed TBB, for the
# ThreadSanitizer configuration. The packaged library is not instrumented, so ThreadSanitizer
# cannot see its task hand-offs and would report every parallel loop body as racing.
#
#   scripts/build-tbb-tsan.sh DIR    leaves the TBB package (lib/cmake/TBB) in DIR/install
# Needs dpkg-dev; fetches the source through apt with a private state directory, leaving the
# system's apt configuration untouched. Does nothing when DIR/install already holds the build.
set -euo pipefail

dir=$(mkdir -p "$1" && cd "$1" && pwd)
prefix=$dir/install
if [[ -f $prefix/lib/cmake/TBB/TBBConfig.cmake ]]; then
  echo "build-tbb-tsan: using $prefix"
  exit 0
fi
jobs=${GRIDLUX_JOBS:-$(nproc)}

# Source entries: the system's Debian archive entries, turned into deb-src entries.
apt_dir=$dir/apt
rm -rf "$apt_dir"
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
for f in /etc/apt/sources.list.d/*.sources; do
  [[ -f $f ]] || continue
  # Keep the stanzas signed by the Debian archive key; paragraphs are separated by blank lines.
  awk -v RS= -v ORS='\n\n' '/debian-archive-keyring/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
    "$f" > "$apt_dir/parts/$(basename "$f")"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [[ -f $f ]] || continue
  sed -nE 's/^deb([[:space:]])/deb-src\1/p' "$f" > "$apt_dir/parts/$(basename "$f")"
done
apt_opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/parts"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
          -o "Debug::NoLocking=1")
# A source without deb-src entries only warns; the source download below is what must succeed.
apt-get -q "${apt_opts[@]}" update || true

version=$(dpkg-query -W -f='${Version}' "libtbb-dev:$(dpkg --print-architecture)")
src=$dir/src
rm -rf "$src"
mkdir -p "$src"
(cd "$src" && apt-get -q "${apt_opts[@]}" source "onetbb=$version" 2>&1 ||
   apt-get -q "${apt_opts[@]}" source onetbb 2>&1) | grep -v "^W: Download is performed unsandboxed" || true
tree=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'onetbb-*' | head -n 1)
if [[ -z $tree ]]; then
  echo "build-tbb-tsan: could not fetch the TBB source package" >&2
  exit 1
fi

cmake -S "$tree" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DTBB_SANITIZE=thread -DTBB_TEST=OFF -DTBB_STRICT=OFF \
  -DTBBMALLOC_BUILD=OFF -DTBB_ENABLE_IPO=OFF -DTBB_DISABLE_HWLOC_AUTOMATIC_SEARCH=ON > "$dir/configure.log"
cmake --build "$dir/build" -j "$jobs" > "$dir/build.log"
cmake --install "$dir/build" > "$dir/install.log"
echo "build-tbb-tsan: built $prefix"
