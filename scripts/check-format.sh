#!/usr/bin/env bash
# Checks that the C++ files a change touches follow the committed .clang-format, without
# modifying them (clang-format --dry-run --Werror); prints the differences clang-format reports.
#
#   scripts/check-format.sh [BASE]
#
# The change is everything between BASE and the working tree: commits since BASE, staged and
# unstaged edits, and new files git does not ignore. BASE defaults to $GRIDLUX_FORMAT_BASE, else
# the merge-base of HEAD with origin/main, else with main. When none of these exists (a shallow
# or single-branch clone) there is nothing to compare with: the script says so and succeeds, so
# that the check never fails for want of history. Exits 1 when a file needs formatting.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
clang_format=${CLANG_FORMAT:-clang-format}

if ! git rev-parse --git-dir > /dev/null 2>&1; then
  echo "check-format: not a git checkout, nothing to compare with; skipped"
  exit 0
fi
if ! command -v "$clang_format" > /dev/null; then
  echo "check-format: $clang_format not found (apt-get install clang-format)" >&2
  exit 1
fi

base=${1:-${GRIDLUX_FORMAT_BASE:-}}
if [[ -n $base ]]; then
  if ! git rev-parse --verify -q "$base^{commit}" > /dev/null; then
    echo "check-format: unknown base $base" >&2
    exit 1
  fi
else
  for candidate in origin/main main; do
    if git rev-parse --verify -q "$candidate^{commit}" > /dev/null &&
      base=$(git merge-base HEAD "$candidate" 2> /dev/null); then
      break
    fi
    base=
  done
  if [[ -z $base ]]; then
    echo "check-format: no origin/main or main to compare with; skipped"
    exit 0
  fi
fi

files=()
while IFS= read -r f; do
  [[ -f $f ]] && files+=("$f")
done < <({
  git diff --name-only --diff-filter=d "$base" --
  git ls-files --others --exclude-standard
} | grep -E '\.(cpp|cc|cxx|h|hh|hpp|hxx)$' | sort -u)

echo "check-format: ${#files[@]} C++ files changed since $(git rev-parse --short "$base")"
[[ ${#files[@]} -eq 0 ]] && exit 0
failed=()
for f in "${files[@]}"; do
  "$clang_format" --dry-run --Werror "$f" || failed+=("$f")
done
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "check-format: ${#failed[@]} files need formatting; run: clang-format -i ${failed[*]}" >&2
  exit 1
fi
echo "check-format: all formatted"
