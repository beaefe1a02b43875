"""A hot key typed into the settings page and saved, driven over AT-SPI and the keyboard, is the
one the running agent answers: Ctrl+F4 in place of Ctrl+F3 for 后台运行. The page saves, tells
the agent 重新设置, and the agent grabs the new chord."""

import subprocess
import sys
import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi

from e2e_support import *

check("DISPLAY" in os.environ, "needs an X server (run under xvfb-run)")
folder = copy_dist(sys.argv[1])
env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                         "--width", "100", "--height", "24"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
launcher = start_atspi()
program = start(folder, "yueshi", env=env)


def agent_boxes(name):
    pids = live_pids(folder, "yueshi_jk")
    windows = []
    for pid in pids:
        windows += subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "^" + name],
                                  capture_output=True, text=True).stdout.split()
    return windows


def ini_text():
    try:
        with open(os.path.join(folder, "config.ini"), "rb") as ini:
            return ini.read().decode("gb18030")
    except OSError:
        return ""


try:
    check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "the agent did not come up")
    check(wait_for(lambda: window_ids("悦时电脑闹钟 6.4.1"), 15), "the main window did not show")
    tab = atspi_find("TabSheet_shezhi_Tab", "yueshi")
    check(tab is not None, "no 设置 tab")
    atspi_press(tab)
    field = atspi_find("HotKey1", "yueshi")
    check(field is not None, "no hot-key field 后台运行")
    # The keys go to the window with the input focus, and there to the focused field.
    subprocess.run(["xdotool", "windowfocus", "--sync", window_ids("悦时电脑闹钟 6.4.1")[0]], check=True)
    field.get_component_iface().grab_focus()
    check(wait_for(lambda: field.get_state_set().contains(Atspi.StateType.FOCUSED), 5),
          "the hot-key field did not take the focus")
    subprocess.run(["xdotool", "key", "ctrl+F4"], check=True)
    check(wait_for(lambda: field.get_text_iface().get_text(0, -1) == "Ctrl+F4", 5),
          f"the field shows {field.get_text_iface().get_text(0, -1)!r}")

    atspi_press(atspi_find("bsSkinButton2", "yueshi"))
    ok = atspi_find("Message1_OK", "yueshi")
    check(ok is not None, "no success message")
    check("YinCang=16499" in ini_text(), "the hot key was not stored")
    atspi_press(ok)

    # The agent grabs the new chord once it has handled 重新设置: press until it answers.
    def press_and_look():
        subprocess.run(["xdotool", "key", "ctrl+F4"], check=True)
        return wait_for(lambda: agent_boxes("提示"), 0.5)

    check(wait_for(press_and_look, 10), "the agent did not answer Ctrl+F4 after the save")
finally:
    stop(program)
    stop_pids(live_pids(folder, "yueshi_jk"))
    stop(launcher)
    tray.terminate()
    tray.wait(5)
print("1 passed, 0 failed")
