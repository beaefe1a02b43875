#!/usr/bin/env bash
# The agent's idle cost: CPU time and resident memory of yueshi_jk over a period with
# 10,000 plans of all kinds in its table, measured from /proc. The plans are one-off rows of
# a day long past, spread over every hour, minute and second, so the agent wakes for their
# seconds but none is due; one launch row in the middle of the period must fire, or the
# agent was not scanning and the run fails.
# Usage: bench/agent_idle.sh [dist folder] [seconds]
set -euo pipefail
dist=${1:-build/dist}
seconds=${2:-60}
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- "$0" "$@"
fi
work=$(mktemp -d)
cp -r "$dist"/. "$work"/
sqlite3 "$work/data.tdb" "
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999)
INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注)
SELECT CASE i % 4 WHEN 0 THEN '提醒' WHEN 1 THEN '程序' WHEN 2 THEN '关机' ELSE '倒计时' END,
       '一', '2000-1-1', (i % 24) || ':' || printf('%02d', i % 60) || ':' || printf('%02d', (i / 60) % 60),
       '/music/a.mp3', '30',
       CASE i % 4 WHEN 3 THEN '无' ELSE '一次' END
FROM n;"
due=$(date -d "+$((seconds / 2 + 3)) seconds" '+%Y-%-m-%-d %-H:%M:%S')
sqlite3 "$work/data.tdb" "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注)
  VALUES ('程序', '无', '${due% *}', '${due#* }', '/bin/true', '无', '一次');"
QT_QPA_PLATFORM=offscreen "$work/yueshi_jk" >/dev/null 2>&1 &
pid=$!
sleep 3
[ -d /proc/$pid ] || { echo "FAILED: the agent did not start" >&2; exit 1; }
ticks=$(getconf CLK_TCK)
cpu_before=$(awk '{print $14 + $15}' /proc/$pid/stat)
sleep "$seconds"
cpu_after=$(awk '{print $14 + $15}' /proc/$pid/stat)
rss_kb=$(awk '/VmRSS/ {print $2}' /proc/$pid/status)
anon_kb=$(awk '/RssAnon/ {print $2}' /proc/$pid/status)
fired=$(sqlite3 -cmd ".timeout 5000" "$work/data.tdb" "SELECT COUNT(*) FROM myproject WHERE 路径='/bin/true'")
kill $pid
wait $pid 2>/dev/null || true
rm -rf "$work"
if [ "$fired" != 0 ]; then
  echo "FAILED: the launch row due at $due did not fire: the agent was not scanning" >&2
  exit 1
fi
awk -v c=$((cpu_after - cpu_before)) -v t="$ticks" -v s="$seconds" -v r="$rss_kb" -v a="$anon_kb" 'BEGIN {
  printf "agent idle over %d s: CPU %.3f %% of one core, resident %.1f MB (private anonymous %.1f MB)\n", s, 100 * c / t / s, r / 1024, a / 1024 }'
