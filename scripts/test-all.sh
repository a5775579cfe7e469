#!/usr/bin/env bash
# Builds and runs every test configuration of Gridlux, then checks the installed CMake package
# with a separate consumer project:
#   release   64-bit, Release
#   asan      64-bit, AddressSanitizer + UndefinedBehaviorSanitizer (+ LeakSanitizer), halting
#   i386      32-bit x86 (-m32) through cmake/i386-linux-gnu.cmake, tests run by qemu-i386
#   tsan      64-bit, ThreadSanitizer, with a TBB built with ThreadSanitizer as well
#   consumer  find_package(GridluxExtractor) against a temporary install of the release build and
#             against the release build tree itself
#   format    scripts/check-format.sh: the C++ files changed since main follow .clang-format
# The release configuration also builds the benchmarks; the asan configuration compiles them
# once more with the peer library hidden from CMake, so that they keep building on machines
# without it (without a library build of their own). Every build treats warnings as errors.
# The asan, i386 and tsan configurations run each test program once for all its cases (CTest still
# has a test per case); the summary gives the CPU seconds of each build and test.
# Installs missing Debian packages first. Exits non-zero when any step fails.
#
# Environment: GRIDLUX_BUILD_DIR (default <repo>/build), GRIDLUX_JOBS (default all cores),
# GRIDLUX_CONFIGS (default "release asan i386 tsan consumer format"), GRIDLUX_CMAKE_ARGS (extra
# arguments for every CMake configuration, split at spaces, e.g.
# "-DCMAKE_DISABLE_FIND_PACKAGE_VTK=ON" to build as on a machine without the peer library).
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${GRIDLUX_BUILD_DIR:-$root/build}
jobs=${GRIDLUX_JOBS:-$(nproc)}
configs=${GRIDLUX_CONFIGS:-release asan i386 tsan consumer format}
read -r -a extra_cmake_args <<< "${GRIDLUX_CMAKE_ARGS:-}"
mkdir -p "$out"
out=$(cd "$out" && pwd)

bash "$root/scripts/install-deps.sh" all || {
  echo "test-all: installing the dependencies failed" >&2
  exit 1
}

# Sanitizer builds are not optimised and keep only line tables: they compile about three times
# faster than with -O1 -g, their reports still name file and line, and the tests run in minutes.
sanitizer_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O0 -g1")
# Under the sanitizers and qemu a process start costs more than most test cases: there each test
# program runs once for all its cases, CTest still reporting every case as a test of its own
# (GRIDLUX_TEST_ONE_RUN, see tests/CMakeLists.txt). The release configuration keeps a process per
# case.
one_run=-DGRIDLUX_TEST_ONE_RUN=ON
# The library compiles 16 of its sources as one (GRIDLUX_UNITY_SKIP in CMakeLists.txt lists those
# that compile alone) and each test program 8 (GRIDLUX_TEST_UNITY_BATCH in tests/CMakeLists.txt);
# the benchmarks keep a compilation per source.
unity=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16)
# The release configuration also builds the benchmarks, so that they keep compiling.
bench=OFF
[[ -f $root/bench/CMakeLists.txt ]] && bench=ON

summary=()
total_passed=0
total_failed=0
status=0

# Adds the counts of a ctest log's closing line to the totals.
count_tests() {
  local line
  line=$(grep -E "tests passed, [0-9]+ tests? failed out of [0-9]+" "$1" | tail -n 1)
  if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    total_failed=$((total_failed + BASH_REMATCH[1]))
    total_passed=$((total_passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
  fi
}

# Prints the five longest tests of a ctest log (a program's run under GRIDLUX_TEST_ONE_RUN).
slowest_tests() {
  echo "=== $1: longest tests"
  sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) \.+ *[A-Za-z*]+.* ([0-9.]+) sec$/\2 \1/p' "$2" |
    sort -rn | head -n 5 | awk '{ printf "  %8.1f s  %s\n", $1, $2 }'
}

record() {  # name, result, start time[, note]
  local name=$1 result=$2 seconds=$(($(date +%s) - $3))
  summary+=("$(printf '%-12s %-6s %5d s  %s' "$name" "$result" "$seconds" "${4:-}")")
  [[ $result == PASS ]] || status=1
}

# Sets cpu to the CPU seconds (user+sys) used so far by the finished child processes of this
# shell (compilers and test programs included). `times` must run in this shell, not a subshell.
cpu_now() {
  times > "$out/.times"
  cpu=$(awk 'NR == 2 { for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); s += t[1] * 60 + t[2] } }
             END { printf "%d", s }' "$out/.times")
}

# configure_build_test NAME [ctest wrapper ...] -- [cmake arguments ...]
configure_build_test() {
  local name=$1
  shift
  local wrapper=()
  while [[ $1 != -- ]]; do
    wrapper+=("$1")
    shift
  done
  shift
  local dir=$out/$name start
  start=$(date +%s)
  echo
  echo "=== $name: configure and build ($dir)"
  if ! cmake -S "$root" -B "$dir" -G Ninja -DGRIDLUX_BUILD_BENCH=OFF -DGRIDLUX_WERROR=ON \
    "${unity[@]}" "$@" "${extra_cmake_args[@]}" \
    > "$dir.configure.log" 2>&1; then
    tail -n 40 "$dir.configure.log"
    record "$name" FAIL "$start"
    return
  fi
  local cpu cpu_build cpu_test
  cpu_now
  cpu_build=$cpu
  if ! cmake --build "$dir" -j "$jobs" > "$dir.build.log" 2>&1; then
    grep -E -A 12 "error|FAILED" "$dir.build.log" | head -n 120
    record "$name" FAIL "$start"
    return
  fi
  cpu_now
  cpu_build=$((cpu - cpu_build))
  cpu_test=$cpu
  echo "=== $name: test"
  "${wrapper[@]}" ctest --test-dir "$dir" --output-on-failure --timeout 3000 -j "$jobs" 2>&1 |
    tee "$dir.ctest.log"
  local rc=${PIPESTATUS[0]}
  cpu_now
  cpu_test=$((cpu - cpu_test))
  count_tests "$dir.ctest.log"
  slowest_tests "$name" "$dir.ctest.log"
  # CPU seconds of the phases: on two cores the wall time is at best about half their sum.
  local note="CPU: build $cpu_build s, test $cpu_test s"
  if [[ $rc -eq 0 ]] && grep -q "tests passed" "$dir.ctest.log"; then
    record "$name" PASS "$start" "$note"
  else
    record "$name" FAIL "$start" "$note"
  fi
}

asan_env=(env
  "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
  "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
tsan_env=(env "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$root/cmake/tsan.supp")
# ThreadSanitizer needs a compact address layout; turning address randomisation off gives it one
# on kernels with many random mmap bits. Skipped where the personality call is not permitted.
if setarch "$(uname -m)" -R true 2> /dev/null; then
  tsan_env=(setarch "$(uname -m)" -R "${tsan_env[@]}")
fi

# consumer_check NAME PREFIX CMAKE-ARGUMENT: builds and runs tests/consumer with the argument that
# points CMake at the package, which must then be found under PREFIX.
consumer_check() {
  local prefix=$2 dir=$out/$1
  rm -rf "$dir"
  if cmake -S "$root/tests/consumer" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DGRIDLUX_WERROR=ON "$3" \
    > "$dir.configure.log" 2>&1 &&
    cmake --build "$dir" -j "$jobs" > "$dir.build.log" 2>&1; then
    ctest --test-dir "$dir" --output-on-failure 2>&1 | tee "$dir.ctest.log"
    local rc=${PIPESTATUS[0]}
    count_tests "$dir.ctest.log"
    # The package must come from PREFIX, not from another copy on the machine.
    if [[ $rc -eq 0 ]] && grep -Eq "^GridluxExtractor_DIR:[A-Z]+=$prefix" "$dir/CMakeCache.txt"; then
      return 0
    fi
    grep "GridluxExtractor_DIR" "$dir/CMakeCache.txt"
  else
    tail -n 40 "$dir".*.log
  fi
  return 1
}

for config in $configs; do
  case "$config" in
    release)
      configure_build_test release -- -DCMAKE_BUILD_TYPE=Release -DGRIDLUX_BUILD_BENCH=$bench
      ;;
    asan)
      # The benchmarks are compiled here (not run) with the peer hidden from CMake: they reuse
      # this configuration's library objects instead of building the library once more. Without
      # the peer the release configuration of this run has already built them that way.
      nopeer=$bench
      if [[ " $configs " == *" release "* ]] &&
        grep -q "VTK not found" "$out/release.configure.log" 2> /dev/null; then
        nopeer=OFF
      fi
      configure_build_test asan "${asan_env[@]}" -- "${sanitizer_flags[@]}" \
        "-DGRIDLUX_SANITIZE=address;undefined" -DGRIDLUX_BUILD_BENCH=$nopeer $one_run \
        -DCMAKE_DISABLE_FIND_PACKAGE_VTK=ON
      ;;
    i386)
      configure_build_test i386 -- -DCMAKE_BUILD_TYPE=Release $one_run \
        "-DCMAKE_TOOLCHAIN_FILE=$root/cmake/i386-linux-gnu.cmake"
      ;;
    tsan)
      start=$(date +%s)
      echo
      echo "=== tsan: TBB with ThreadSanitizer"
      if GRIDLUX_JOBS=$jobs bash "$root/scripts/build-tbb-tsan.sh" "$out/tbb-tsan"; then
        configure_build_test tsan "${tsan_env[@]}" -- "${sanitizer_flags[@]}" \
          -DGRIDLUX_SANITIZE=thread $one_run "-DTBB_DIR=$out/tbb-tsan/install/lib/cmake/TBB"
      else
        record tsan FAIL "$start"
      fi
      ;;
    consumer)
      start=$(date +%s)
      echo
      echo "=== consumer: a project that finds the package, installed and in the build tree"
      prefix=$out/install
      rm -rf "$prefix"
      if [[ ! -f $out/release/CMakeCache.txt ]]; then
        configure_build_test release -- -DCMAKE_BUILD_TYPE=Release -DGRIDLUX_BUILD_BENCH=$bench
      fi
      result=PASS
      if ! cmake --install "$out/release" --prefix "$prefix" > "$out/consumer.install.log" 2>&1; then
        tail -n 40 "$out/consumer.install.log"
        result=FAIL
      elif ! consumer_check consumer "$prefix" "-DCMAKE_PREFIX_PATH=$prefix"; then
        result=FAIL
      fi
      consumer_check consumer-build-tree "$out/release" "-DGridluxExtractor_DIR=$out/release" ||
        result=FAIL
      record consumer "$result" "$start"
      ;;
    format)
      start=$(date +%s)
      echo
      echo "=== format: the C++ files changed since main"
      if bash "$root/scripts/check-format.sh"; then
        record format PASS "$start"
      else
        record format FAIL "$start"
      fi
      ;;
    *)
      echo "test-all: unknown configuration $config" >&2
      record "$config" FAIL "$(date +%s)"
      ;;
  esac
done

echo
echo "=== summary"
printf '%s\n' "${summary[@]}"
echo "tests: $total_passed passed, $total_failed failed"
exit $status
