#!/usr/bin/env bash
# Run as the test account under its own X server, session bus and sound server (a null sink,
# tools/with-sound-server.sh): the installed agent finds its table in ~/.local/share/yueshi
# (copied there on first start) and fires a due launch plan; a reminder whose music file is gone
# is heard at the sound server, with the sound process and the page beside the reminder window
# running as this account; the installed yueshi shows its window.
set -euo pipefail
data=$HOME/.local/share/yueshi
export QT_QPA_PLATFORM=xcb
pids=()
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap finish EXIT
fail() {
  echo "$*"
  for log in agent config; do
    [ -f "$HOME/$log.log" ] && { echo "--- $log.log"; cat "$HOME/$log.log"; }
  done
  exit 1
}

# Recorded from before anything plays: the null sink hands out sound in large blocks otherwise.
parecord --device=ci_null.monitor --latency-msec=20 --file-format=wav "$HOME/monitor.wav" &
recorder=$!
pids+=("$recorder")

# The test's X server has no tray: the agent is told that it said so already (and, should
# the session look like Wayland, that it has no hot keys).
mkdir -p "$data" && touch "$data/yueshi_jk.notray" "$data/yueshi_jk.nohotkeys"
yueshi_jk >"$HOME/agent.log" 2>&1 &
pids+=($!)

owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q "boolean true"
}
for _ in $(seq 150); do owned org.yueshi.Agent && break; sleep 0.1; done
owned org.yueshi.Agent || fail "the agent did not come up"
[ -f "$data/data.tdb" ] || fail "no table in $data"

# A daily row: it stays after firing, so the removal can be checked against it.
due=$(($(date +%s) + 4))
sqlite3 -cmd ".timeout 5000" "$data/data.tdb" "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES
  ('程序', '无', '无', '$(date -d "@$due" +%-H:%M:%S)', '$HOME/fired.sh', '无', '每天');"
dbus-send --session --type=signal /org/yueshi/Notices org.yueshi.Notices.Notice string:新建打开

for _ in $(seq 150); do [ -f "$HOME/fired.txt" ] && break; sleep 0.1; done
[ -f "$HOME/fired.txt" ] || fail "the plan did not fire"

# A reminder whose music is gone rings with the shipped music, from /usr/lib/yueshi/sound.
due=$(($(date +%s) + 8))
sqlite3 -cmd ".timeout 5000" "$data/data.tdb" "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES
  ('提醒', '无', '$(date -d "@$due" +%Y-%-m-%-d)', '$(date -d "@$due" +%-H:%M:%S)',
   '$HOME/音乐/不在了.mp3', '软件包的提醒', '一次');"
dbus-send --session --type=signal /org/yueshi/Notices org.yueshi.Notices.Notice string:新建响铃

reminder=
for _ in $(seq 200); do
  reminder=$(xdotool search --onlyvisible --name '^悦时电脑闹钟提醒：$' 2>/dev/null | head -n 1) || true
  [ -n "$reminder" ] && break
  sleep 0.1
done
[ -n "$reminder" ] || fail "the reminder window did not show"
for program in yueshi_sound yueshi_page; do
  running=
  for _ in $(seq 100); do
    running=$(pgrep -u "$(id -u)" -x "$program" || true)
    [ -n "$running" ] && break
    sleep 0.1
  done
  [ -n "$running" ] || fail "$program does not run as $(id -un) while the reminder shows"
done
sleep 3 # the music plays on
kill -TERM "$recorder"
wait "$recorder" 2>/dev/null || true
peak=$(sox "$HOME/monitor.wav" -n stats 2>&1 | awk '/^Pk lev dB/ { print $4 }')
# Silence is "-inf", which awk would compare as text.
[[ $peak =~ ^-?[0-9]+(\.[0-9]+)?$ ]] && awk -v peak="$peak" 'BEGIN { exit !(peak + 0 > -30) }' \
  || fail "the reminder was not heard at the sound server (peak: ${peak:-none} dB)"
xdotool windowfocus --sync "$reminder" key alt+c
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^悦时电脑闹钟提醒：$' >/dev/null 2>&1 || break
  sleep 0.1
done

# The installed configuration program shows its window, on the user's data.
yueshi >"$HOME/config.log" 2>&1 &
pids+=($!)
window=
for _ in $(seq 150); do
  window=$(xdotool search --onlyvisible --name '^悦时电脑闹钟 6\.4\.1$' 2>/dev/null | head -n 1) || true
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "the window of yueshi did not show"
grep -q '^HaveUsed=' "$data/config.ini" || fail "yueshi did not keep its settings in $data"
# yueshi takes its bus name once its window has settled, at the latest a second after showing.
for _ in $(seq 50); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.yueshi.Config 2>/dev/null | grep -q 'boolean true' && break
  sleep 0.1
done
dbus-send --session --print-reply --dest=org.yueshi.Config /org/yueshi/Config org.yueshi.Config.Close >/dev/null \
  || fail "yueshi did not take Close()"
