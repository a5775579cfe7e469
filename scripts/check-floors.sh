#!/usr/bin/env bash
# Checks the include floors of src/: a folder includes only itself, the public headers and the
# folders below it. Families (isovalue, surface, probe) never include one another; what two of
# them share lives a floor down. Prints each offending include; exits non-zero when there is one.
set -uo pipefail

src=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src}

# Folder: the folders it may include besides itself and gridlux/.
declare -A allowed=(
  [platform]=""
  [framework]="platform"
  [cells]="platform framework"
  [structured]="platform framework cells"
  [results]="platform framework cells structured"
  [isovalue]="platform framework cells structured results"
  [surface]="platform framework cells structured results"
  [probe]="platform framework cells structured results"
)

status=0
for dir in "$src"/*/; do
  folder=$(basename "$dir")
  if [[ -z ${allowed[$folder]+set} ]]; then
    echo "check-floors: src/$folder has no floor; add it to ${BASH_SOURCE[0]}"
    status=1
    continue
  fi
  # file:#include "target/...": report the targets outside the folder, gridlux/ and the floors below.
  bad=$(grep -rHoE '^#include "[a-z]+/' "$dir" |
    awk -F'"' -v ok=" $folder gridlux ${allowed[$folder]} " -v src="$src/" '{
      target = $2; sub(/\/$/, "", target); file = $1; sub(/:#include $/, "", file); sub(src, "", file)
      if (index(ok, " " target " ") == 0) print "check-floors: " file " includes " target "/, above its floor"
    }')
  if [[ -n $bad ]]; then
    echo "$bad"
    status=1
  fi
done
exit $status
