"""What changes behind the agent's back is planned all the same: a row written with sqlite3 and
no notice fires in its second. (A time zone changed behind its back: agent_zone_change.py.)"""

import datetime
import os
import sys
import tempfile

from e2e_support import *


def launch_script(folder, marker):
    script = os.path.join(folder, "launched.sh")
    with open(script, "w") as out:
        out.write(f"#!/bin/sh\ndate +%s.%N >> '{marker}'\n")
    os.chmod(script, 0o755)
    return script


def insert_launch(folder, script, moment, period):
    date = date_text(moment) if period == "一次" else "无"
    sql(folder, "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES "
                f"('程序', '无', '{date}', '{time_text(moment)}', '{script}', '', '{period}');")


def launched(marker):
    if not os.path.exists(marker):
        return []
    with open(marker) as lines:
        return [float(line) for line in lines if line.strip()]


def row_without_notice(dist):
    folder = copy_dist(dist)
    marker = os.path.join(folder, "launched.txt")
    script = launch_script(folder, marker)
    agent = start(folder)
    try:
        check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "the agent did not come up")
        due = (now() + datetime.timedelta(seconds=5)).replace(microsecond=0)
        insert_launch(folder, script, due, "一次")  # and no notice
        check(wait_for(lambda: launched(marker), 20), "a row written without a notice did not fire")
        check(launched(marker)[0] >= due.timestamp(), "the row fired before its second")
        check(wait_for(lambda: sql(folder, "SELECT count(*) FROM myproject").strip() == "0", 5),
              "the one-off row that fired was not deleted")
    finally:
        stop(agent)


row_without_notice(sys.argv[1])
print("1 passed, 0 failed")
