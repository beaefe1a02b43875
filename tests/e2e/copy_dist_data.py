"""A test's copy of the dist folder holds the program files and the test's own data only: a
config.ini, plan table, state, marks or user holidays left in the dist folder by a program run
by hand there never reach a test."""

import os
import subprocess
import tempfile

from e2e_support import *

# A dist folder as the build makes it, programs and shipped files standing in.
SHIPPED = ["yueshi", "yueshi_jk", "yueshi_page", "yueshi_sound", "modules/yueshi_audio.so", "sound/爱的纪念.mp3",
           "帮助文档.txt", "节假日安排.txt"]
SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "plan_store", "schema.sql")
dist = tempfile.mkdtemp(prefix="yueshi_dist_")
for name in SHIPPED:
    os.makedirs(os.path.dirname(os.path.join(dist, name)), exist_ok=True)
    open(os.path.join(dist, name), "w").write("shipped\n")
# What a developer's own run leaves behind.
left = {"config.ini": "[config]\nclock=1\nStartWithSystem=1\n", "yueshi_jk.state": "examined=2030-01-01T00:00:00Z\n",
        "yueshi_jk.rang": "2030-01-01T08:00:00 1\n",
        "我的节假日安排.txt": "2026-10-08 休\n", NO_TRAY_MARK: "", NO_HOT_KEYS_MARK: "", "yueshi_jk.log": "",
        "data.tdb-journal": "journal"}
for name, text in left.items():
    open(os.path.join(dist, name), "w").write(text)
subprocess.run(["sqlite3", os.path.join(dist, "data.tdb"), f".read '{SCHEMA}'"], check=True)
subprocess.run(["sqlite3", os.path.join(dist, "data.tdb"), "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) "
                "VALUES ('提醒', '无', '无', '8:00:00', '/music/a.mp3', '开发者的提醒', '每天');"], check=True)

folder = copy_dist(dist)
for name in SHIPPED:
    check(open(os.path.join(folder, name)).read() == "shipped\n", f"{name} was not copied")
check(open(os.path.join(folder, "config.ini")).read() == CLOCK_OFF,
      "the test's config.ini is not the test's: " + open(os.path.join(folder, "config.ini")).read())
check(sql(folder, "SELECT COUNT(*) FROM myproject").strip() == "0", "the dist folder's plans reached the test")
for name in ("yueshi_jk.state", "yueshi_jk.rang", "我的节假日安排.txt", "yueshi_jk.log", "data.tdb-journal"):
    check(not os.path.exists(os.path.join(folder, name)), f"the dist folder's {name} reached the test")

told = copy_dist(dist, with_table=False, with_clock=True, lacks_told=False)
for name in ("data.tdb", "config.ini", NO_TRAY_MARK, NO_HOT_KEYS_MARK):
    check(not os.path.exists(os.path.join(told, name)), f"the dist folder's {name} reached a test that has none")
print("2 passed, 0 failed")
