"""A daily row fires in its second after the system's time zone changed while the agent slept on
a moment planned in the old zone. The zone is the system's (/etc/localtime, TZ unset), so the
agent runs in a mount namespace of its own where a file the test rewrites stands in for
/etc/localtime: that needs root, which CI has. Skipped (77) elsewhere, failed under CI."""

import datetime
import os
import shutil
import subprocess
import sys

from e2e_support import *


def launch_script(folder, marker):
    script = os.path.join(folder, marker + ".sh")
    with open(script, "w") as out:
        out.write(f"#!/bin/sh\ndate +%s.%N >> '{os.path.join(folder, marker)}'\n")
    os.chmod(script, 0o755)
    return script


def launched(folder, marker):
    path = os.path.join(folder, marker)
    if not os.path.exists(path):
        return []
    with open(path) as lines:
        return [float(line) for line in lines if line.strip()]


def insert_launch(folder, script, moment, period):
    date = date_text(moment) if period == "一次" else "无"
    sql(folder, "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES "
                f"('程序', '无', '{date}', '{time_text(moment)}', '{script}', '', '{period}');")


if os.geteuid() != 0:
    skip("changing the system's time zone needs a mount namespace (root)")
if subprocess.run(["unshare", "-m", "true"]).returncode != 0:
    skip("no mount namespace could be made")

folder = copy_dist(sys.argv[1])
zone = os.path.join(folder, "localtime")
shutil.copyfile("/usr/share/zoneinfo/UTC", zone)
env = os.environ.copy()
env.pop("TZ", None)
log = open(os.path.join(folder, "yueshi_jk.log"), "w")
agent = subprocess.Popen(["unshare", "-m", "--propagation", "private", "sh", "-c",
                          f"mount --bind '{zone}' /etc/localtime && exec '{folder}/yueshi_jk'"],
                         stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=env)
try:
    check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "the agent did not come up")
    # Due in a few seconds of Shanghai's time, eight hours ahead of the agent's UTC: the agent
    # sleeps an hour, as far as it looks. With it a one-off row due sooner in UTC: once that has
    # run, the agent has read the daily row and sleeps on its moment in the old zone.
    shanghai = datetime.timezone(datetime.timedelta(hours=8))
    due = (datetime.datetime.now(shanghai) + datetime.timedelta(seconds=10)).replace(microsecond=0)
    sooner = (datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(seconds=2)).replace(microsecond=0)
    insert_launch(folder, launch_script(folder, "daily"), due, "每天")
    insert_launch(folder, launch_script(folder, "sooner"), sooner, "一次")
    send_notice("新建打开")
    check(wait_for(lambda: launched(folder, "sooner"), 20), "the one-off row due sooner did not fire")
    check(not launched(folder, "daily"), "the daily row fired in the old zone's second")
    # As a package upgrade of the zone data would: the file is rewritten in place.
    with open("/usr/share/zoneinfo/Asia/Shanghai", "rb") as source, open(zone, "r+b") as target:
        data = source.read()
        target.write(data)
        target.truncate(len(data))
    check(wait_for(lambda: launched(folder, "daily"), 20), "a daily row due after the time zone changed did not fire")
    check(launched(folder, "daily")[0] >= due.timestamp(), "the row fired before its second")
finally:
    stop(agent)
print("1 passed, 0 failed")
