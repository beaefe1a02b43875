#!/usr/bin/env bash
# The agent's core through many simulated days against the independent model: every count of the
# comparison must be zero. Prints the counts and the speed as RESULT lines for run-benchmarks.sh.
# Usage: bench/simulation.sh AGENT_SIM SEEDS DAYS
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sim=$1 seeds=$2 days=$3
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
/usr/bin/python3 "$root/tests/sim/check.py" --sim "$sim" --seeds "$seeds" --days "$days" | tee "$out" || status=$?
line=$(grep '^RESULT sim ' "$out" | tail -n 1)
if [ -z "$line" ]; then
  echo "FAILED: the simulation printed no totals" >&2
  exit 1
fi
/usr/bin/python3 - "$line" "$seeds" "$days" <<'PY'
import sys
fields = dict(part.split("=", 1) for part in sys.argv[1].split()[2:])
seeds, days = sys.argv[2], sys.argv[3]
runs = f"{seeds} seeds × {days} days"
for column in ("missed", "doubled", "wrong_day", "late", "listed_rang", "unlisted_missed", "unexpected", "wake"):
    print(f"RESULT\tsimulation, {runs}: {column.replace('_', ' ')}\tcount\t<=0\t{fields[column]}")
print(f"RESULT\tsimulation, {runs}: simulated days a second\tdays/s\t-\t{fields['days_per_second']}")
PY
exit $status
