"""A backup restored while the agent runs: the restored plans are the agent's at once. The backup
holds a launch due a few seconds later; the table it replaces holds one due a second before it,
which must not run. The tool restores through the code the window's 恢复… uses and sends 刷新."""

import datetime
import os
import subprocess
import sys
import tempfile

from e2e_support import *

dist, tool = sys.argv[1], sys.argv[2]


def launch_script(folder, marker):
    script = os.path.join(folder, os.path.basename(marker) + ".sh")
    with open(script, "w") as out:
        out.write(f"#!/bin/sh\ndate +%s.%N >> '{marker}'\n")
    os.chmod(script, 0o755)
    return script


def launch_row(script, moment):
    return ("INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES "
            f"('程序', '无', '{date_text(moment)}', '{time_text(moment)}', '{script}', '无', '一次');")


def launched(marker):
    if not os.path.exists(marker):
        return []
    with open(marker) as lines:
        return [float(line) for line in lines if line.strip()]


def run_tool(*args):
    result = subprocess.run([tool, *args], capture_output=True, text=True)
    return result.returncode, result.stdout.strip()


folder = copy_dist(dist)
elsewhere = tempfile.mkdtemp(prefix="yueshi_e2e_backup_")
restored_marker = os.path.join(folder, "restored.txt")
replaced_marker = os.path.join(folder, "replaced.txt")
restored_script = launch_script(folder, restored_marker)
replaced_script = launch_script(folder, replaced_marker)

agent = start(folder)
try:
    check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "the agent did not come up")
    due = (now() + datetime.timedelta(seconds=8)).replace(microsecond=0)
    sql(folder, launch_row(replaced_script, due - datetime.timedelta(seconds=1)))
    send_notice("新建打开")

    # The backup: another data folder's table, copied by the tool as 备份… copies.
    other = os.path.join(elsewhere, "data.tdb")
    subprocess.run(["sqlite3", other, f".read '{SCHEMA_FILE}'"], check=True)
    subprocess.run(["sqlite3", other, launch_row(restored_script, due)], check=True)
    backup = os.path.join(elsewhere, "悦时计划备份.tdb")
    code, message = run_tool("backup", other, backup)
    check(code == 0, "the backup failed: " + message)

    code, message = run_tool("restore", backup, os.path.join(folder, "data.tdb"))
    check(code == 0, "the restore failed: " + message)
    check(message.startswith("已恢复 1 个计划"), "the restore said: " + message)
    check(now() < due - datetime.timedelta(seconds=1), "the restore took too long for the case to hold")
    check(sql(folder, "SELECT 路径 FROM myproject").strip() == restored_script, "data.tdb holds other rows")
    bak = os.path.join(folder, "data.tdb.bak")
    check(subprocess.run(["sqlite3", bak, "SELECT 路径 FROM myproject"], capture_output=True, text=True,
                         check=True).stdout.strip() == replaced_script, "data.tdb.bak does not hold the old row")

    check(wait_for(lambda: launched(restored_marker), 20), "the restored plan did not run")
    check(launched(restored_marker)[0] >= due.timestamp(), "the restored plan ran before its second")
    check(not launched(replaced_marker), "the replaced plan ran")
    check(wait_for(lambda: sql(folder, "SELECT count(*) FROM myproject").strip() == "0", 5),
          "the restored one-off row was not deleted once it ran")
    check(agent.poll() is None, "the agent ended")
finally:
    stop(agent)
print("1 passed, 0 failed")
