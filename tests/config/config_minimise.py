"""The minimise button of the window frame ends the configuration program; the agent runs on.
A real window manager (twm) iconifies the window, as a user's click on the button makes it."""

import shutil
import subprocess
import sys

from e2e_support import *

check("DISPLAY" in os.environ, "needs an X server (run under xvfb-run)")
check(shutil.which("twm") is not None, "needs twm (tools/install-deps.sh)")
folder = copy_dist(sys.argv[1])
env = dict(os.environ, QT_QPA_PLATFORM="xcb")
# The X server's built-in font: twm's own default needs font packages a test machine may lack.
twmrc = os.path.join(folder, "twmrc")
with open(twmrc, "w") as out:
    out.write("".join(f'{kind}Font "fixed"\n' for kind in ("Title", "Resize", "Menu", "Icon", "IconManager")))
    out.write("RandomPlacement\n")
wm = subprocess.Popen(["twm", "-f", twmrc], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
program = start(folder, "yueshi", env=env)
try:
    check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "the agent did not come up")
    check(wait_for(lambda: window_ids("悦时电脑闹钟 6.4.1"), 15), "the main window did not show")
    window = window_ids("悦时电脑闹钟 6.4.1")[0]
    # Mapped by the window manager first, or it would ignore the request.
    check(wait_for(lambda: "IsViewable" in subprocess.run(["xwininfo", "-id", window], capture_output=True,
                                                          text=True).stdout, 10), "the window was not mapped")
    subprocess.run(["xdotool", "windowminimize", window], check=True)
    try:
        status = program.wait(10)
    except subprocess.TimeoutExpired:
        fail("yueshi did not end when minimised")
    check(status == 0, f"yueshi ended with status {status}")
    check(not name_has_owner(CONFIG_NAME), "the configuration program's bus name stayed")
    check(name_has_owner(AGENT_NAME) and live_pids(folder, "yueshi_jk"), "the agent did not run on")
finally:
    stop(program)
    stop_pids(live_pids(folder, "yueshi_jk"))
    stop(wm)
print("1 passed, 0 failed")
