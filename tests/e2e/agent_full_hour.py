"""The time announcement at a real full hour: the agent's clock (libfaketime) starts ten seconds
before 8:00; at 8:00 the balloon 整点报时 reaches the notification server (dunst) and the time is
heard at the sound server's monitor."""

import os
import subprocess
import sys

from e2e_support import *

check("DISPLAY" in os.environ, "needs an X server (run under xvfb-run)")
folder = copy_dist(sys.argv[1])
with open(os.path.join(folder, "config.ini"), "a") as ini:
    ini.write("ZhengDianBaoShi=1\nBaoShiZhouQi=1\n")  # voice and balloon, full hours

dunstrc = os.path.join(folder, "dunstrc")
open(dunstrc, "w").close()
server = subprocess.Popen(["dunst", "-config", dunstrc], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                         "--width", "100", "--height", "24"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
monitor_log = os.path.join(folder, "monitor.log")
monitor = subprocess.Popen(["dbus-monitor", "--session", "interface='org.freedesktop.Notifications'"],
                           stdout=open(monitor_log, "w"), stderr=subprocess.STDOUT)
recording = os.path.join(folder, "monitor.wav")
recorder = start_sink_recorder(recording)
agent = None


def balloon():
    text = open(monitor_log, encoding="utf-8", errors="replace").read()
    return "member=Notify" in text and "整点报时" in text


try:
    check(wait_for(lambda: name_has_owner("org.freedesktop.Notifications"), 10), "dunst did not come up")
    check(wait_for(lambda: "NameLost" in open(monitor_log).read(), 10), "dbus-monitor did not come up")
    env = with_faked_clock(xcb_env(), FAKETIME="@2026-12-14 07:59:50")
    agent = start(folder, env=env)
    check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "the agent did not come up")
    check(wait_for(balloon, 30), "no 整点报时 balloon at 8:00")
    # The spoken time, about three seconds, begins with the balloon.
    check(wait_for(lambda: not live_pids(folder, "yueshi_sound"), 30), "the sound process did not end after the time was said")
    check(agent.poll() is None, "the agent ended")
finally:
    if agent:
        stop(agent)
    for process in (recorder, monitor, tray, server):
        process.terminate()
        process.wait(5)
check(sink_peak_db(recording) > -30, "the time was not heard at 8:00")
print("1 passed, 0 failed")
