"""The first ring after the agent has idled: no sound process is started while nothing is due;
one is started after the reminder was saved and before it falls due, the reminder is heard, and
the sound process ends again after the window was closed. How far ahead it starts is measured
by bench/reminder_ring.py."""

import datetime
import os
import subprocess
import sys
import time

from e2e_support import *

SOUND = "yueshi_sound"
starts_log = None
sentinel = None


def prepare(folder):
    global starts_log, sentinel
    starts_log = os.path.join(folder, "starts.log")
    log_starts(folder, SOUND, starts_log)
    # A launch row's program, noting in the same log when the agent woke for that row.
    sentinel = os.path.join(folder, "sentinel.sh")
    with open(sentinel, "w") as out:
        out.write(f"#!/bin/sh\necho launch >> '{starts_log}'\n")
    os.chmod(sentinel, 0o755)


folder, recording, recorder, agent = start_recorded_agent(sys.argv[1], prepare)


def sound_processes():
    return live_pids(folder, SOUND + ".real")


def launched():
    return os.path.exists(starts_log) and "launch\n" in open(starts_log).read()


try:
    check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "the agent did not come up")
    # Idle, with a reminder far off: the agent sleeps on its alarm with no sound process. A
    # launch row due soon is woken for after both notices were handled: a sound process started
    # for the far reminder would have been noted before it.
    far = now() + datetime.timedelta(hours=2)
    soon = (now() + datetime.timedelta(seconds=3)).replace(microsecond=0)
    sql(folder, "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES "
                f"('提醒', '无', '无', '{time_text(far)}', '/music/a.mp3', '以后', '每天'), "
                f"('程序', '无', '{date_text(soon)}', '{time_text(soon)}', '{sentinel}', '无', '一次');")
    send_notice("新建响铃")
    send_notice("新建打开")
    check(wait_for(launched, 15), "the launch row did not run")
    check(not logged_starts(starts_log, SOUND) and not sound_processes(),
          "a sound process was started while nothing was due")

    saved = time.time()
    due = (now() + datetime.timedelta(seconds=12)).replace(microsecond=0)
    sql(folder, "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES "
                f"('提醒', '无', '{date_text(due)}', '{time_text(due)}', '无', '第一次响铃', '一次');")
    send_notice("新建响铃")
    check(wait_for(lambda: logged_starts(starts_log, SOUND), 20), "no sound process was started for the reminder")
    starts = logged_starts(starts_log, SOUND)
    check(len(starts) == 1, f"{len(starts)} sound processes were started for one reminder")
    check(saved < starts[0][1] < due.timestamp(), "the sound process was not started between the save and the due second")

    shown = shown_windows(agent.pid, "^悦时电脑闹钟提醒：")
    check(len(shown) == 1, "the reminder window did not show")
    time.sleep(2)  # the default music plays on
    subprocess.run(["xdotool", "windowfocus", "--sync", shown[0]], check=True, timeout=10)
    subprocess.run(["xdotool", "key", "alt+c"], check=True, timeout=10)
    check(wait_for(lambda: not sound_processes(), 25),
          "the sound process still runs long after the window was closed")
    check(len(logged_starts(starts_log, SOUND)) == 1, "more than one sound process was started for one ring")
    check(agent.poll() is None, "the agent ended")
finally:
    stop(agent)
    stop_sink_recorder(recorder)

check(sink_peak_db(recording) > -30, "the recording is silent")
print("1 passed, 0 failed")
