#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz, clang with libFuzzer, ASan and UBSan) and runs each on a
# working copy of its seed corpus for a fixed time. A crash, a leak, an input that takes over a
# second or memory beyond the bound is a finding: its input is kept in the artifacts folder,
# and the script fails. So does a target that ran no input at all.
#
#   tools/run-fuzz.sh [--seconds N] [target …]     (default: 60 s each, every target)
#
# FUZZ_BUILD_DIR (default build-fuzz) places the build, FUZZ_WORK_DIR the working corpora,
# artifacts and logs (default: a new folder under $TMPDIR, removed after a run without findings).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=60
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --seconds=*) seconds=${1#*=}; shift ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
# libFuzzer takes 0 for no limit at all.
case $seconds in
  ''|*[!0-9]*|0) echo "run-fuzz: --seconds takes a whole number above 0" >&2; exit 2 ;;
esac
if [ ${#targets[@]} -eq 0 ]; then
  targets=(settings_file holiday_calendar holiday_import plan_calendar plan_row time_client notices update_check
           command_line plan_backup)
fi

# The longest input worth trying, per target: room for the largest real one.
declare -A max_len=(
  [settings_file]=4096 [holiday_calendar]=4096 [holiday_import]=8192 [plan_row]=256
  [time_client]=64 [notices]=64 [update_check]=1024 [command_line]=512
  [plan_backup]=8192 [plan_calendar]=8192)

for name in "${targets[@]}"; do
  [ -n "${max_len[$name]:-}" ] || { echo "run-fuzz: no target $name (${!max_len[*]})" >&2; exit 2; }
done

build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
work=${FUZZ_WORK_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/yueshi-fuzz.XXXXXX")}
mkdir -p "$work"
# The targets write their files many thousand times a second: in memory where there is room.
scratch_root=$work/scratch
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch_root=$(mktemp -d /dev/shm/yueshi-fuzz.XXXXXX)
  trap 'rm -rf "$scratch_root"' EXIT
fi

launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root/tests/fuzz" -B "$build" -G Ninja "${launcher[@]}" >/dev/null
fi
# Quiet unless it fails: then what the compiler said, not a bare exit status.
if ! build_log=$(cmake --build "$build" --parallel 2 -- ${targets[@]/#/fuzz_} 2>&1); then
  printf '%s\n' "$build_log" | tail -40 >&2
  echo "run-fuzz: the fuzz targets did not build" >&2
  exit 1
fi

# Shorter allocation stacks and quarantine: the readers allocate much, and the machine is small.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:malloc_context_size=10:quarantine_size_mb=64}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=0
total_execs=0
for name in "${targets[@]}"; do
  corpus=$work/corpus/$name
  artifacts=$work/artifacts/$name
  scratch=$scratch_root/$name
  log=$work/fuzz_$name.log
  rm -rf "$corpus" "$scratch"
  mkdir -p "$corpus" "$artifacts" "$scratch"
  cp -r "$root/tests/fuzz/corpus/$name/." "$corpus/"
  status=0
  # The targets' own output (usage texts, Qt's warnings) is dropped; libFuzzer's is kept.
  TMPDIR=$scratch "$build/fuzz_$name" "$corpus" \
    -max_total_time="$seconds" -timeout=1 -rss_limit_mb=1024 -malloc_limit_mb=1024 -detect_leaks=1 \
    -max_len="${max_len[$name]}" -close_fd_mask=3 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" >"$log" 2>&1 || status=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  execs=${execs:-0}
  findings=$(find "$artifacts" -type f | wc -l)
  if [ "$status" -ne 0 ] && [ "$findings" -eq 0 ]; then
    findings=1 # ended without leaving an input: the log says why
  fi
  echo "RESULT fuzz_$name execs=$execs findings=$findings"
  total_execs=$((total_execs + execs))
  if [ "$execs" -eq 0 ]; then
    echo "run-fuzz: fuzz_$name ran no input; see $log" >&2
    tail -20 "$log" >&2
    failed=1
  elif [ "$findings" -ne 0 ]; then
    echo "run-fuzz: fuzz_$name found $findings; inputs in $artifacts, log $log" >&2
    { grep -a -E -m3 'CHECK FAILED|ERROR:|runtime error' "$log" || tail -20 "$log"; } >&2
    failed=1
  fi
done
if [ $failed -eq 0 ] && [ -z "${FUZZ_WORK_DIR:-}" ]; then
  rm -rf "$work"
  echo "RESULT total execs=$total_execs"
else
  echo "RESULT total execs=$total_execs, artifacts and logs in $work"
fi
exit $failed
