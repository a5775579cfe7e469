#!/usr/bin/env bash
# Installs what the examples need, builds the library and the example programs (Release) and runs
# them one after the other in the build folder (<repo>/build/example), where they write their
# result files; stops at the first program that fails.
# Environment: GRIDLUX_BUILD_DIR (default <repo>/build), GRIDLUX_JOBS (default all cores).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${GRIDLUX_BUILD_DIR:-$root/build}/example
jobs=${GRIDLUX_JOBS:-$(nproc)}
topics=(skin_isosurface quadratic block_meshes slices probes conversions application_mesh)
targets=("${topics[@]/#/gridlux_example_}")

bash "$root/scripts/install-deps.sh" example
mkdir -p "$out"
if ! { cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGRIDLUX_BUILD_TESTS=OFF \
         -DGRIDLUX_BUILD_BENCH=OFF -DGRIDLUX_BUILD_EXAMPLES=ON &&
       cmake --build "$out" -j "$jobs" --target "${targets[@]}"; } > "$out.build.log" 2>&1; then
  tail -n 60 "$out.build.log"
  echo "run-example: the build failed (full log: $out.build.log)" >&2
  exit 1
fi
cd "$out"
for target in "${targets[@]}"; do
  if ! "$out/examples/$target"; then
    echo "run-example: $target failed" >&2
    exit 1
  fi
done
