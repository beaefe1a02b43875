"""稍后提醒 in the real agent: a reminder rings on the agent's clock (libfaketime), 5 分钟 is
chosen with the keyboard (Alt+L, Down, Enter), the window closes and data.tdb holds a one-off
reminder five minutes later with the same music path and text. The agent is ended and started
again with its clock moved on by five minutes: the reminder rings again and is heard."""

import array
import datetime
import os
import subprocess
import sys

from e2e_support import *

MUSIC = "/music/不存在.mp3"  # stored as it is; the default music plays in its place
TEXT = "喝水，站起来走走"
CAPTION = "^悦时电脑闹钟提醒：$"


def start_faked(folder, offset):
    """The agent, its wall clock offset by whole seconds from the real one."""
    env = with_faked_clock(xcb_env(), FAKETIME=f"{offset:+d}")
    env["QTWEBENGINE_CHROMIUM_FLAGS"] = "--disable-gpu"
    return start(folder, env=env)


def reminder_windows(pid):
    """The agent's reminder windows on screen. Searched again until one shows: a search that
    meets a window going away (the page's, while it is taken in) ends with nothing."""
    found = []

    def search():
        found[:] = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", CAPTION],
                                  capture_output=True, text=True).stdout.split()
        return found

    wait_for(search, 30, step=0.2)
    return found


def page_taken_in(window):
    out = subprocess.run(["xwininfo", "-children", "-id", window], capture_output=True, text=True).stdout
    return '"yueshi_page"' in out


def menu_open(pid):
    """A pop-up of the agent is up: Qt names it after the program."""
    return bool(subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "^yueshi_jk$"],
                               capture_output=True, text=True).stdout.split())


def is_viewable(window):
    return "IsViewable" in subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout


def key(*keys):
    subprocess.run(["xdotool", "key", *keys], check=True, timeout=10)


def start_raw_recorder(recording):
    """The null sink's monitor as raw 16-bit samples, readable while it grows (a WAV file's
    length is written only at its end)."""
    return subprocess.Popen(["parecord", "--device=ci_null.monitor", "--latency-msec=20", "--raw",
                             "--format=s16le", "--channels=1", "--rate=8000", recording])


def heard(recording):
    """Whether the monitor has carried sound louder than -30 dB so far."""
    with open(recording, "rb") as raw:
        data = raw.read()
    samples = array.array("h", data[:len(data) - len(data) % 2])
    return any(abs(sample) > 1036 for sample in samples)  # 32768 at 0 dB


def snoozed_rows():
    return sql(folder, "SELECT 类型, 星期, 日期, 时间, 路径, 内容, 备注 FROM myproject").strip().splitlines()


check("DISPLAY" in os.environ, "needs an X server (run under xvfb-run)")
folder = copy_dist(sys.argv[1])
first_ring = datetime.datetime(2026, 12, 14, 8, 0, 0)
sql(folder, "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES "
            f"('提醒', '无', '{date_text(first_ring)}', '{time_text(first_ring)}', '{MUSIC}', '{TEXT}', '一次');")

offset = int((first_ring - datetime.timedelta(seconds=5) - now()).total_seconds())
agent = start_faked(folder, offset)
recorder = None
try:
    check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "the agent did not come up")
    windows = reminder_windows(agent.pid)
    check(len(windows) == 1, "the first reminder did not ring: " + repr([net_wm_name(w) for w in windows]))

    # Keys while the page's window is being taken in would race with it: as a user, wait for it.
    check(wait_for(lambda: page_taken_in(windows[0]), 30), "the page was not taken into the window")
    before = now() + datetime.timedelta(seconds=offset)
    key("alt+l")
    check(wait_for(lambda: menu_open(agent.pid), 10), "Alt+L did not open the menu")
    key("Down", "Return")  # the first item, 5 分钟
    closed = wait_for(lambda: not is_viewable(windows[0]) and not menu_open(agent.pid), 10)
    if not closed:
        subprocess.run(["import", "-window", "root", os.path.join(folder, "failed.png")])
    check(closed, f"the window stayed after 5 分钟 was chosen (menu open: {menu_open(agent.pid)}, "
                  f"window shown: {is_viewable(windows[0])}, see {folder}/failed.png)")
    check(wait_for(lambda: len(snoozed_rows()) == 1, 10), "no row after 5 分钟 was chosen")
    after = now() + datetime.timedelta(seconds=offset)

    fields = snoozed_rows()[0].split("|")
    due = datetime.datetime.strptime(f"{fields[2]} {fields[3]}", "%Y-%m-%d %H:%M:%S")
    check(fields[:2] == ["提醒", "无"] and fields[4:] == [MUSIC, TEXT, "一次"], "the row: " + "|".join(fields))
    check(before.replace(microsecond=0) + datetime.timedelta(minutes=5) <= due <= after + datetime.timedelta(minutes=5),
          f"due at {due}, chosen between {before} and {after}")
    check(agent.poll() is None, "the agent ended")
finally:
    stop(agent)

# Started again with the clock moved on by five minutes: the row is the agent's to fire.
check(len(snoozed_rows()) == 1, "the row did not outlast the agent")
recording = os.path.join(folder, "monitor.raw")
recorder = start_raw_recorder(recording)
# Time enough for the agent to come up before the row's second: one that passed while it was
# not running is never fired late.
offset = int((due - datetime.timedelta(seconds=8) - now()).total_seconds())
agent = start_faked(folder, offset)
try:
    check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "the agent did not come up again")
    windows = reminder_windows(agent.pid)
    check(len(windows) == 1, "the snoozed reminder did not ring again: " + repr([net_wm_name(w) for w in windows]))
    check(wait_for(lambda: not snoozed_rows(), 10), "the snoozed row stayed after it rang")
    check(wait_for(lambda: heard(recording), 15), "the snoozed reminder was not heard")
    check(agent.poll() is None, "the agent ended")
finally:
    stop(agent)
    recorder.terminate()
    recorder.wait(5)

print("1 passed, 0 failed")
