#!/usr/bin/env bash
# The agent's idle cost, measured from /proc while it waits: how often its threads wake, how
# often its scheduler wakes, and its CPU time and memory, with 10,000 plans in its table, spread
# evenly over the day (one every 8.64 s), none of which can fall due today. Two tables:
#  - plans of days gone or to come: every other plan a one-off row (countdowns are one-off by
#    nature) of a day long past, the rest weekly rows of a weekday three days away;
#  - plans of every kind and period but daily (daily ones always can fall due): one-off and
#    countdown rows dated three days ahead, weekly rows of that day's weekday, monthly rows of
#    its day of the month, and work-day rows, today (and tomorrow) being no work day by
#    config.ini ([Workday] 星期N=0, 法定节假日=0).
# The time announcement is off in every run (config.ini ZhengDianBaoShi=4): it would wake the
# agent at quarter hours. Waking from sleep is on (WakeFromSleep=1): the computer's wake-up set
# for the launch row must cost no wake-up of its own. Three periods, each with a fresh agent: both tables with the desktop
# clock hidden (clock=0), then the first with the clock shown, as users first meet it.
# One launch row falls due in the middle of each period: if it has not fired (and so been
# deleted) by the end, the agent was not scanning and the run fails. Its firing (forking, the
# table's and the state file's synchronous writes) is work, not waiting: the figures "while
# waiting" leave out the seconds around it, which are reported on their own.
# Wake-ups are the context switches of all threads, voluntary and not, sampled once a second
# from /proc/PID/task/*/status so that threads that end meanwhile still count. Scheduler
# wake-ups are told by the agent itself on standard error (YUESHI_COUNT_WAKEUPS): its alarm
# planTimer, less the launch row's own.
# Hidden, nothing may wake the agent: the scheduler not at all, its threads at most twice a
# minute, and no 10 ms clock tick of CPU over the period. Shown, at most 60 wake-ups and 2 clock
# ticks a minute; on an X server the server shows the seconds from frames the agent queues once a
# minute, and the run fails unless the clock's window changes from one second to the next.
# The agent runs on the X server of DISPLAY as on a desktop, or offscreen when there is none.
# Beside the clock shown runs bench_second_timer, a Qt program that only wakes once a second:
# its ticks are the floor of a second's wake-up on this machine at that time.
# On an X server the server's own wake-ups and ticks are sampled beside the agent's in each
# period, and alone first, with no client of this run (the quiet server is the floor): with the
# clock shown the server does the second's work, so the goal of the clock shown is on the sum of
# the two, at most 65 wake-ups (one a second is the floor of a moving hand) and 3 ticks a minute.
# Usage: bench/agent_idle.sh [dist folder] [seconds per period, 300 unless given]
set -euo pipefail
dist=${1:-build/dist}
seconds=${2:-300}
second_timer=$dist/../bench/bench_second_timer
[ -x "$second_timer" ] || { echo "FAILED: $second_timer is missing: build it"; exit 1; }
# Measured once start-up has settled: past the update check ten seconds after start, and past
# the end of the pool threads of the clock's first whole paint, 30 s after it.
settle=35
# The seconds around the launch row's moment that belong to its firing.
firing_before=1
firing_after=4
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- "$0" "$@"
fi
work=$(mktemp -d)
# The agent's standard error lives outside its folder: the agent watches that folder.
log=$(mktemp)
pid=
floor_pid=
cleanup() {
  for running in $pid $floor_pid; do
    kill "$running" 2>/dev/null || true
    wait "$running" 2>/dev/null || true
  done
  rm -rf "$work" "$log"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*"
  exit 1
}

cp -r "$dist"/. "$work"/
# No tray here, perhaps no hot keys: no notice of either in what is measured.
touch "$work/yueshi_jk.notray" "$work/yueshi_jk.nohotkeys"
weekdays=(日 一 二 三 四 五 六)
weekday_names=(星期日 星期一 星期二 星期三 星期四 星期五 星期六)
later_weekday=${weekdays[$(date -d '+3 days' +%w)]}
later_date=$(date -d '+3 days' +%Y-%-m-%-d)
later_day_of_month=$(date -d '+3 days' +%-d)号
today_name=${weekday_names[$(date +%w)]}
tomorrow_name=${weekday_names[$(date -d '+1 day' +%w)]}

# rows_sql: the INSERT of 10,000 rows; t(i, s) numbers them and spreads them over the day.
rows_sql() {
  echo "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999),
       t(i, s, k, p) AS (SELECT i, i * 86400 / 10000, i % 4, i / 4 % 4 FROM n)
  INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) $1;"
}
time_sql="(s / 3600) || ':' || printf('%02d:%02d', s / 60 % 60, s % 60)"
kind_sql="CASE k WHEN 0 THEN '提醒' WHEN 1 THEN '程序' WHEN 2 THEN '关机' ELSE '倒计时' END"
path_sql="CASE k WHEN 1 THEN '/bin/true' ELSE '/music/a.mp3' END"
content_sql="CASE k WHEN 2 THEN '30' ELSE '提醒' END"

cp "$work/data.tdb" "$work/apart.tdb"
# Weekly rows (p odd) take the countdown's place as a reminder.
sqlite3 "$work/apart.tdb" "$(rows_sql "
SELECT CASE WHEN p % 2 = 1 AND k = 3 THEN '提醒' ELSE $kind_sql END,
       CASE WHEN p % 2 = 1 THEN '$later_weekday' ELSE '无' END,
       CASE WHEN p % 2 = 1 THEN '无' ELSE '2000-1-1' END,
       $time_sql, $path_sql, $content_sql,
       CASE WHEN p % 2 = 1 THEN '每周' WHEN k = 3 THEN '无' ELSE '一次' END
FROM t")"
cp "$work/data.tdb" "$work/periods.tdb"
sqlite3 "$work/periods.tdb" "$(rows_sql "
SELECT $kind_sql,
       CASE WHEN k <> 3 AND p = 1 THEN '$later_weekday' ELSE '无' END,
       CASE WHEN k = 3 OR p = 0 THEN '$later_date' WHEN p = 2 THEN '$later_day_of_month' ELSE '无' END,
       $time_sql, $path_sql, $content_sql,
       CASE WHEN k = 3 THEN '无' WHEN p = 0 THEN '一次' WHEN p = 1 THEN '每周'
            WHEN p = 2 THEN '每月' ELSE '工作日' END
FROM t")"

if [ -n "${DISPLAY:-}" ]; then
  platform=xcb
else
  platform=offscreen
fi

# The X server of DISPLAY, if it runs on this machine: the process whose arguments name it.
x_server=
if [ "$platform" = xcb ]; then
  for candidate in $(pgrep -x 'Xvfb|Xorg|Xwayland' || true); do
    if tr '\0' '\n' <"/proc/$candidate/cmdline" 2>/dev/null | grep -qx -- "${DISPLAY%.*}"; then
      x_server=$candidate
      x_server_name=$(cat "/proc/$candidate/comm")
    fi
  done
  [ -n "$x_server" ] || echo "the X server of $DISPLAY is not a process of this machine: its figures are left out"
fi

# The clock ticks (user and system) of process $1 so far.
process_ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
status_kb() { awk -v key="$1:" '$1 == key {print $2}' "/proc/$pid/status"; }
clock_windows() { xdotool search --onlyvisible --pid "$pid" --name '^时钟$' 2>/dev/null | wc -l; }

# Samples the agent PID once a second for SECONDS and sums the context switches, the run time
# (ns) and the clock ticks of all its threads, those of the seconds from FROM to TO (Unix time)
# apart. Prints: switches, run ns, ticks, seconds and involuntary switches (preemptions) while
# waiting; the same around the firing; then one "thread NAME switches" line per thread name.
sample() {
  /usr/bin/python3 - "$@" <<'PY'
import os, sys, time
pid, seconds, firing_from, firing_to = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])

def read(path):
    with open(path) as f:
        return f.read()

def snapshot():
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            status = read(f"/proc/{pid}/task/{tid}/status")
            ns = int(read(f"/proc/{pid}/task/{tid}/schedstat").split()[0])
        except OSError:
            continue  # ended meanwhile
        fields = dict(line.split(":", 1) for line in status.splitlines() if ":" in line)
        threads[tid] = (fields["Name"].strip(), int(fields["voluntary_ctxt_switches"]),
                        int(fields["nonvoluntary_ctxt_switches"]), ns)
    stat = read(f"/proc/{pid}/stat")
    after_name = stat[stat.rindex(")") + 2:].split()
    return threads, int(after_name[11]) + int(after_name[12])

waiting = [0, 0, 0, 0.0, 0]
firing = [0, 0, 0, 0.0, 0]
by_name = {}
last, last_ticks = snapshot()
start = last_time = time.time()
while last_time - start < seconds:
    time.sleep(max(0.0, min(1.0, start + seconds - time.time())))
    now, ticks = snapshot()
    now_time = time.time()
    into = firing if last_time <= firing_to and now_time >= firing_from else waiting
    for tid, (name, voluntary, preempted, ns) in now.items():
        _, was_voluntary, was_preempted, was_ns = last.get(tid, (name, 0, 0, 0))
        into[0] += voluntary - was_voluntary + preempted - was_preempted
        into[1] += ns - was_ns
        into[4] += preempted - was_preempted
        by_name[name] = by_name.get(name, 0) + voluntary - was_voluntary + preempted - was_preempted
    into[2] += ticks - last_ticks
    into[3] += now_time - last_time
    # A thread that ended keeps what it counted up to the last sample.
    last, last_ticks, last_time = now, ticks, now_time
print(*waiting, *firing)
for name, switches in sorted(by_name.items(), key=lambda item: -item[1]):
    print("thread", name.replace(" ", "_"), switches)
PY
}

# measure TABLE CLOCK: runs a fresh agent for one period on TABLE (apart or periods) with the
# desktop clock CLOCK (shown or hidden). Sets the figures below.
measure() {
  local table=$1 clock=$2
  cp "$work/$table.tdb" "$work/data.tdb"
  {
    printf '[config]\nclock=%s\nZhengDianBaoShi=4\nWakeFromSleep=1\n' "$([ "$clock" = shown ] && echo 1 || echo 0)"
    printf '[Workday]\n%s=0\n%s=0\n法定节假日=0\n' "$today_name" "$tomorrow_name"
  } | iconv -f UTF-8 -t GB18030 >"$work/config.ini"
  rm -f "$work/yueshi_jk.state"
  local start due due_epoch
  start=$(date +%s)
  due_epoch=$((start + settle + seconds / 2))
  due=$(date -d "@$due_epoch" '+%Y-%-m-%-d %-H:%M:%S')
  sqlite3 "$work/data.tdb" "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注)
    VALUES ('程序', '无', '${due% *}', '${due#* }', '/bin/true', '无', '一次');"

  YUESHI_COUNT_WAKEUPS=1 QT_QPA_PLATFORM=$platform "$work/yueshi_jk" >/dev/null 2>"$log" &
  pid=$!
  if [ "$clock" = shown ]; then
    "$second_timer" &
    floor_pid=$!
  fi
  sleep $((start + settle - $(date +%s)))
  [ -d "/proc/$pid" ] || fail "the agent did not start"
  # Where it may (CAP_WAKE_ALARM, bit 35), the agent has set the computer's wake-up for the row.
  if (( (0x$(awk '/^CapEff/ { print $2 }' "/proc/$pid/status") >> 35) & 1 )); then
    grep -qs '^clockid:[[:space:]]*8$' /proc/"$pid"/fdinfo/* || fail "the agent set no wake-up for the launch row"
  fi
  if [ "$platform" = xcb ]; then
    [ "$(clock_windows)" = "$([ "$clock" = shown ] && echo 1 || echo 0)" ] ||
      fail "the desktop clock is not $clock"
  fi

  local from=$(date +%s.%N) sampled floor_from server_sampled=$work/server.sampled server_sampler=
  [ -z "$floor_pid" ] || floor_from=$(process_ticks "$floor_pid")
  if [ -n "$x_server" ]; then
    sample "$x_server" "$seconds" $((due_epoch - firing_before)) $((due_epoch + firing_after)) >"$server_sampled" &
    server_sampler=$!
  fi
  sampled=$(sample "$pid" "$seconds" $((due_epoch - firing_before)) $((due_epoch + firing_after)))
  [ -z "$server_sampler" ] || wait "$server_sampler"
  local to=$(date +%s.%N)
  [ -d "/proc/$pid" ] || fail "the agent ended during the measurement"
  if [ "$platform" = xcb ] && [ "$clock" = shown ]; then
    local window first second
    window=$(xdotool search --onlyvisible --pid "$pid" --name '^时钟$' | head -n 1)
    first=$(import -window "$window" rgba:- | md5sum)
    sleep 1.2
    second=$(import -window "$window" rgba:- | md5sum)
    [ "$first" != "$second" ] || fail "the desktop clock's second hand did not move"
  fi
  if [ -n "$floor_pid" ]; then
    [ -d "/proc/$floor_pid" ] || fail "bench_second_timer ended during the measurement"
    floor_ticks=$(($(process_ticks "$floor_pid") - floor_from))
    kill "$floor_pid"
    wait "$floor_pid" 2>/dev/null || true
    floor_pid=
  fi
  read -r wakes ns ticks waited preempted firing_wakes firing_ns firing_ticks _ <<<"$(head -n 1 <<<"$sampled")"
  [ -z "$x_server" ] || read -r server_wakes server_ns server_ticks server_waited _ <"$server_sampled"
  threads=$(grep '^thread' <<<"$sampled" | awk '{printf "%s%s %d", sep, $2, $3; sep = ", "}')
  # The scheduler's alarms in the period but the launch row's own second.
  alarms=$(awk -v from="$from" -v to="$to" -v due="$due_epoch" '
    $1 == "wake-up" && $2 == "planTimer" && $3 >= from && $3 <= to && !($3 >= due && $3 < due + 2) {n++}
    END {print n + 0}' "$log")
  # The launch row's own wake-up must be told, or the count above proves nothing.
  awk -v due="$due_epoch" '$1 == "wake-up" && $2 == "planTimer" && $3 >= due && $3 < due + 2 {found = 1}
    END {exit !found}' "$log" || fail "the scheduler told no wake-up at the launch row's second"
  announcements=$(awk '$1 == "wake-up" && $2 == "integralTimer" {n++} END {print n + 0}' "$log")
  [ "$announcements" = 0 ] || fail "the time announcement woke the agent though it is off"
  rss_kb=$(status_kb VmRSS)
  anon_kb=$(status_kb RssAnon)
  file_kb=$(status_kb RssFile)
  shmem_kb=$(status_kb RssShmem)
  pss_kb=$(awk '$1 == "Pss:" {print $2}' "/proc/$pid/smaps_rollup")
  local left
  left=$(sqlite3 -cmd ".timeout 5000" "$work/data.tdb" "SELECT COUNT(*) FROM myproject WHERE 路径 = '/bin/true' AND 日期 = '${due% *}' AND 时间 = '${due#* }'")
  [ "$left" = 0 ] || fail "the launch row due at $due did not fire: the agent was not scanning"

  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
}

# report NAME GOAL_WAKES GOAL_TICKS TICKS_PER: the figures of the last period; the tick goal is
# over the whole period when TICKS_PER is "period", else a minute.
report() {
  awk -v name="$1" -v gw="$2" -v gt="$3" -v per="$4" -v s="$seconds" -v hz="$(getconf CLK_TCK)" \
      -v w="$wakes" -v ns="$ns" -v t="$ticks" -v fw="$firing_wakes" -v fns="$firing_ns" -v ft="$firing_ticks" \
      -v waited="$waited" -v pre="$preempted" -v a="$alarms" -v threads="$threads" 'BEGIN {
    printf "  %s: while waiting %.1f wake-ups a minute, %d of them preemptions (by thread over the whole period, firing included: %s), %d clock ticks (%.4f %% of one core by run time), %d scheduler wake-ups; the launch row'"'"'s firing: %d wake-ups, %.1f ms\n", name, w * 60 / waited, pre, threads, t, ns / 1e7 / waited, a, fw, fns / 1e6
    printf "RESULT\tagent idle, %s: scheduler wake-ups over %d s but the launch row'"'"'s\twake-ups\t<=0\t%d\n", name, s, a
    printf "RESULT\tagent idle, %s: wake-ups (context switches of all threads) a minute while waiting\t/min\t<=%s\t%.1f\n", name, gw, w * 60 / waited
    if (per == "period")
      printf "RESULT\tagent idle, %s: CPU clock ticks over %d s while waiting\tticks\t<=%s\t%d\n", name, s, gt, t
    else
      printf "RESULT\tagent idle, %s: CPU clock ticks a minute while waiting\tticks\t<=%s\t%.2f\n", name, gt, t * 60 / waited
    printf "RESULT\tagent idle, %s: CPU by the scheduler'"'"'s run time while waiting\t%%\t-\t%.4f\n", name, ns / 1e7 / waited
    printf "RESULT\tagent idle, %s: wake-ups at the launch row'"'"'s firing\twake-ups\t-\t%d\n", name, fw
    printf "RESULT\tagent idle, %s: CPU clock ticks at the launch row'"'"'s firing\tticks\t<=1\t%d\n", name, ft
  }'
}

# report_server NAME [GOAL_WAKES GOAL_TICKS]: the X server's figures of the last period beside the
# agent's, and their sum, whose goals (a minute) are given where there are any.
report_server() {
  [ -n "$x_server" ] || return 0
  awk -v name="$1" -v gw="${2:--}" -v gt="${3:--}" -v x="$x_server_name" \
      -v w="$wakes" -v t="$ticks" -v waited="$waited" \
      -v sw="$server_wakes" -v sns="$server_ns" -v st="$server_ticks" -v swaited="$server_waited" 'BEGIN {
    aw = w * 60 / waited; at = t * 60 / waited; xw = sw * 60 / swaited; xt = st * 60 / swaited
    printf "  %s: the X server (%s) beside it %.1f wake-ups and %.2f clock ticks a minute (%.4f %% of one core by run time); with the agent %.1f wake-ups and %.2f ticks a minute\n", name, x, xw, xt, sns / 1e7 / swaited, aw + xw, at + xt
    printf "RESULT\tagent idle, %s: the X server'"'"'s CPU by run time\t%%\t-\t%.4f\n", name, sns / 1e7 / swaited
    printf "RESULT\tagent idle, %s: the X server'"'"'s wake-ups a minute\t/min\t-\t%.1f\n", name, xw
    printf "RESULT\tagent idle, %s: the X server'"'"'s CPU clock ticks a minute\tticks\t-\t%.2f\n", name, xt
    printf "RESULT\tagent idle, %s: agent and X server, wake-ups a minute\t/min\t%s\t%.1f\n", name, gw == "-" ? "-" : "<=" gw, aw + xw
    printf "RESULT\tagent idle, %s: agent and X server, CPU clock ticks a minute\tticks\t%s\t%.2f\n", name, gt == "-" ? "-" : "<=" gt, at + xt
  }'
}

# The X server with no client of this run, for SECONDS: its own floor.
measure_quiet_server() {
  [ -n "$x_server" ] || return 0
  read -r server_wakes server_ns server_ticks server_waited _ <<<"$(sample "$x_server" "$1" 0 0 | head -n 1)"
  awk -v x="$x_server_name" -v sw="$server_wakes" -v sns="$server_ns" -v st="$server_ticks" -v swaited="$server_waited" 'BEGIN {
    printf "  the X server (%s) with no client: %.1f wake-ups and %.2f clock ticks a minute (%.4f %% of one core by run time)\n", x, sw * 60 / swaited, st * 60 / swaited, sns / 1e7 / swaited
    printf "RESULT\tX server with no client: wake-ups a minute\t/min\t-\t%.1f\n", sw * 60 / swaited
    printf "RESULT\tX server with no client: CPU clock ticks a minute\tticks\t-\t%.2f\n", st * 60 / swaited
  }'
}

echo "agent idle over $seconds s with 10,000 plans that cannot fall due today ($platform), the time announcement off:"
# A minute at most: nothing of this run wakes the quiet server.
measure_quiet_server $((seconds < 60 ? seconds : 60))
measure apart hidden
report "plans of days gone or to come, desktop clock hidden" 2 0 period
report_server "plans of days gone or to come, desktop clock hidden"
measure periods hidden
report "plans of every period, desktop clock hidden" 2 0 period
report_server "plans of every period, desktop clock hidden"
measure apart shown
report "plans of days gone or to come, desktop clock shown" 60 2 minute
report_server "plans of days gone or to come, desktop clock shown" 65 3
awk -v r="$rss_kb" -v a="$anon_kb" -v f="$file_kb" -v m="$shmem_kb" -v p="$pss_kb" 'BEGIN {
  printf "memory, clock shown: resident %.1f MB = private anonymous %.1f MB + file pages %.1f MB + shared memory %.1f MB; proportional (PSS) %.1f MB\n", r / 1024, a / 1024, f / 1024, m / 1024, p / 1024
  printf "RESULT\tagent idle, desktop clock shown: resident memory (VmRSS)\tMB\t<=40\t%.2f\n", r / 1024
  printf "RESULT\tthe same: private anonymous (RssAnon)\tMB\t-\t%.2f\n", a / 1024
  printf "RESULT\tthe same: file pages, mostly shared libraries (RssFile)\tMB\t-\t%.2f\n", f / 1024
  printf "RESULT\tthe same: proportional share (PSS)\tMB\t-\t%.2f\n", p / 1024
}'
awk -v t="$floor_ticks" -v s="$seconds" 'BEGIN {
  printf "beside it, a Qt program that only wakes once a second: %d clock ticks, %.2f a minute\n", t, t * 60 / s
  printf "RESULT\tbeside it, a Qt program that only wakes once a second: CPU clock ticks a minute\tticks\t-\t%.2f\n", t * 60 / s
}'
