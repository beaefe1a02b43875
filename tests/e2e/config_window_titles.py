"""The configuration program's windows carry exactly their own captions in the title bar
(_NET_WM_NAME), with nothing appended: the main window, and the error box shown when the
agent is missing."""

import subprocess
import sys

from e2e_support import *


def visible_window_of(program):
    out = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(program.pid), "--name", "."],
                         capture_output=True, text=True, timeout=30).stdout.split()
    check(len(out) == 1, "expected one window, found: " + " ".join(out))
    return out[0]


check("DISPLAY" in os.environ, "needs an X server (run under xvfb-run)")
env = dict(os.environ, QT_QPA_PLATFORM="xcb")

folder = copy_dist(sys.argv[1])
program = start(folder, "yueshi", env=env)
try:
    window = visible_window_of(program)
    check(net_wm_name(window) == "悦时电脑闹钟 6.4.1", "the main window's title: " + net_wm_name(window))
finally:
    stop(program)
    stop_pids(live_pids(folder, "yueshi_jk"))

folder = copy_dist(sys.argv[1])
os.remove(os.path.join(folder, "yueshi_jk"))
program = start(folder, "yueshi", env=env)
try:
    box = visible_window_of(program)
    check(net_wm_name(box) == "错误", "the error box's title: " + net_wm_name(box))
finally:
    stop(program)
print("1 passed, 0 failed")
