#!/usr/bin/python3
"""The reminder window's costs, measured from outside on the real agent:
- from the start of the due second to the first audible sample at the sound server's monitor,
  and to the window on the X server, for a reminder saved well ahead, as plans are;
- CPU of the agent while the reminder rings and its spectrum moves (both checked: sound heard
  in every second of that window at the monitor, and the window's bars seen to move);
- how far ahead of the due second the sound process was started;
- resident memory before the first reminder and after the window was closed again, and that
  of the sound process, which runs only around sounds.
Fails (a FAILED line, exit status 1) when the agent did not start, nothing was heard, the
window was not found or did not close, the music or the bars stopped while the CPU was measured, the sound process ran while nothing was due or did not
end after the reminder: a figure is only printed for what happened.
Run under an X server, a session bus and a PulseAudio null sink named ci_null, for example:
  xvfb-run -a dbus-run-session -- tools/with-sound-server.sh bench/reminder_ring.py build/dist
"""

import array
import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

RATE = 44100
REMINDER_TITLE = "^悦时电脑闹钟提醒："


class Failed(Exception):
    pass


def memory_mb(pid):
    """VmRSS and RssAnon (the private part) in MB."""
    values = {}
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            name, _, rest = line.partition(":")
            if name in ("VmRSS", "RssAnon"):
                values[name] = int(rest.split()[0]) / 1024
    return values["VmRSS"], values["RssAnon"]


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def reminder_windows(pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid),
                            "--name", REMINDER_TITLE], capture_output=True, text=True).stdout.split()
    # xdotool's pattern matching lets other titles of the agent through (the desktop clock's).
    return [window for window in found
            if subprocess.run(["xdotool", "getwindowname", window], capture_output=True,
                              text=True).stdout.strip() == REMINDER_TITLE.lstrip("^")]


def sound_processes(pid):
    return subprocess.run(["pgrep", "-P", str(pid), "-x", "yueshi_sound"],
                          capture_output=True, text=True).stdout.split()


def started_at(pid):
    """The wall-clock time a process started, to the clock tick."""
    with open(f"/proc/{pid}/stat") as stat:
        ticks = int(stat.read().rsplit(")", 1)[1].split()[19])
    # Counted on the boot clock; /proc/stat's btime is in whole seconds only.
    since_start = time.clock_gettime(time.CLOCK_BOOTTIME) - ticks / os.sysconf("SC_CLK_TCK")
    return time.time() - since_start


def bars(window):
    """The pixels of the reminder window's spectrum box (PaintBox1, 169x107 at 24,100)."""
    return subprocess.run(["import", "-window", window, "-crop", "169x107+24+100", "rgb:-"],
                          capture_output=True, check=True).stdout


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


class Listener:
    """Listens to the monitor in 5 ms blocks and notes when the first loud sample arrived, and
    when each loud block did."""

    def __init__(self):
        self.armed = threading.Event()
        self.listening = threading.Event()
        self.heard = threading.Event()
        self.first_loud = None
        self.loud_blocks = []
        self.recorder = subprocess.Popen(["parec", "--device=ci_null.monitor", "--latency-msec=10",
                                          "--format=s16le", "--channels=1", f"--rate={RATE}"],
                                         stdout=subprocess.PIPE)
        threading.Thread(target=self._listen, daemon=True).start()

    def _listen(self):
        block = RATE // 200 * 2
        while True:
            data = self.recorder.stdout.read(block)
            if not data:
                return
            arrived = time.time()
            self.listening.set()
            samples = array.array("h", data)
            loud = [i for i, s in enumerate(samples) if abs(s) > 300]
            if loud and self.armed.is_set():
                self.loud_blocks.append(arrived)
                if not self.heard.is_set():
                    # The block arrived after its last sample was heard.
                    self.first_loud = arrived - (len(samples) - loud[0]) / RATE
                    self.heard.set()

    def silent_seconds(self, start, end):
        """The whole seconds from start to end in which no loud block arrived."""
        blocks = list(self.loud_blocks)
        return [second for second in range(int(end - start))
                if not any(start + second <= t < start + second + 1 for t in blocks)]

    def stop(self):
        self.recorder.terminate()
        self.recorder.wait(5)


def measure(folder):
    listener = Listener()
    agent = None
    try:
        if not listener.listening.wait(10):
            raise Failed("nothing arrives from ci_null.monitor: is the sound server running?")
        # Wake the null sink up, so that it no longer hands out sound in large blocks.
        subprocess.run("sox -n -t wav - synth 0.3 sine 440 vol 0.5 | paplay", shell=True, check=True)
        time.sleep(1)

        env = dict(os.environ, QT_QPA_PLATFORM="xcb")
        if os.geteuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"  # the web engine refuses root otherwise
        agent = subprocess.Popen([os.path.join(folder, "yueshi_jk")], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, env=env)
        time.sleep(3)
        if agent.poll() is not None:
            raise Failed(f"the agent ended at start with status {agent.returncode}")
        idle_rss, idle_anon = memory_mb(agent.pid)
        if sound_processes(agent.pid):
            raise Failed("the sound process runs while nothing is due")

        # Due later than the agent's head start for sounds, so the row is saved ahead as plans are.
        due = (datetime.datetime.now() + datetime.timedelta(seconds=10)).replace(microsecond=0)
        row = (f"'提醒', '无', '{due.year}-{due.month}-{due.day}', "
               f"'{due.hour}:{due.minute:02}:{due.second:02}', '无', '性能测试', '一次'")
        subprocess.run(["sqlite3", "-cmd", ".timeout 5000", os.path.join(folder, "data.tdb"),
                        f"INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES ({row})"],
                       check=True)
        subprocess.run(["dbus-send", "--session", "--type=signal", "/org/yueshi/Notices",
                        "org.yueshi.Notices.Notice", "string:新建响铃"], check=True)
        # The sound process is started ahead of the due second, for it to be ready.
        helper_start = None
        while time.time() < due.timestamp() - 1:
            helpers = sound_processes(agent.pid)
            if helpers and helper_start is None:
                helper_start = started_at(int(helpers[0]))
            time.sleep(0.05)
        if helper_start is None:
            raise Failed("no sound process was started ahead of the due second")
        ahead_s = due.timestamp() - helper_start
        listener.armed.set()
        # Asked as fast as the X server answers, from just before the due second.
        shown_at = None
        while time.time() < due.timestamp() + 5:
            if reminder_windows(agent.pid):
                shown_at = time.time()
                break
        if shown_at is None:
            raise Failed("the reminder window was not found on the X server")
        window_ms = (shown_at - due.timestamp()) * 1000
        if not listener.heard.wait(max(0.0, due.timestamp() - time.time()) + 5):
            raise Failed(f"no sound heard within 5 s of the due second {due:%H:%M:%S}")
        latency_ms = (listener.first_loud - due.timestamp()) * 1000
        helpers = sound_processes(agent.pid)
        if len(helpers) != 1:
            raise Failed(f"{len(helpers)} sound processes while ringing, expected one")
        helper_rss, _ = memory_mb(int(helpers[0]))

        # CPU while ringing, with the spectrum animating: the music must be heard throughout,
        # and the bars, looked at a few times from outside the agent, must move.
        window = reminder_windows(agent.pid)
        if not window:
            raise Failed("the reminder window went away before the CPU was measured")
        cpu_start = time.time()
        before = cpu_seconds(agent.pid)
        pictures = []
        for _ in range(5):
            time.sleep(4)
            pictures.append(bars(window[0]))
        ringing_cpu = (cpu_seconds(agent.pid) - before) / (time.time() - cpu_start) * 100
        silent = listener.silent_seconds(cpu_start, time.time())
        if silent:
            raise Failed(f"no music heard in seconds {silent} of the CPU window")
        if any(a == b for a, b in zip(pictures, pictures[1:])):
            raise Failed("the spectrum's bars stood still while the CPU was measured")

        window = reminder_windows(agent.pid)
        if not window:
            raise Failed("the reminder window went away while ringing")
        subprocess.run(["xdotool", "windowfocus", "--sync", window[0]])
        subprocess.run(["xdotool", "key", "alt+c"])
        if not wait_for(lambda: not reminder_windows(agent.pid), 5):
            raise Failed("the reminder window did not close on Alt+C")
        # The sound process lingers ten seconds after the last sound, then ends.
        if not wait_for(lambda: not sound_processes(agent.pid), 20):
            raise Failed("the sound process still runs 20 s after the reminder was closed")
        time.sleep(2)
        if agent.poll() is not None:
            raise Failed(f"the agent ended with status {agent.returncode}")
        closed_rss, closed_anon = memory_mb(agent.pid)
        return (latency_ms, window_ms, ringing_cpu, helper_rss, (idle_rss, idle_anon),
                (closed_rss, closed_anon), ahead_s)
    finally:
        listener.stop()
        if agent is not None and agent.poll() is None:
            agent.terminate()
            agent.wait(10)


def main():
    dist = sys.argv[1] if len(sys.argv) > 1 else "build/dist"
    folder = tempfile.mkdtemp(prefix="yueshi_bench_")
    try:
        shutil.copytree(dist, folder, dirs_exist_ok=True)
        # No tray here, perhaps no hot keys: no notice of either while measuring.
        for mark in ("yueshi_jk.notray", "yueshi_jk.nohotkeys"):
            open(os.path.join(folder, mark), "w").close()
        latency_ms, window_ms, ringing_cpu, helper_rss, idle, closed, ahead_s = measure(folder)
    except Failed as failure:
        print(f"FAILED: {failure}")
        return 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    growth = closed[0] - idle[0]
    print(f"due second to first audible sample: {latency_ms:.0f} ms; to the window: {window_ms:.0f} ms")
    print(f"CPU while ringing with the spectrum: {ringing_cpu:.2f} % of one core")
    print(f"resident memory (VmRSS): {idle[0]:.1f} MB idle, {closed[0]:.1f} MB after the reminder "
          f"was closed ({growth:+.1f} MB); private (RssAnon) {idle[1]:.1f} -> {closed[1]:.1f} MB")
    for figure, unit, goal, value in (
            ("reminder: due second to first audible sample", "ms", "<150", latency_ms),
            ("reminder: due second to the window on the X server", "ms", "<150", window_ms),
            ("reminder: sound process started ahead of the due second", "s", "-", ahead_s),
            ("the sound process's resident memory while ringing", "MB", "-", helper_rss),
            ("reminder: agent CPU while ringing with the spectrum", "%", "<3", ringing_cpu),
            ("reminder shown, rung and closed: growth of VmRSS over idle", "MB", "<10", growth),
            ("the same: growth of private memory (RssAnon)", "MB", "-", closed[1] - idle[1])):
        print(f"RESULT\t{figure}\t{unit}\t{goal}\t{value:.4f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
