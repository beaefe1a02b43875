"""The running agent holds a CLOCK_REALTIME_ALARM timer set at the second of the next reminder
while WakeFromSleep=1, as the kernel shows it in /proc/PID/fdinfo; none with the setting off,
and none for a shutdown row: the reminder after it is set. Needs the right to arm one (CAP_WAKE_ALARM: root, as in CI, or a
session of systemd 254 and later)."""

import ctypes
import datetime
import os
import re
import sys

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


if not may_arm_wake_timer():
    skip("this process may not arm a CLOCK_REALTIME_ALARM timer (no CAP_WAKE_ALARM)")

folder = copy_dist(sys.argv[1])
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
print("1 passed, 0 failed")
