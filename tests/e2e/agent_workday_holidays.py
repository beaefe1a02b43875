"""A 工作日 reminder at 8:00:05 with Saturday and Sunday unticked, the agent's clock (libfaketime)
started just before: on 2026-10-01, a Thursday of the 国庆 holidays, it stays silent; on
2026-10-10, the Saturday worked in exchange, its window shows. A daily launch row at 8:00:15
tells that the reminder's second has passed, with time for a window to show."""

import os
import subprocess
import sys

from e2e_support import *

check("DISPLAY" in os.environ, "needs an X server (run under xvfb-run)")


def run_day(day, expect_ring):
    folder = copy_dist(sys.argv[1])
    with open(os.path.join(folder, "config.ini"), "a") as ini:
        ini.write("[Workday]\n星期六=0\n星期日=0\n")
    marker = os.path.join(folder, "passed.txt")
    script = os.path.join(folder, "passed.sh")
    with open(script, "w") as out:
        out.write(f"#!/bin/sh\ntouch '{marker}'\n")
    os.chmod(script, 0o755)
    sql(folder, "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES "
                "('提醒', '无', '无', '8:00:05', '/music/不存在.mp3', '上班打卡', '工作日');"
                "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES "
                f"('程序', '无', '无', '8:00:15', '{script}', '无', '每天');")
    env = xcb_env()
    env["QTWEBENGINE_CHROMIUM_FLAGS"] = "--disable-gpu"
    env = with_faked_clock(env, FAKETIME=f"@{day} 07:59:58")
    agent = start(folder, env=env)
    try:
        check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "the agent did not come up")
        if expect_ring:
            try:
                reminders = shown_windows(agent.pid, "^悦时电脑闹钟提醒：", timeout=40)
            except subprocess.TimeoutExpired:
                reminders = []
        check(wait_for(lambda: os.path.exists(marker), 40), f"{day}: the daily launch row did not run")
        if not expect_ring:
            reminders = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(agent.pid),
                                        "--name", "^悦时电脑闹钟提醒："], capture_output=True, text=True).stdout.split()
        check(agent.poll() is None, "the agent ended")
        return reminders
    finally:
        stop(agent)


check(run_day("2026-10-01", False) == [], "the 工作日 reminder rang on 国庆 2026-10-01")
check(len(run_day("2026-10-10", True)) == 1, "the 工作日 reminder did not ring on the Saturday worked, 2026-10-10")
print("2 passed, 0 failed")
