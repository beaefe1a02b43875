#!/usr/bin/env bash
# Runs every benchmark on what is already built (it builds nothing), each run under its own X
# server, session bus and sound server, and prints one table: every figure with its goal and
# the median and worst of all values measured over the runs. Fails if any benchmark failed;
# the figures of a failed run are left out of the table.
# Usage: tools/run-benchmarks.sh [-n runs] [pattern]
#   -n runs   this many runs of every benchmark (default: several where a run is cheap)
#   pattern   only the benchmarks whose name matches this extended regular expression
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
usage() { sed -n '6,8s/^# \{0,1\}//p' "$0" >&2; }

runs_override=
while getopts n:h opt; do
  case $opt in
    n) runs_override=$OPTARG ;;
    *) usage; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
pattern=${1:-.}

for needed in "$build/bench/bench_plan_scan" "$build/tests/sim/agent_sim" "$build/dist/yueshi_jk" "$build/dist/yueshi"; do
  if [ ! -x "$needed" ]; then
    echo "$needed is missing: build first (cmake --build ${build#"$root"/})" >&2
    exit 2
  fi
done

export QTWEBENGINE_DISABLE_SANDBOX=1
results=$(mktemp)
log=$(mktemp)
trap 'rm -f "$results" "$log"' EXIT
failed=()

isolated() {
  xvfb-run -a -s "-screen 0 1280x1024x24" \
    dbus-run-session --config-file="$root/tests/support/session-bus.conf" -- "$root/tools/with-sound-server.sh" "$@"
}

# bench NAME RUNS COMMAND...
bench() {
  local name=$1 runs=${runs_override:-$2}
  shift 2
  [[ $name =~ $pattern ]] || return 0
  for ((run = 1; run <= runs; ++run)); do
    echo "== $name, run $run of $runs" >&2
    (cd "$root" && isolated "$@") >"$log" 2>&1
    local status=$?
    grep -v '^RESULT' "$log" | grep -v '^\s*$' | tail -n 20 >&2
    if [ $status -ne 0 ] || grep -q '^FAILED' "$log"; then
      failed+=("$name, run $run (exit status $status)")
      continue
    fi
    grep '^RESULT' "$log" >>"$results"
  done
}

bench bench_plan_scan 5 "$build/bench/bench_plan_scan"
bench bench_firing_latency 3 "$build/bench/bench_firing_latency"
bench bench_first_open 3 "$build/bench/bench_first_open"
bench bench_hot_key 5 "$build/bench/bench_hot_key"
bench bench_config_reload 5 env QT_QPA_PLATFORM=offscreen "$build/bench/bench_config_reload"
bench config_startup 3 /usr/bin/python3 bench/config_startup.py "$build/dist"
bench bench_spoken_time 3 "$build/bench/bench_spoken_time"
bench reminder_ring 3 /usr/bin/python3 bench/reminder_ring.py "$build/dist"
bench agent_idle 1 bench/agent_idle.sh "$build/dist" 300
bench simulation 1 bench/simulation.sh "$build/tests/sim/agent_sim" 200 31

/usr/bin/python3 - "$results" <<'PY'
import statistics
import sys

figures = {}
for line in open(sys.argv[1], encoding="utf-8"):
    _, figure, unit, goal, value = line.rstrip("\n").split("\t")
    entry = figures.setdefault(figure, {"unit": unit, "goal": goal, "values": []})
    entry["values"].append(float(value))


def number(value):
    return f"{value:.3g}" if abs(value) < 100 else f"{value:.0f}"


print("| Figure | Goal | Median | Worst | Values |")
print("|---|---|---|---|---|")
for figure, entry in figures.items():
    unit, goal, values = entry["unit"], entry["goal"], entry["values"]
    sep = "" if unit in ("%", "/min") else " "
    if goal.startswith("±"):
        worst = max(values, key=abs)
        met = abs(worst) <= float(goal[1:])
        goal_text = f"within ±{goal[1:]}{sep}{unit}"
    elif goal.startswith("<="):
        worst = max(values)
        met = worst <= float(goal[2:])
        goal_text = f"at most {goal[2:]}{sep}{unit}"
    elif goal.startswith("<"):
        worst = max(values)
        met = worst < float(goal[1:])
        goal_text = f"under {goal[1:]}{sep}{unit}"
    else:
        worst = max(values)
        met = True
        goal_text = "—"
    verdict = "" if met else " (NOT met)"
    print(f"| {figure} | {goal_text} | {number(statistics.median(values))}{sep}{unit} "
          f"| {number(worst)}{sep}{unit}{verdict} | {len(values)} |")
PY

if [ ${#failed[@]} -ne 0 ]; then
  printf 'FAILED: %s\n' "${failed[@]}" >&2
  exit 1
fi
