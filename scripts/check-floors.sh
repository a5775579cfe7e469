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
  while IFS= read -r line; do
    file=${line%%:*}
    target=$(sed -E 's/.*#include "([a-z]+)\/.*/\1/' <<< "$line")
    [[ $target == "$folder" || $target == gridlux ]] && continue
    if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
      echo "check-floors: ${file#"$src"/} includes $target/, above its floor"
      status=1
    fi
  done < <(grep -rHE '^#include "[a-z]+/' "$dir")
done
exit $status
