"""What changes behind the agent's back is planned all the same: a row written with sqlite3 and
no notice fires in its second, and so does a daily row after the system's time zone changed
while the agent slept on a moment planned in the old zone."""

import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import time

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


def zone_changed_while_waiting(dist):
    # The zone is the system's (/etc/localtime, TZ unset), so the agent runs in a mount
    # namespace of its own where a file the test rewrites stands in for /etc/localtime.
    if os.geteuid() != 0 or subprocess.run(["unshare", "-m", "true"]).returncode != 0:
        print("SKIP: changing the system's time zone needs a mount namespace (root)")
        return False
    folder = copy_dist(dist)
    zone = os.path.join(folder, "localtime")
    shutil.copyfile("/usr/share/zoneinfo/UTC", zone)
    marker = os.path.join(folder, "launched.txt")
    script = launch_script(folder, marker)
    env = os.environ.copy()
    env.pop("TZ", None)
    log = open(os.path.join(folder, "yueshi_jk.log"), "w")
    agent = subprocess.Popen(["unshare", "-m", "--propagation", "private", "sh", "-c",
                              f"mount --bind '{zone}' /etc/localtime && exec '{folder}/yueshi_jk'"],
                             stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=env)
    try:
        check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "the agent did not come up")
        # Due in a few seconds of Shanghai's time, eight hours ahead of the agent's UTC: the agent
        # sleeps an hour, as far as it looks.
        shanghai = datetime.timezone(datetime.timedelta(hours=8))
        due = (datetime.datetime.now(shanghai) + datetime.timedelta(seconds=8)).replace(microsecond=0)
        insert_launch(folder, script, due, "每天")
        send_notice("新建打开")
        time.sleep(1)
        # As a package upgrade of the zone data would: the file is rewritten in place.
        with open("/usr/share/zoneinfo/Asia/Shanghai", "rb") as source, open(zone, "r+b") as target:
            data = source.read()
            target.write(data)
            target.truncate(len(data))
        check(wait_for(lambda: launched(marker), 20),
              "a daily row due after the time zone changed did not fire")
        check(launched(marker)[0] >= due.timestamp(), "the row fired before its second")
    finally:
        stop(agent)
    return True


row_without_notice(sys.argv[1])
zone_ran = zone_changed_while_waiting(sys.argv[1])
print(f"{1 + zone_ran} passed, 0 failed" + ("" if zone_ran else ", 1 skipped"))
