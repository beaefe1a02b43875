"""When the next plan runs, seen from outside on Wednesday 2026-09-30 at 21:30 (a clock faked by
libfaketime) with a 工作日 reminder at 8:30: 国庆 takes the days up to 10-07, so the tray's tool
tip (read from the StatusNotifierItem on the bus) and the 闹钟 list's 下次执行 (read through AT-SPI)
both name 10月8日 周四 8:30."""

import os
import subprocess
import sys
import tempfile

from e2e_support import *

check("DISPLAY" in os.environ, "needs an X server (run under xvfb-run)")
HERE = os.path.dirname(os.path.abspath(__file__))
EXPECTED = "10月8日 周四 8:30"

folder = copy_dist(sys.argv[1])
with open(os.path.join(folder, "config.ini"), "a") as ini:
    ini.write("[Workday]\n星期一=1\n星期二=1\n星期三=1\n星期四=1\n星期五=1\n星期六=0\n星期日=0\n")
sql(folder, "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES "
            "('提醒', '无', '无', '8:30:00', '/music/不存在.mp3', '上班打卡', '工作日');")
env = xcb_env()
env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
env["QTWEBENGINE_CHROMIUM_FLAGS"] = "--disable-gpu"
env = with_faked_clock(env, FAKETIME="@2026-09-30 21:30:00")

watcher_log = tempfile.mktemp(prefix="yueshi_tray_")
watcher = subprocess.Popen([sys.executable, os.path.join(HERE, "fake_tray_watcher.py"),
                            os.environ["DBUS_SESSION_BUS_ADDRESS"], watcher_log, "accept"])
launcher = start_atspi()
agent = config = None
try:
    check(wait_for(lambda: os.path.exists(watcher_log) and "ready" in open(watcher_log).read(), 15),
          "the stand-in tray did not come up")
    agent = start(folder, env=env)
    check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "the agent did not come up")

    def items():
        return [line.split()[1:] for line in open(watcher_log).read().splitlines() if line.startswith("item ")]

    check(wait_for(lambda: items(), 15), "the agent's icon did not register with the tray")
    sender, path = items()[-1]

    def tool_tip():
        return subprocess.run(["gdbus", "call", "--session", "--dest", sender, "--object-path", path, "--method",
                               "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "ToolTip"],
                              capture_output=True, text=True).stdout

    check(wait_for(lambda: f"下一个计划：{EXPECTED} 上班打卡" in tool_tip(), 15),
          "the tool tip does not name the next plan: " + tool_tip())
    check("悦时电脑闹钟" in tool_tip(), "the tool tip has no title: " + tool_tip())

    config = start(folder, "yueshi", env=env)
    cell = None

    def find_cell():
        global cell
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
        lists = atspi_find("ListView", timeout=1)  # the 闹钟 list
        if lists is None:
            return False
        for column in range(Atspi.Table.get_n_columns(lists)):
            header = Atspi.Table.get_column_header(lists, column)
            if header is not None and header.get_name() == "下次执行":
                cell = Atspi.Table.get_accessible_at(lists, 0, column)
                return cell is not None
        return False

    # The list is on a page not shown: AT-SPI reports only what shows, so open the page.
    tab = atspi_find("TabSheet_naozhong_Tab", timeout=20)
    check(tab is not None, "no 闹钟 tab")
    atspi_press(tab)
    check(wait_for(find_cell, 20), "no 下次执行 cell in the 闹钟 list")
    check(cell.get_name() == EXPECTED, "the 闹钟 list says: " + cell.get_name())
finally:
    for program in (config, agent):
        if program:
            stop(program)
    stop_pids(live_pids(folder, "yueshi_jk"))
    stop(watcher)
    stop(launcher)
print("2 passed, 0 failed")
