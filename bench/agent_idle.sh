#!/usr/bin/env bash
# The agent's idle cost, measured from /proc: CPU time and memory of yueshi_jk over a period
# with 10,000 plans of all four kinds in its table, spread evenly over the day, one every
# 8.64 s. Every other plan is a one-off row (countdowns are one-off by nature) of a day long
# past, which can never fall due again; the rest are weekly rows of a weekday three days
# away, so the agent has seconds to wake for in every minute but finds none of those rows due.
# One launch row falls due in the middle of each period: if it has not fired (and so been
# deleted) by the end, the agent was not scanning and the run fails.
# Two periods, each with a fresh agent: first with the desktop clock hidden (config.ini
# clock=0), then as users first meet it, with no config.ini and so the clock shown, ticking
# once a second. Hidden, nothing but the plans' seconds may wake the agent: at most one clock
# tick of 10 ms a minute. Shown, its second hand wakes it once a second, which no program does
# for less than about 0.03 % on a virtual machine (a bare Qt program with a one-second timer):
# its goal is the clock's own. The agent runs on the X server of DISPLAY as on a desktop, or offscreen when
# there is none.
# Usage: bench/agent_idle.sh [dist folder] [seconds per period]
set -euo pipefail
dist=${1:-build/dist}
seconds=${2:-60}
# Measured once start-up has settled: past the update check ten seconds after start.
settle=15
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- "$0" "$@"
fi
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*"
  exit 1
}

cp -r "$dist"/. "$work"/
touch "$work/yueshi_jk.notray" # no tray here: no notice of it in what is measured
weekdays=(日 一 二 三 四 五 六)
other_weekday=${weekdays[$(date -d '+3 days' +%w)]}
sqlite3 "$work/data.tdb" "
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999),
     t(i, s, weekly) AS (SELECT i, i * 86400 / 10000, i / 4 % 2 = 1 FROM n)
INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注)
SELECT CASE WHEN i % 4 = 0 THEN '提醒' WHEN i % 4 = 1 THEN '程序' WHEN i % 4 = 2 THEN '关机'
            WHEN weekly THEN '提醒' ELSE '倒计时' END,
       CASE WHEN weekly THEN '$other_weekday' ELSE '无' END,
       CASE WHEN weekly THEN '无' ELSE '2000-1-1' END,
       (s / 3600) || ':' || printf('%02d:%02d', s / 60 % 60, s % 60),
       CASE i % 4 WHEN 1 THEN '/bin/true' ELSE '/music/a.mp3' END,
       CASE i % 4 WHEN 2 THEN '30' ELSE '提醒' END,
       CASE WHEN weekly THEN '每周' WHEN i % 4 = 3 THEN '无' ELSE '一次' END
FROM t;"
if [ -n "${DISPLAY:-}" ]; then
  platform=xcb
else
  platform=offscreen
fi

# CPU in clock ticks, as system monitors show it (user and system time of all threads, ended
# ones included), and the run time the scheduler counted in nanoseconds, summed over threads.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
run_ns() { cat /proc/"$pid"/task/*/schedstat | awk '{s += $1} END {print s}'; }
switches() { cat /proc/"$pid"/task/*/status | awk '/ctxt_switches/ {s += $2} END {print s}'; }
status_kb() { awk -v key="$1:" '$1 == key {print $2}' "/proc/$pid/status"; }
clock_windows() { xdotool search --onlyvisible --pid "$pid" --name '^时钟$' 2>/dev/null | wc -l; }

# measure CLOCK: runs a fresh agent for one period; CLOCK is shown or hidden. Sets ticks, ns
# and wakes, and the memory figures.
measure() {
  rm -f "$work/config.ini"
  [ "$1" = shown ] || printf '[config]\nclock=0\n' >"$work/config.ini"
  local due
  due=$(date -d "+$((seconds / 2 + settle)) seconds" '+%Y-%-m-%-d %-H:%M:%S')
  sqlite3 "$work/data.tdb" "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注)
    VALUES ('程序', '无', '${due% *}', '${due#* }', '/bin/true', '无', '一次');"

  QT_QPA_PLATFORM=$platform "$work/yueshi_jk" >/dev/null 2>&1 &
  pid=$!
  sleep "$settle"
  [ -d "/proc/$pid" ] || fail "the agent did not start"
  if [ "$platform" = xcb ]; then
    local expected=0
    [ "$1" = hidden ] || expected=1
    [ "$(clock_windows)" = "$expected" ] || fail "the desktop clock is not $1"
  fi

  local ticks_before ns_before switches_before
  ticks_before=$(cpu_ticks)
  ns_before=$(run_ns)
  switches_before=$(switches)
  sleep "$seconds"
  [ -d "/proc/$pid" ] || fail "the agent ended during the measurement"
  ticks=$(($(cpu_ticks) - ticks_before))
  ns=$(($(run_ns) - ns_before))
  wakes=$(($(switches) - switches_before))
  rss_kb=$(status_kb VmRSS)
  anon_kb=$(status_kb RssAnon)
  file_kb=$(status_kb RssFile)
  shmem_kb=$(status_kb RssShmem)
  pss_kb=$(awk '$1 == "Pss:" {print $2}' "/proc/$pid/smaps_rollup")
  local left
  left=$(sqlite3 -cmd ".timeout 5000" "$work/data.tdb" "SELECT COUNT(*) FROM myproject WHERE 备注 = '一次' AND 日期 <> '2000-1-1'")
  [ "$left" = 0 ] || fail "the launch row due at $due did not fire: the agent was not scanning"

  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
}

measure hidden
hidden_ticks=$ticks hidden_ns=$ns hidden_wakes=$wakes
measure shown

awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" -v s="$seconds" -v ns="$ns" -v w="$wakes" \
    -v ht="$hidden_ticks" -v hns="$hidden_ns" -v hw="$hidden_wakes" -v platform="$platform" \
    -v r="$rss_kb" -v a="$anon_kb" -v f="$file_kb" -v m="$shmem_kb" -v p="$pss_kb" 'BEGIN {
  printf "agent idle over %d s with 10,000 plans (%s):\n", s, platform
  printf "  desktop clock shown: CPU %.3f %% of one core (%d clock ticks; %.4f %% by run time), %.1f wake-ups a minute\n", 100 * t / hz / s, t, ns / 1e7 / s, w * 60 / s
  printf "  desktop clock hidden: CPU %.3f %% of one core (%d clock ticks; %.4f %% by run time), %.1f wake-ups a minute\n", 100 * ht / hz / s, ht, hns / 1e7 / s, hw * 60 / s
  printf "memory, clock shown: resident %.1f MB = private anonymous %.1f MB + file pages %.1f MB + shared memory %.1f MB; proportional (PSS) %.1f MB\n", r / 1024, a / 1024, f / 1024, m / 1024, p / 1024
  printf "RESULT\tagent idle, 10,000 plans, desktop clock shown: CPU (clock ticks, as system monitors show)\t%%\t<=0.1\t%.4f\n", 100 * t / hz / s
  printf "RESULT\tthe same: CPU by the scheduler'"'"'s run time\t%%\t-\t%.4f\n", ns / 1e7 / s
  printf "RESULT\tthe same: wake-ups (context switches) a minute\t/min\t-\t%.1f\n", w * 60 / s
  printf "RESULT\tthe same: resident memory (VmRSS)\tMB\t<=40\t%.2f\n", r / 1024
  printf "RESULT\tthe same: private anonymous (RssAnon)\tMB\t-\t%.2f\n", a / 1024
  printf "RESULT\tthe same: file pages, mostly shared libraries (RssFile)\tMB\t-\t%.2f\n", f / 1024
  printf "RESULT\tthe same: proportional share (PSS)\tMB\t-\t%.2f\n", p / 1024
  printf "RESULT\tagent idle, 10,000 plans, desktop clock hidden: CPU (clock ticks, as system monitors show)\t%%\t<=0.02\t%.4f\n", 100 * ht / hz / s
  printf "RESULT\tthe same, clock hidden: CPU by the scheduler'"'"'s run time\t%%\t-\t%.4f\n", hns / 1e7 / s
  printf "RESULT\tthe same, clock hidden: wake-ups (context switches) a minute\t/min\t-\t%.1f\n", hw * 60 / s
}'
