#!/usr/bin/env bash
# Runs a GoogleTest program once for all its cases while CTest keeps a test per case (CMake option
# GRIDLUX_TEST_ONE_RUN): under the sanitizers and qemu a process start costs far more than most
# cases, so a process per case would spend most of the test time starting programs.
#
#   gtest-one-run.sh LOG run [EMULATOR ...] PROGRAM
#       runs every case of PROGRAM into LOG: the CTest fixture the case tests require. A program
#       split into shards (GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX in the environment) runs one
#       shard a test, each into LOG.INDEX.
#   gtest-one-run.sh LOG case [EMULATOR ...] PROGRAM --gtest_list_tests ...
#       lists the cases (runs the program: gtest_discover_tests at CTest start)
#   gtest-one-run.sh LOG case [EMULATOR ...] PROGRAM --gtest_filter=SUITE.CASE ...
#       prints the case's part of LOG (or of the newest shard log that ran it) and passes only
#       when the case passed (or was skipped)
set -uo pipefail

log=$1
mode=$2
shift 2

if [[ $mode == run ]]; then
  [[ -n ${GTEST_TOTAL_SHARDS:-} ]] && log=$log.${GTEST_SHARD_INDEX:?}
  rm -f "$log"
  "$@" > "$log.part" 2>&1
  rc=$?
  mv "$log.part" "$log"
  tail -n 5 "$log"
  [[ $rc -eq 0 ]] && exit 0
  # A case that failed or stopped the program fails its own test, which shows what happened. Any
  # other failure (a leak report at exit, a crash outside the cases) fails this test.
  if grep -Eq '^\[  FAILED  \] .* \([0-9]+ ms\)$' "$log" ||
    awk '/^\[ RUN      \] / { open = 1 } /^\[ +(OK|FAILED|SKIPPED) +\] / { open = 0 }
         END { exit !open }' "$log"; then
    exit 0
  fi
  echo "gtest-one-run: the program exited with status $rc; its output is in $log" >&2
  exit 1
fi

name=""
for arg in "$@"; do
  [[ $arg == --gtest_list_tests ]] && exec "$@"
  [[ $arg == --gtest_filter=* ]] && name=${arg#--gtest_filter=}
done
# The log of the run, or of the newest shard that ran the case (any shard's when none did).
logs=()
for file in "$log" "$log".*; do
  [[ -f $file && $file != *.part ]] && logs+=("$file")
done
if [[ -z $name || ${#logs[@]} -eq 0 ]]; then
  echo "gtest-one-run: no case named or no run log $log (the program's run test must pass first)" >&2
  exit 1
fi
ran=$(ls -t "${logs[@]}" | while read -r file; do
  grep -Fxq "[ RUN      ] $name" "$file" && { echo "$file"; break; }
done)
log=${ran:-${logs[0]}}

# The case's lines, from "[ RUN ]" to its result line; the result decides the exit status. A case
# that started without a result stopped the program: the rest of the log (the sanitizer report)
# belongs to it.
awk -v name="$name" '
  function ends(tag,   head, next1) {
    head = tag name
    next1 = substr($0, length(head) + 1, 1)
    return index($0, head) == 1 && (next1 == " " || next1 == ",")
  }
  !found && $0 == "[ RUN      ] " name { found = 1 }
  found { print }
  found && (ends("[       OK ] ") || ends("[  SKIPPED ] ")) { result = "pass"; exit }
  found && ends("[  FAILED  ] ") { result = "fail"; exit }
  END {
    if (!found) print "gtest-one-run: " name " did not run: the program stopped before it"
    else if (result == "") print "gtest-one-run: the program stopped in " name
    exit result != "pass"
  }' "$log"
