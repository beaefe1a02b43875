"""Without data.tdb the agent shows its error, captioned just "错误", ends with a failure status
and creates nothing."""

import os
import subprocess
import sys

from e2e_support import *

check("DISPLAY" in os.environ, "needs an X server (run under xvfb-run)")
folder = copy_dist(sys.argv[1], with_table=False)
env = xcb_env()
agent = start(folder, env=env)
try:
    windows = shown_windows(agent.pid, "^错误", timeout=30)
    check(len(windows) == 1, "expected one error window, found: " + " ".join(windows))
    check(net_wm_name(windows[0]) == "错误", "the box's title: " + net_wm_name(windows[0]))
    # No window manager runs: give the dialog the focus, then press Enter as a person would.
    subprocess.run(["xdotool", "windowfocus", "--sync", windows[0]], check=True, timeout=10)
    subprocess.run(["xdotool", "key", "Return"], check=True, timeout=10)
    try:
        status = agent.wait(15)
    except subprocess.TimeoutExpired:
        fail("the agent did not end after its error was closed")
    check(status != 0, "the agent ended with status 0")
    check(not os.path.exists(os.path.join(folder, "data.tdb")), "the agent created data.tdb")
finally:
    stop(agent)
print("1 passed, 0 failed")
