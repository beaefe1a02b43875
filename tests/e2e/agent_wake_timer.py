"""The running agent holds a CLOCK_REALTIME_ALARM timer set at the second of the next reminder
while WakeFromSleep=1, as the kernel shows it in /proc/PID/fdinfo; none with the setting off,
and none for a shutdown row: the reminder after it is set. Needs the right to arm one
(CAP_WAKE_ALARM: root, as in CI, or a session of systemd 254 and later).
Then woken for a reminder (the fake logind on a private system bus announces the sleep and the
resume, the clock faked past the reminder's second): it rings, and the agent holds logind's idle
lock while its window is open, and lets it go once 关闭闹铃 closed it."""

import ctypes
import datetime
import os
import re
import subprocess
import sys
import tempfile

from e2e_support import *

CLOCK_REALTIME_ALARM = 8
TFD_CLOEXEC = 0o2000000


def may_arm_wake_timer():
    libc = ctypes.CDLL(None, use_errno=True)
    fd = libc.timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC)
    if fd < 0:
        return False
    os.close(fd)
    return True


def wake_timers(pid):
    """Seconds left on each wake timer the process holds."""
    left = []
    folder = f"/proc/{pid}/fdinfo"
    for fd in os.listdir(folder):
        try:
            with open(os.path.join(folder, fd)) as info:
                text = info.read()
        except OSError:
            continue  # closed meanwhile
        if re.search(r"^clockid:\s*8$", text, re.M):
            value = re.search(r"^it_value:\s*\((\d+),\s*(\d+)\)", text, re.M)
            left.append(int(value.group(1)) + int(value.group(2)) / 1e9)
    return left


def write_settings(folder, wake):
    with open(os.path.join(folder, "config.ini"), "w") as ini:
        ini.write(CLOCK_OFF + f"WakeFromSleep={wake}\n")


def timer_checks(dist):
    folder = copy_dist(dist)
    write_settings(folder, 1)
    due = (now() + datetime.timedelta(minutes=2)).replace(microsecond=0)
    sql(folder, "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES "
                f"('提醒', '无', '{date_text(due)}', '{time_text(due)}', '/music/a.mp3', '唤醒测试', '一次');")
    agent = start(folder)
    try:
        check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "the agent did not come up")
        check(wait_for(lambda: len(wake_timers(agent.pid)) == 1, 10), "no wake timer was set")
        expected = due.timestamp() - now().timestamp()
        left = wake_timers(agent.pid)[0]
        check(abs(left - expected) < 2, f"the wake timer fires in {left:.1f} s, not at the reminder's second ({expected:.1f} s)")

        write_settings(folder, 0)
        send_notice("重新设置")
        check(wait_for(lambda: not wake_timers(agent.pid), 10), "the wake timer stayed with the setting off")

        # A shutdown row first, a reminder a minute later: the reminder's second is set.
        later = due + datetime.timedelta(minutes=1)
        sql(folder, "DELETE FROM myproject;"
                    "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES "
                    f"('关机', '无', '{date_text(due)}', '{time_text(due)}', '', '30', '一次');"
                    "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES "
                    f"('提醒', '无', '{date_text(later)}', '{time_text(later)}', '/music/a.mp3', '唤醒测试', '一次');")
        write_settings(folder, 1)
        send_notice("重新设置")
        check(wait_for(lambda: len(wake_timers(agent.pid)) == 1, 10), "no wake timer was set again")
        expected = later.timestamp() - now().timestamp()
        left = wake_timers(agent.pid)[0]
        check(abs(left - expected) < 2, f"the wake timer fires in {left:.1f} s, not at the reminder after the shutdown ({expected:.1f} s)")
    finally:
        stop(agent)


def woken_for_a_reminder(dist, address, logind_log):
    folder = copy_dist(dist)
    write_settings(folder, 1)
    sql(folder, "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES "
                "('提醒', '无', '2026-12-14', '7:00:00', '/music/a.mp3', '起床了', '一次');")
    clock_file = os.path.join(folder, "clock.txt")

    def set_clock(moment):
        with open(clock_file, "w") as out:
            out.write(f"@{moment}\n")

    def logged(line):
        return open(logind_log).read().splitlines().count(line)

    set_clock("2026-12-14 06:59:30")
    env = xcb_env()
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    env["QTWEBENGINE_CHROMIUM_FLAGS"] = "--disable-gpu"
    env["DBUS_SYSTEM_BUS_ADDRESS"] = address
    env = with_faked_clock(env, FAKETIME_TIMESTAMP_FILE=clock_file, FAKETIME_NO_CACHE="1")
    locks = logged("Inhibit sleep delay")
    agent = start(folder, env=env)
    try:
        check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "the agent did not come up")
        check(wait_for(lambda: logged("Inhibit sleep delay") > locks, 10), "the agent took no delay lock")
        check(wait_for(lambda: len(wake_timers(agent.pid)) == 1, 10), "no wake timer was set for 7:00")
        announce = ["dbus-send", "--bus=" + address, "--print-reply", "--dest=org.freedesktop.login1",
                    "/org/freedesktop/login1", "org.yueshi.Test.AnnounceSleep"]
        subprocess.run(announce + ["boolean:true"], check=True, capture_output=True)
        # Woken by the timer: back a few seconds after it.
        set_clock("2026-12-14 07:00:04")
        subprocess.run(announce + ["boolean:false"], check=True, capture_output=True)
        check(len(shown_windows(agent.pid, "^悦时电脑闹钟提醒：")) == 1, "the reminder did not ring")
        check(wait_for(lambda: logged("Inhibit idle block") == 1, 10), "no idle lock while the reminder rings")
        check(logged("Released idle block") == 0, "the idle lock went while the reminder rang")
        close = atspi_find("bsSkinButton2")
        check(close is not None and close.get_name().startswith("关闭闹铃"), "no 关闭闹铃 button")
        atspi_press(close)
        check(wait_for(lambda: logged("Released idle block") == 1, 10), "the idle lock stayed after the window closed")
        check(agent.poll() is None, "the agent ended")
    finally:
        stop(agent)


if not may_arm_wake_timer():
    skip("this process may not arm a CLOCK_REALTIME_ALARM timer (no CAP_WAKE_ALARM)")
check("DISPLAY" in os.environ, "needs an X server (run under xvfb-run)")

timer_checks(sys.argv[1])
bus_folder = tempfile.mkdtemp(prefix="yueshi_bus_")
bus, address = start_system_bus(bus_folder)
logind, logind_log = start_fake_logind(bus_folder, address)
launcher = start_atspi()
try:
    woken_for_a_reminder(sys.argv[1], address, logind_log)
finally:
    for process in (launcher, logind, bus):
        process.terminate()
        process.wait(5)
print("2 passed, 0 failed")
