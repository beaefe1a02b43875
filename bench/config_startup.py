"""Start-up of yueshi with 1,000 plans: from process start to the main window mapped on the
X server, measured from outside. Fails when the window does not show within 10 s, or when a last,
unmeasured start (read through the accessibility bus, as screen readers do) does not list the
1,000 plans.
Run under Xvfb and a session bus:
    xvfb-run -a dbus-run-session -- /usr/bin/python3 bench/config_startup.py build/dist"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 9
GIVE_UP_S = 10
dist = sys.argv[1]
folder = tempfile.mkdtemp(prefix="yueshi_bench_")
for name in ("yueshi", "yueshi_jk", "data.tdb"):
    shutil.copy2(os.path.join(dist, name), folder)
kinds = ["('提醒', '无', '无', '7:00:00', '/m/a.mp3', '起床', '每天')",
         "('关机', '无', '无', '23:00:00', '无', '30', '每天')",
         "('程序', '无', '无', '9:00:00', '/bin/true', '无', '每天')",
         "('倒计时', '无', '2099-1-1', '9:00:00', '/m/c.wma', '收菜', '无')"]
PLANS_PER_KIND = 250
values = ",".join(kinds[i % 4] for i in range(len(kinds) * PLANS_PER_KIND))
subprocess.run(["sqlite3", os.path.join(folder, "data.tdb"),
                f"INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES {values};"], check=True)

LISTS = ("ListView", "ListView_GuanJi", "ListView_DaKai", "ListView_Dao")


def wait_until_owned(name):
    deadline = time.monotonic() + GIVE_UP_S
    while time.monotonic() < deadline:
        reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name],
                               capture_output=True, text=True).stdout
        if "boolean true" in reply:
            return True
        time.sleep(0.05)
    return False


def listed_rows(folder, env):
    """The rows of the four plan lists of one more start, read through AT-SPI: accessibility
    is kept out of the measured starts, which it would slow down."""
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    program = None
    try:
        if not wait_until_owned("org.a11y.Bus"):
            return 0
        program = subprocess.Popen([os.path.join(folder, "yueshi")], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL,
                                   env=dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"))

        def lists(node, found):
            try:
                if node.get_description() in LISTS:
                    found[node.get_description()] = node
                    return
                for i in range(node.get_child_count()):
                    lists(node.get_child_at_index(i), found)
            except Exception:
                pass

        deadline = time.monotonic() + GIVE_UP_S
        while time.monotonic() < deadline:
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                if app is None or app.get_name() != "yueshi":
                    continue
                found = {}
                lists(app, found)
                if len(found) == len(LISTS):
                    return sum(Atspi.Table.get_n_rows(node) for node in found.values())
            time.sleep(0.1)
        return 0
    finally:
        if program:
            program.terminate()
            program.wait()
        launcher.terminate()
        launcher.wait()


env = dict(os.environ, QT_QPA_PLATFORM="xcb")
# The agent is left running, as on a desktop: each start then only launches a second agent that ends.
agent = subprocess.Popen([os.path.join(folder, "yueshi_jk")], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
time.sleep(1)
samples = []
try:
    for run in range(RUNS + 1):
        start = time.monotonic()
        program = subprocess.Popen([os.path.join(folder, "yueshi")], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # xdotool's own --sync looks only every half second; ask every 5 ms instead.
        while subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^悦时电脑闹钟 6.4.1$"],
                             stdout=subprocess.DEVNULL).returncode != 0:
            if time.monotonic() - start > GIVE_UP_S or program.poll() is not None:
                program.kill()
                program.wait()
                print(f"FAILED: run {run + 1}: the main window did not show "
                      f"(yueshi {'ended' if program.returncode else 'still starting'} "
                      f"after {time.monotonic() - start:.1f} s)")
                sys.exit(1)
            time.sleep(0.005)
        elapsed = (time.monotonic() - start) * 1000
        if run:  # the first run warms the file cache
            samples.append(elapsed)
        program.terminate()
        program.wait()
    listed = listed_rows(folder, env)
    print(f"the lists of a last start show {listed} plans")
    if listed != len(kinds) * PLANS_PER_KIND:
        print(f"FAILED: the lists of a start show {listed} plans, not {len(kinds) * PLANS_PER_KIND}")
        sys.exit(1)
finally:
    agent.terminate()
    agent.wait()
    shutil.rmtree(folder, ignore_errors=True)
print(f"yueshi start-up with 1000 plans, window shown: median {statistics.median(samples):.0f} ms "
      f"(min {min(samples):.0f}, max {max(samples):.0f}, {RUNS} runs)")
for sample in samples:
    print(f"RESULT\tyueshi start-up, 1,000 plans: process start to window shown\tms\t<300\t{sample:.4f}")
