"""No sound server for the sound process: a due reminder still shows its window and the agent
keeps running its plans (a launch row due while it rings runs); Alt+C closes the window, and the
sound process, which could play nothing, ends after it."""

import datetime
import os
import subprocess
import sys

from e2e_support import *

check("DISPLAY" in os.environ, "needs an X server (run under xvfb-run)")
folder = copy_dist(sys.argv[1])
ran = os.path.join(folder, "ran")
script = os.path.join(folder, "while_ringing.sh")
with open(script, "w") as out:
    out.write(f"#!/bin/sh\ntouch '{ran}'\n")
os.chmod(script, 0o755)



def reminder_shown():
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(agent.pid), "--name",
                           "^悦时电脑闹钟提醒："], capture_output=True, text=True).stdout.split()


env = xcb_env()
env["PULSE_SERVER"] = "unix:/nonexistent/pulse/native"
env["QTWEBENGINE_CHROMIUM_FLAGS"] = "--disable-gpu"
agent = start(folder, env=env)
try:
    check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "the agent did not come up")
    due = (now() + datetime.timedelta(seconds=7)).replace(microsecond=0)
    later = due + datetime.timedelta(seconds=3)
    sql(folder, "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES "
                f"('提醒', '无', '{date_text(due)}', '{time_text(due)}', '无', '没有声音服务', '一次'), "
                f"('程序', '无', '{date_text(later)}', '{time_text(later)}', '{script}', '无', '一次');")
    send_notice("新建响铃")
    send_notice("新建打开")
    shown = shown_windows(agent.pid, "^悦时电脑闹钟提醒：")
    check(len(shown) == 1, "the reminder window did not show without a sound server")
    check(live_pids(folder, "yueshi_sound"), "no sound process was started for the reminder")
    check(wait_for(lambda: os.path.exists(ran), 15), "the agent ran no plan while the silent reminder rang")
    check(agent.poll() is None, "the agent ended")

    subprocess.run(["xdotool", "windowfocus", "--sync", shown[0]], check=True, timeout=10)
    subprocess.run(["xdotool", "key", "alt+c"], check=True, timeout=10)
    check(wait_for(lambda: not reminder_shown(), 10), "Alt+C did not close the reminder window")
    check(wait_for(lambda: not live_pids(folder, "yueshi_sound"), 25),
          "the sound process still runs long after the window was closed")
    check(agent.poll() is None, "the agent ended")
finally:
    stop(agent)
print("1 passed, 0 failed")
