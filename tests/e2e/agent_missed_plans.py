"""An agent ended at 7:00 (the session ending: SIGTERM) and started again two hours later (its
clock faked with libfaketime) shows "悦时电脑闹钟：错过的计划" listing the reminder, countdown,
launch and shutdown rows due in between, runs none of them, and deletes the one-off ones once
"知道了" closes it. Then the same across a suspend: the fake logind on a private system bus
announces the sleep, the clock moves on two hours, and the resume lists what fell due."""

import os
import subprocess
import sys

from e2e_support import *

check("DISPLAY" in os.environ, "needs an X server (run under xvfb-run)")
TITLE = "悦时电脑闹钟：错过的计划"


def insert(folder, kind, period, date, time_text_, path, content, weekday="无"):
    sql(folder, "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES "
                f"('{kind}', '{weekday}', '{date}', '{time_text_}', '{path}', '{content}', '{period}');")


def kinds_left(folder):
    """The rows left but the one due after the agent came back, which goes once it ran."""
    return sql(folder, "SELECT 类型 || '/' || 备注 FROM myproject WHERE 路径 NOT LIKE '%later.sh' ORDER BY ID").split()


def agent_env(address, clock_file):
    env = xcb_env()
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    env["QTWEBENGINE_CHROMIUM_FLAGS"] = "--disable-gpu"
    env["DBUS_SYSTEM_BUS_ADDRESS"] = address
    # The clock is read from a file the test rewrites, as a clock set by hand would be.
    return with_faked_clock(env, FAKETIME_TIMESTAMP_FILE=clock_file, FAKETIME_NO_CACHE="1")


def set_clock(clock_file, moment):
    with open(clock_file, "w") as out:
        out.write(f"@{moment}\n")


def listed_texts(list_node):
    """The texts of the list's cells, as a screen reader reads them."""
    texts = []

    def walk(node):
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            if child is None:
                continue
            name = child.get_name()
            if name:
                texts.append(name)
            walk(child)

    walk(list_node)
    return texts


def launch_script(folder, name):
    """A script that notes its name in launched.txt when the agent runs it."""
    script = os.path.join(folder, name + ".sh")
    with open(script, "w") as out:
        out.write(f"#!/bin/sh\necho {name} >> '{os.path.join(folder, 'launched.txt')}'\n")
    os.chmod(script, 0o755)
    return script


def launched(folder):
    path = os.path.join(folder, "launched.txt")
    return open(path).read().split() if os.path.exists(path) else []


def prepare(folder):
    insert(folder, "提醒", "一次", "2026-12-14", "8:00:00", "/music/a.mp3", "交周报")
    insert(folder, "倒计时", "无", "2026-12-14", "8:10:00", "/music/a.mp3", "面条好了")
    insert(folder, "提醒", "每天", "无", "8:20:00", "/music/a.mp3", "喝水")
    insert(folder, "程序", "一次", "2026-12-14", "8:30:00", launch_script(folder, "launch"), "无")
    insert(folder, "关机", "每天", "无", "8:45:00", "无", "30")
    # Due after the agent is back, it runs: once it has, whatever was run late would have been.
    insert(folder, "程序", "一次", "2026-12-14", "9:00:05", launch_script(folder, "later"), "无")


def check_listed_and_acknowledge(folder, agent, logind_log, ended_how):
    try:
        windows = shown_windows(agent.pid, "^" + TITLE + "$", timeout=30)
    except subprocess.TimeoutExpired:
        windows = []
    check(len(windows) == 1, f"{ended_how}: the window of missed plans did not show")
    list_node = atspi_find("MissedList")
    check(list_node is not None, f"{ended_how}: the list is not reachable through accessibility")
    texts = " ".join(listed_texts(list_node))
    for expected in ["交周报", "面条好了", "喝水", "launch.sh", "关闭计算机", "未执行", "12月14日 8:45"]:
        check(expected in texts, f"{ended_how}: '{expected}' is not listed: {texts}")
    # Nothing ran late, nothing rang, nobody was asked to shut down.
    check(wait_for(lambda: "later" in launched(folder), 30), f"{ended_how}: the row due after it came back did not run")
    check(launched(folder) == ["later"], f"{ended_how}: the missed launch row ran: {launched(folder)}")
    check(not power_off_calls(logind_log), f"{ended_how}: logind was asked to power off")
    shown = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(agent.pid), "--name", "."],
                           capture_output=True, text=True).stdout.split()
    titles = [net_wm_name(window) for window in shown]
    check(titles == [TITLE], f"{ended_how}: windows besides the list showed (a reminder, a question): {titles}")
    check(kinds_left(folder) == ["提醒/一次", "倒计时/无", "提醒/每天", "程序/一次", "关机/每天"],
          f"{ended_how}: rows went before the list was seen: {kinds_left(folder)}")

    ok = atspi_find("MissedOk")
    check(ok is not None and ok.get_name().startswith("知道了"), f"{ended_how}: no 知道了 button")
    atspi_press(ok)
    check(wait_for(lambda: kinds_left(folder) == ["提醒/每天", "关机/每天"], 10),
          f"{ended_how}: the one-off rows were not deleted once seen: {kinds_left(folder)}")
    check(agent.poll() is None, f"{ended_how}: the agent ended")


def restarted(dist, address, logind_log):
    folder = copy_dist(dist)
    prepare(folder)
    clock_file = os.path.join(folder, "clock.txt")
    set_clock(clock_file, "2026-12-14 07:00:00")
    env = agent_env(address, clock_file)
    agent = start(folder, env=env)
    try:
        check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "the agent did not come up")
        agent.terminate()  # the session ends
        agent.wait(10)
        check(agent.returncode == 0, f"SIGTERM did not end the agent as 退出 does: {agent.returncode}")
        state = open(os.path.join(folder, "yueshi_jk.state")).read()
        check("examined=2026-12-13T23:00" in state, f"the moment examined was not kept: {state}")

        set_clock(clock_file, "2026-12-14 09:00:00")
        agent = start(folder, env=env)
        check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "the agent did not come up again")
        check_listed_and_acknowledge(folder, agent, logind_log, "started two hours later")

        # Seen once: the next start lists nothing. It would have by the time a row due after
        # that start runs.
        stop(agent)
        insert(folder, "程序", "一次", "2026-12-14", "9:01:03", launch_script(folder, "third"), "无")
        set_clock(clock_file, "2026-12-14 09:01:00")
        agent = start(folder, env=env)
        check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "the agent did not come up a third time")
        check(wait_for(lambda: "third" in launched(folder), 30), "the row due after the third start did not run")
        check(not window_ids(TITLE), "what was seen once was listed again")
    finally:
        stop(agent)


def suspended(dist, address, logind_log):
    folder = copy_dist(dist)
    prepare(folder)
    clock_file = os.path.join(folder, "clock.txt")
    set_clock(clock_file, "2026-12-14 07:00:00")

    def logged(line):
        return open(logind_log).read().splitlines().count(line)

    locks, releases = logged("Inhibit sleep delay"), logged("Released sleep delay")
    agent = start(folder, env=agent_env(address, clock_file))
    try:
        check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "the agent did not come up")
        check(wait_for(lambda: logged("Inhibit sleep delay") > locks, 10), "the agent took no delay lock")
        announce = ["dbus-send", "--bus=" + address, "--print-reply", "--dest=org.freedesktop.login1",
                    "/org/freedesktop/login1", "org.yueshi.Test.AnnounceSleep"]
        subprocess.run(announce + ["boolean:true"], check=True, capture_output=True)
        check(wait_for(lambda: logged("Released sleep delay") > releases, 10),
              "the agent did not let the sleep go on")
        set_clock(clock_file, "2026-12-14 09:00:00")
        subprocess.run(announce + ["boolean:false"], check=True, capture_output=True)
        check_listed_and_acknowledge(folder, agent, logind_log, "resumed two hours later")
    finally:
        stop(agent)


folder = tempfile.mkdtemp(prefix="yueshi_bus_")
bus, address = start_system_bus(folder)
logind, logind_log = start_fake_logind(folder, address)
launcher = start_atspi()
try:
    restarted(sys.argv[1], address, logind_log)
    suspended(sys.argv[1], address, logind_log)
finally:
    for process in (launcher, logind, bus):
        process.terminate()
        process.wait(5)
print("2 passed, 0 failed")
