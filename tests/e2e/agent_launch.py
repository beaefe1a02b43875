"""Due launch rows in the running agent: a script in a folder whose name a shell would take
apart runs, and nothing else does; a missing file is reported in a box captioned 悦时电脑闹钟,
and its one-off row goes only after the box was closed."""

import datetime
import os
import subprocess
import sys

from e2e_support import *

check("DISPLAY" in os.environ, "needs an X server (run under xvfb-run)")
folder = copy_dist(sys.argv[1])
odd = os.path.join(folder, "计划 'a' \"b\" $(touch canary1); touch canary2 `touch canary3`")
os.makedirs(odd)
marker = os.path.join(folder, "ran.txt")
script = os.path.join(odd, "启动 $(touch canary4).sh")
with open(script, "w") as out:
    out.write(f"#!/bin/sh\necho \"$0\" >> '{marker}'\n")
os.chmod(script, 0o755)
missing = os.path.join(folder, "不存在的程序")

env = xcb_env()
agent = start(folder, env=env)


def sql_text(text):
    return "'" + text.replace("'", "''") + "'"


def warning_windows():
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(agent.pid), "--name", "^悦时电脑闹钟"],
                          capture_output=True, text=True).stdout.split()


try:
    check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "the agent did not come up")
    due = (now() + datetime.timedelta(seconds=3)).replace(microsecond=0)
    for path, period in ((script, "一次"), (missing, "一次")):
        sql(folder, "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES "
                    f"('程序', '无', '{date_text(due)}', '{time_text(due)}', {sql_text(path)}, '无', '{period}');")
    send_notice("新建打开")

    check(wait_for(lambda: os.path.exists(marker), 10), "the script did not run")
    check(open(marker).read().strip() == script, "the script ran under another name")
    check(wait_for(lambda: warning_windows() != [], 5), "the missing file was not reported")
    # The box is modal: the missing file's row stays until it is closed.
    check(sql(folder, f"SELECT COUNT(*) FROM myproject WHERE 路径={sql_text(missing)}").strip() == "1",
          "the row went before its box was closed")
    subprocess.run(["xdotool", "windowfocus", "--sync", warning_windows()[0], "key", "Return"], check=True)
    check(wait_for(lambda: sql(folder, "SELECT COUNT(*) FROM myproject").strip() == "0", 5),
          "the one-off launch rows were not deleted")
    for where in (folder, odd, os.getcwd()):
        for i in range(1, 5):
            check(not os.path.exists(os.path.join(where, f"canary{i}")), "a shell took the path apart")
    check(agent.poll() is None, "the agent ended")
finally:
    stop(agent)
print("1 passed, 0 failed")
