"""The agent's tray icon in a real tray and its first hot key, pressed with xdotool: Ctrl+F3
shows the notice, and only once it is closed hides the icon and closes the configuration
program; Ctrl+F3 again starts yueshi and brings the icon back; 重新设置 moves the hot key to the
newly stored chord and releases the old one; Ctrl+F5 speaks the time."""

import os
import subprocess
import sys
import time

from e2e_support import *

check("DISPLAY" in os.environ, "needs an X server (run under xvfb-run)")
folder = copy_dist(sys.argv[1])
started = os.path.join(folder, "yueshi_started")
# A stand-in yueshi: the real one would claim the configuration program's bus name.
with open(os.path.join(folder, "yueshi"), "w") as out:
    out.write(f"#!/bin/sh\necho started >> '{started}'\n")
close_log = os.path.join(folder, "close.log")

tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                         "--width", "100", "--height", "24"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
config = subprocess.Popen(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "..", "support",
                                                            "fake_config_service.py"), close_log])
env = xcb_env()
agent = None
recorder = None


def is_icon(window):
    # The tray icon is the agent's only window of the tray's size.
    return "22x22" in subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout


def visible(name=None):
    """Visible windows of the agent: all, or the boxes whose title starts with name."""
    args = ["xdotool", "search", "--onlyvisible", "--pid", str(agent.pid)]
    args += ["--name", "^" + name] if name else ["--class", "yueshi_jk"]
    windows = subprocess.run(args, capture_output=True, text=True).stdout.split()
    return [w for w in windows if not is_icon(w)] if name else windows


def icon_shown():
    return any(is_icon(w) for w in visible())


def key(chord):
    subprocess.run(["xdotool", "key", chord], check=True)


try:
    check(wait_for(lambda: name_has_owner(CONFIG_NAME), 10), "the stand-in configuration program did not come up")
    agent = start(folder, env=env)
    check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "the agent did not come up")
    check(wait_for(icon_shown, 10), "the tray icon did not show in the tray")

    key("ctrl+F3")
    check(wait_for(lambda: visible("提示"), 5), "Ctrl+F3 showed no notice")
    time.sleep(0.5)
    check(icon_shown() and name_has_owner(CONFIG_NAME), "the icon went before the notice was closed")
    subprocess.run(["xdotool", "windowfocus", "--sync", visible("提示")[0], "key", "Return"], check=True)
    check(wait_for(lambda: not name_has_owner(CONFIG_NAME), 5), "the configuration program was not closed")
    check(wait_for(lambda: not icon_shown(), 5), "the tray icon stayed")

    key("ctrl+F3")
    check(wait_for(lambda: os.path.exists(started), 5), "Ctrl+F3 in the background did not start yueshi")
    check(wait_for(icon_shown, 5), "the tray icon did not come back")

    # 重新设置 with another chord: Ctrl+F4 (virtual key 0x73) instead of Ctrl+F3.
    with open(os.path.join(folder, "config.ini"), "w") as out:
        out.write("[HotKey]\nYinCang=0x4073\n")
    send_notice("重新设置")
    time.sleep(1)  # the notice is handled before the next key event, but after the write

    # The old chord first, then Ctrl+F5: the agent takes its keys in order, so a notice of the
    # old chord would show before the time is said (inside the notice's own event loop).
    recording = os.path.join(folder, "monitor.wav")
    recorder = start_sink_recorder(recording)
    time.sleep(0.5)
    key("ctrl+F3")
    key("ctrl+F5")
    check(wait_for(lambda: live_pids(folder, "yueshi_sound"), 10), "Ctrl+F5 started no sound process")
    time.sleep(3)  # the spoken time lasts about three seconds
    stop_sink_recorder(recorder)
    recorder = None
    check(sink_peak_db(recording) > -30, "Ctrl+F5 spoke nothing")
    check(not visible("提示"), "the old chord Ctrl+F3 still works after 重新设置")
    check(icon_shown(), "the tray icon went on the old chord")

    key("ctrl+F4")
    check(wait_for(lambda: visible("提示"), 5), "Ctrl+F4 showed no notice after 重新设置")
    subprocess.run(["xdotool", "windowfocus", "--sync", visible("提示")[0], "key", "Return"], check=True)
    check(wait_for(lambda: not icon_shown(), 5), "the tray icon stayed after the new chord's notice")
    check(agent.poll() is None, "the agent ended")
finally:
    if agent:
        stop(agent)
    for process in (config, tray) + ((recorder,) if recorder else ()):
        process.terminate()
        process.wait(5)
print("1 passed, 0 failed")
