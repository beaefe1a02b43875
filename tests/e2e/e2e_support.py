"""Shared helpers of the end-to-end tests: each test runs the real programs from a copy of
the dist folder and watches them from outside (sqlite3, dbus-send, xdotool)."""

import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import time

AGENT_NAME = "org.yueshi.Agent"
CLOCK_OFF = "[config]\nclock=0\n"
NO_TRAY_MARK = "yueshi_jk.notray"
NO_HOT_KEYS_MARK = "yueshi_jk.nohotkeys"
SOURCE_DIR = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


SKIP = 77


def skip(reason):
    """Ends the test as skipped (CTest's SKIP_RETURN_CODE), as where a developer's machine lacks
    what it needs. Under CI (CI=true), which has everything tools/install-deps.sh installs and
    runs as root, the lack is a failure: a skip there would hide it."""
    if os.environ.get("CI") == "true":
        fail(reason + " (under CI, where nothing may be skipped)")
    print("SKIP: " + reason)
    sys.exit(SKIP)


# What the build puts in the dist folder for the programs to run. Nothing else is copied: a
# config.ini, data.tdb, state or mark left there by a program run by hand is someone's data.
DIST_PROGRAM_FILES = ("yueshi", "yueshi_jk", "yueshi_page", "yueshi_sound", "modules", "sound",
                      "帮助文档.txt", "节假日安排.txt")
SCHEMA_FILE = os.path.join(SOURCE_DIR, "plan_store", "schema.sql")


def copy_dist(dist, with_table=True, with_clock=False, lacks_told=True):
    """A copy of the program files of the dist folder, with the test's own data: an empty plan
    table made from the schema, as the build makes it. The desktop clock is off unless asked
    for: it would be one more window of the agent wherever a test looks for the agent's windows.
    The test's X server has no tray, a Wayland session perhaps no hot keys: the agent is told
    that it said so already, unless asked otherwise."""
    folder = tempfile.mkdtemp(prefix="yueshi_e2e_")
    for name in DIST_PROGRAM_FILES:
        source = os.path.join(dist, name)
        check(os.path.exists(source), f"the dist folder has no {name}: build it first")
        if os.path.isdir(source):
            shutil.copytree(source, os.path.join(folder, name))
        else:
            shutil.copy2(source, os.path.join(folder, name))
    if with_table:
        subprocess.run(["sqlite3", os.path.join(folder, "data.tdb"), f".read '{SCHEMA_FILE}'"], check=True)
    if not with_clock:
        with open(os.path.join(folder, "config.ini"), "w") as ini:
            ini.write(CLOCK_OFF)
    if lacks_told:
        for mark in (NO_TRAY_MARK, NO_HOT_KEYS_MARK):
            open(os.path.join(folder, mark), "w").close()
    return folder


def xcb_env():
    """The environment of a program shown on the test's X server."""
    env = os.environ.copy()
    env["QT_QPA_PLATFORM"] = "xcb"
    return env


FAKETIME_LIBRARY = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


def with_faked_clock(env, **clock):
    """env with the wall clock faked by libfaketime, as clock says (FAKETIME=..., or
    FAKETIME_TIMESTAMP_FILE=... with FAKETIME_NO_CACHE=...). The boot clock stays real, and so do
    files' times: faked, they would make the table's and the zone's watch see changes that were
    not made."""
    env = dict(env)
    env["LD_PRELOAD"] = FAKETIME_LIBRARY
    env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1"
    env["NO_FAKE_STAT"] = "1"
    env.update(clock)
    return env


def start(folder, program="yueshi_jk", env=None, log_name=None):
    log = open(os.path.join(folder, (log_name or program) + ".log"), "w")
    return subprocess.Popen([os.path.join(folder, program)], stdout=log, stderr=subprocess.STDOUT,
                            stdin=subprocess.DEVNULL, env=env or os.environ.copy())


def name_has_owner(name):
    out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                          "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                          "string:" + name], capture_output=True, text=True).stdout
    return "boolean true" in out


def wait_for(predicate, timeout, step=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def sql(folder, statement):
    # The agent writes too: wait for its lock like the programs do.
    return subprocess.run(["sqlite3", "-cmd", ".timeout 5000", os.path.join(folder, "data.tdb"), statement],
                          capture_output=True, text=True, check=True).stdout


def send_notice(name):
    subprocess.run(["dbus-send", "--session", "--type=signal", "/org/yueshi/Notices",
                    "org.yueshi.Notices.Notice", "string:" + name], check=True)


def date_text(moment):
    return f"{moment.year}-{moment.month}-{moment.day}"


def time_text(moment):
    return f"{moment.hour}:{moment.minute:02}:{moment.second:02}"


def now():
    return datetime.datetime.now()


CONFIG_NAME = "org.yueshi.Config"


def live_pids(folder, program):
    """Pids of the running (not zombie) processes started from folder/program."""
    path = os.path.join(folder, program)
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                state = stat.read().rsplit(")", 1)[1].split()[0]
            if state != "Z" and os.readlink(f"/proc/{entry}/exe") == path:
                pids.append(int(entry))
        except OSError:
            continue
    return pids


def stop_pids(pids):
    for pid in pids:
        try:
            os.kill(pid, 15)
        except ProcessLookupError:
            pass


def net_wm_name(window):
    """The title the window manager shows, as the window set it."""
    out = subprocess.run(["xprop", "-id", window, "-notype", "_NET_WM_NAME"], capture_output=True,
                         text=True).stdout.strip()
    prefix = "_NET_WM_NAME = \""
    return out[len(prefix):-1] if out.startswith(prefix) and out.endswith("\"") else out


def shown_windows(pid, title_pattern, timeout=20):
    """The visible windows of the process whose title matches, waiting until there is one.
    Raises subprocess.TimeoutExpired when none came. xdotool's own --sync can come back empty
    when another window goes while it searches (the page's, taken into the reminder window), so
    the search is repeated instead."""
    found = []

    def search():
        found[:] = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name",
                                   title_pattern], capture_output=True, text=True).stdout.split()
        return bool(found)

    if not wait_for(search, timeout, step=0.1):
        raise subprocess.TimeoutExpired("xdotool search", timeout)
    return found


def window_ids(name):
    out = subprocess.run(["xdotool", "search", "--name", "^" + name + "$"], capture_output=True, text=True).stdout
    return out.split()


def start_atspi():
    """The accessibility bus, as a desktop session has it; programs need QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1."""
    # A launcher of an earlier test still stopping would keep the name.
    wait_for(lambda: not name_has_owner("org.a11y.Bus"), 5)
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Ready once it owns its name: a program that asks earlier may wait on a launcher the bus
    # starts by itself, or on one a previous test left stopping.
    check(wait_for(lambda: name_has_owner("org.a11y.Bus"), 10), "the accessibility bus did not come up")
    return launcher


def atspi_find(description, app_name=None, timeout=10):
    """The first showing accessible whose description (our object name) matches, in any or one application."""
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    def search(node):
        try:
            if node.get_description() == description:
                states = node.get_state_set()
                if states.contains(Atspi.StateType.SHOWING):
                    return node
            for i in range(node.get_child_count()):
                found = search(node.get_child_at_index(i))
                if found:
                    return found
        except Exception:
            return None
        return None

    deadline = time.monotonic() + timeout
    while True:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is None or (app_name and app.get_name() != app_name):
                continue
            found = search(app)
            if found:
                return found
        if time.monotonic() > deadline:
            return None
        time.sleep(0.1)


def atspi_press(node):
    node.get_action_iface().do_action(0)


def check_deleted_not_before(folder, condition, due, what):
    """Waits until the rows matching condition are gone and checks that they did not go before
    the second due. How late they went is bench_firing_latency's figure."""
    def left():
        return sql(folder, f"SELECT COUNT(*) FROM myproject WHERE {condition}").strip() != "0"

    while left() and now() < due + datetime.timedelta(seconds=30):
        time.sleep(0.02)
    first_seen_gone = now()
    check(not left(), f"the agent did not delete {what}")
    check(first_seen_gone >= due, f"{what} was deleted before its second")


def log_starts(folder, program, log):
    """Puts a script in place of folder/program that adds a line "program pid time" to log at
    each start and then runs the real program, renamed program.real, in the same process.
    Returns the new name, for live_pids."""
    path = os.path.join(folder, program)
    real = path + ".real"
    os.rename(path, real)
    with open(path, "w") as out:
        out.write(f"#!/bin/sh\necho \"{program} $$ $(date +%s.%N)\" >> '{log}'\nexec '{real}' \"$@\"\n")
    os.chmod(path, 0o755)
    return program + ".real"


def logged_starts(log, program):
    """(pid, time) of each start of program that log_starts noted."""
    if not os.path.exists(log):
        return []
    starts = []
    for line in open(log):
        words = line.split()
        if len(words) == 3 and words[0] == program:
            starts.append((int(words[1]), float(words[2])))
    return starts


# The tests' buses start only the tests' own services, none the machine has installed.
SESSION_BUS_CONFIG = os.path.join(SOURCE_DIR, "tests", "support", "session-bus.conf")
SYSTEM_BUS_CONFIG = os.path.join(SOURCE_DIR, "tests", "support", "system-bus.conf")


def start_system_bus(folder):
    """A private system bus: the programs find it through DBUS_SYSTEM_BUS_ADDRESS, and the real
    logind and timedated are never reached. It starts no service by itself. Returns the daemon
    and its address."""
    socket = os.path.join(folder, "system_bus_socket")
    daemon = subprocess.Popen(["dbus-daemon", "--config-file=" + SYSTEM_BUS_CONFIG, "--address=unix:path=" + socket,
                               "--nofork", "--nopidfile"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    check(wait_for(lambda: os.path.exists(socket), 10), "the private system bus did not start")
    return daemon, "unix:path=" + socket


def start_fake_logind(folder, address, mode="accept"):
    """The fake logind on the private bus; returns it and the path of its call log."""
    log_path = os.path.join(folder, "logind.log")
    logind = subprocess.Popen(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "fake_logind.py"),
                               address, log_path, mode])
    check(wait_for(lambda: os.path.exists(log_path) and "ready" in open(log_path).read(), 10),
          "the fake logind did not come up")
    return logind, log_path


def power_off_calls(log_path):
    """(interactive, time) of each PowerOff call the fake logind received."""
    calls = []
    for line in open(log_path):
        words = line.split()
        if words and words[0] == "PowerOff":
            calls.append((words[1] == "True", float(words[2])))
    return calls


def start_sink_recorder(recording):
    """Records the null sink's monitor into a WAV file. Start it before anything plays: the
    null sink hands out sound in large blocks otherwise."""
    return subprocess.Popen(["parecord", "--device=ci_null.monitor", "--latency-msec=20",
                             "--file-format=wav", recording])


def start_recorded_agent(dist, prepare=None):
    """The agent of a fresh copy on the X server, with the null sink recorded from before its
    start; returns the copy's folder, the recording's path, the recorder and the agent.
    prepare(folder) runs on the copy before the agent starts."""
    check("DISPLAY" in os.environ, "needs an X server (run under xvfb-run)")
    folder = copy_dist(dist)
    if prepare:
        prepare(folder)
    recording = os.path.join(folder, "monitor.wav")
    recorder = start_sink_recorder(recording)
    env = xcb_env()
    env["QTWEBENGINE_CHROMIUM_FLAGS"] = "--disable-gpu"
    return folder, recording, recorder, start(folder, env=env)


def stop_sink_recorder(recorder):
    recorder.terminate()
    recorder.wait(5)


def sink_peak_db(recording):
    """The peak level of a recording of the null sink's monitor, in dB."""
    stats = subprocess.run(["sox", recording, "-n", "stats"], capture_output=True, text=True).stderr
    peak = [line for line in stats.splitlines() if line.startswith("Pk lev dB")]
    check(peak, "no level in the recording:\n" + stats)
    return float(peak[0].split()[3])
