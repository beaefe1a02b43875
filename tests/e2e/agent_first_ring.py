"""The first ring after the agent has idled: no sound process runs while nothing is due; it is
started a few seconds before the reminder falls due, the reminder is heard, and the sound
process ends again some seconds after the window was closed."""

import datetime
import subprocess
import sys
import time

from e2e_support import *

folder, recording, recorder, agent = start_recorded_agent(sys.argv[1])


def sound_processes():
    return live_pids(folder, "yueshi_sound")


try:
    check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "the agent did not come up")
    # Idle, with a plan far off: the agent sleeps on its alarm with no sound process.
    far = now() + datetime.timedelta(hours=2)
    sql(folder, "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES "
                f"('提醒', '无', '无', '{time_text(far)}', '/music/a.mp3', '以后', '每天');")
    send_notice("新建响铃")
    time.sleep(3)
    check(not sound_processes(), "a sound process runs while nothing is due")

    due = (now() + datetime.timedelta(seconds=12)).replace(microsecond=0)
    sql(folder, "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES "
                f"('提醒', '无', '{date_text(due)}', '{time_text(due)}', '无', '第一次响铃', '一次');")
    send_notice("新建响铃")
    time.sleep(2)
    check(not sound_processes(), "the sound process was started long before the reminder")
    check(wait_for(lambda: len(sound_processes()) == 1,
                   due.timestamp() - time.time() - 0.5),
          "no sound process was ready before the reminder fell due")

    shown = shown_windows(agent.pid, "^悦时电脑闹钟提醒：")
    check(len(shown) == 1, "the reminder window did not show")
    time.sleep(2)  # the default music plays on
    subprocess.run(["xdotool", "windowfocus", "--sync", shown[0]], check=True, timeout=10)
    subprocess.run(["xdotool", "key", "alt+c"], check=True, timeout=10)
    check(wait_for(lambda: not sound_processes(), 25),
          "the sound process still runs long after the window was closed")
    check(agent.poll() is None, "the agent ended")
finally:
    stop(agent)
    stop_sink_recorder(recorder)

check(sink_peak_db(recording) > -30, "the recording is silent")
print("1 passed, 0 failed")
