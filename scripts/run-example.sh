#!/usr/bin/env bash
# Installs what the example needs, builds the library and the example program (Release) and runs
# it in the build folder (<repo>/build/example), where it writes its result files.
# Environment: GRIDLUX_BUILD_DIR (default <repo>/build), GRIDLUX_JOBS (default all cores).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${GRIDLUX_BUILD_DIR:-$root/build}/example
jobs=${GRIDLUX_JOBS:-$(nproc)}

bash "$root/scripts/install-deps.sh" example
mkdir -p "$out"
if ! { cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGRIDLUX_BUILD_TESTS=OFF \
         -DGRIDLUX_BUILD_BENCH=OFF -DGRIDLUX_BUILD_EXAMPLES=ON &&
       cmake --build "$out" -j "$jobs" --target gridlux_example; } > "$out.build.log" 2>&1; then
  tail -n 60 "$out.build.log"
  echo "run-example: the build failed (full log: $out.build.log)" >&2
  exit 1
fi
cd "$out"
exec "$out/examples/gridlux_example"
