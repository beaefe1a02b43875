"""A one-off reminder written with sqlite3 and announced with dbus-send is fired and deleted
by the running agent in its second: its window shows and its music reaches the sound server."""

import datetime
import sys
import time

from e2e_support import *

folder, recording, recorder, agent = start_recorded_agent(sys.argv[1])
try:
    check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "the agent did not come up")
    due = (now() + datetime.timedelta(seconds=4)).replace(microsecond=0)
    later = due + datetime.timedelta(hours=1)
    sql(folder, "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES "
                f"('提醒', '无', '{date_text(due)}', '{time_text(due)}', '/music/不存在.mp3', '端到端测试', '一次');"
                # A recurring row stays after the one-off row fired.
                f"INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES "
                f"('提醒', '无', '无', '{time_text(later)}', '/music/a.mp3', '每天的', '每天');")
    send_notice("新建响铃")

    check_deleted_not_before(folder, "备注='一次'", due, "the one-off reminder row")
    check(sql(folder, "SELECT 内容, 备注 FROM myproject").strip() == "每天的|每天",
          "the recurring row should stay")

    check(len(shown_windows(agent.pid, "^悦时电脑闹钟提醒：")) == 1, "the reminder window did not show")
    time.sleep(3)  # the missing music falls back to the default music, which plays on
    check(agent.poll() is None, "the agent ended")
finally:
    stop(agent)
    stop_sink_recorder(recorder)

check(sink_peak_db(recording) > -30, "the recording is silent")
print("1 passed, 0 failed")
