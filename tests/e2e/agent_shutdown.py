"""A due one-off shutdown row in the running agent: the chime, the question, and with the
question still open PowerOff(true) on logind once the delay has run out; the agent then ends.
When logind refuses, the agent says so and keeps running its plans."""

import datetime
import os
import subprocess
import sys

from e2e_support import *

check("DISPLAY" in os.environ, "needs an X server (run under xvfb-run)")
DELAY = 2


def question_open(agent):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(agent.pid), "--name", "^警告"],
                           capture_output=True, text=True).stdout
    return bool(found.split())


def run(mode):
    folder = copy_dist(sys.argv[1])
    bus, address = start_system_bus(folder)
    logind, log_path = start_fake_logind(folder, address, mode)
    recording = os.path.join(folder, "monitor.wav")
    recorder = start_sink_recorder(recording)
    env = xcb_env()
    env["DBUS_SYSTEM_BUS_ADDRESS"] = address
    agent = start(folder, env=env)
    try:
        check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "the agent did not come up")
        due = (now() + datetime.timedelta(seconds=3)).replace(microsecond=0)
        sql(folder, "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES "
                    f"('关机', '无', '{date_text(due)}', '{time_text(due)}', '无', '{DELAY}', '一次');")
        send_notice("新建关机")
        # The row is gone before the user is asked.
        check_deleted_not_before(folder, "类型='关机'", due, "the one-off shutdown row")
        check(wait_for(lambda: question_open(agent), 5), "the question did not show")
        check(wait_for(lambda: power_off_calls(log_path), DELAY + 5), "logind was not asked to power off")
        (interactive, called_at), = power_off_calls(log_path)
        check(interactive, "PowerOff should be interactive")
        # Not before the delay ran out; how late is the firing benchmarks' business.
        late = called_at - due.timestamp()
        check(late >= DELAY, f"PowerOff came {late:.2f} s after the due second, before the delay of {DELAY} s ran out")
        if mode == "accept":
            check(wait_for(lambda: agent.poll() is not None, 5), "the agent did not end after the power-off")
            check(agent.returncode == 0, f"the agent ended with {agent.returncode}")
        else:
            check(wait_for(lambda: subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--pid", str(agent.pid), "--name", "^错误"],
                capture_output=True, text=True).stdout.strip() != "", 5), "the refusal was not reported")
            # Its plans run on: a launch row due after the refusal runs, and the agent is still there.
            ran = os.path.join(folder, "ran")
            script = os.path.join(folder, "after_refusal.sh")
            with open(script, "w") as out:
                out.write(f"#!/bin/sh\ntouch '{ran}'\n")
            os.chmod(script, 0o755)
            soon = (now() + datetime.timedelta(seconds=2)).replace(microsecond=0)
            sql(folder, "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES "
                        f"('程序', '无', '{date_text(soon)}', '{time_text(soon)}', '{script}', '无', '一次');")
            send_notice("新建打开")
            check(wait_for(lambda: os.path.exists(ran), 10), "the agent ran no plan after the refusal")
            check(agent.poll() is None, "the agent ended although the power-off was refused")
            check(name_has_owner(AGENT_NAME), "the agent left the bus")
    finally:
        stop(agent)
        for process in (recorder, logind, bus):
            process.terminate()
            process.wait(5)
    check(sink_peak_db(recording) > -30, "the chime was not heard")


run("accept")
run("refuse")
print("2 passed, 0 failed")
