#!/usr/bin/env bash
# Run as the test account under its own X server and session bus: the installed agent finds
# its table in ~/.local/share/yueshi (copied there on first start) and fires a due launch plan.
set -euo pipefail
data=$HOME/.local/share/yueshi
export QT_QPA_PLATFORM=xcb
yueshi_jk >"$HOME/agent.log" 2>&1 &
agent=$!
trap 'kill $agent 2>/dev/null; wait $agent 2>/dev/null || true' EXIT

owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.yueshi.Agent 2>/dev/null | grep -q "boolean true"
}
for _ in $(seq 150); do owned && break; sleep 0.1; done
owned || { echo "the agent did not come up:"; cat "$HOME/agent.log"; exit 1; }
[ -f "$data/data.tdb" ] || { echo "no table in $data"; exit 1; }

# A daily row: it stays after firing, so the removal can be checked against it.
due=$(($(date +%s) + 4))
sqlite3 "$data/data.tdb" "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES
  ('程序', '无', '无', '$(date -d "@$due" +%-H:%M:%S)', '$HOME/fired.sh', '无', '每天');"
dbus-send --session --type=signal /org/yueshi/Notices org.yueshi.Notices.Notice string:新建打开

for _ in $(seq 150); do [ -f "$HOME/fired.txt" ] && break; sleep 0.1; done
[ -f "$HOME/fired.txt" ] || { echo "the plan did not fire:"; cat "$HOME/agent.log"; exit 1; }
