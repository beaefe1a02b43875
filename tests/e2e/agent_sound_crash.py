"""A sound process that crashes while a reminder rings: the agent goes on, the ringing starts a
new sound process, and the music is heard again while the window is still up."""

import datetime
import os
import signal
import subprocess
import sys
import time

from e2e_support import *

SOUND = "yueshi_sound"
starts_log = None


def prepare(folder):
    global starts_log
    starts_log = os.path.join(folder, "starts.log")
    log_starts(folder, SOUND, starts_log)


folder, recording, recorder, agent = start_recorded_agent(sys.argv[1], prepare)
after = None
try:
    check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "the agent did not come up")
    due = (now() + datetime.timedelta(seconds=8)).replace(microsecond=0)
    sql(folder, "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES "
                f"('提醒', '无', '{date_text(due)}', '{time_text(due)}', '无', '声音进程崩溃', '一次');")
    send_notice("新建响铃")
    shown = shown_windows(agent.pid, "^悦时电脑闹钟提醒：")
    check(len(shown) == 1, "the reminder window did not show")
    starts = logged_starts(starts_log, SOUND)
    check(len(starts) == 1, f"{len(starts)} sound processes for one reminder")
    time.sleep(1)  # it rings a while

    os.kill(starts[0][0], signal.SIGKILL)
    after = os.path.join(folder, "after.wav")
    after_recorder = start_sink_recorder(after)
    check(wait_for(lambda: len(logged_starts(starts_log, SOUND)) == 2, 10),
          "no new sound process was started for the ringing reminder")
    time.sleep(3)  # the music plays on from the new process
    stop_sink_recorder(after_recorder)
    check(sink_peak_db(after) > -30, "the reminder was not heard again after the sound process crashed")
    check(agent.poll() is None, "the agent ended with its sound process")
    check(shown_windows(agent.pid, "^悦时电脑闹钟提醒：", timeout=5) == shown, "the reminder window went away")

    subprocess.run(["xdotool", "windowfocus", "--sync", shown[0]], check=True, timeout=10)
    subprocess.run(["xdotool", "key", "alt+c"], check=True, timeout=10)
    check(wait_for(lambda: not live_pids(folder, SOUND + ".real"), 25),
          "the new sound process still runs long after the window was closed")
finally:
    stop(agent)
    stop_sink_recorder(recorder)
print("1 passed, 0 failed")
