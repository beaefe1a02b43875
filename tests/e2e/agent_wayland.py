"""The programs in a Wayland session of a real compositor (weston, headless). With XWayland
they take the X server themselves: a due reminder's window shows there with its page embedded.
Without an X server they run on Wayland: the reminder rings in a window whose page box says why
it is empty, no page process starts, the clock shows, the agent says once that its icon cannot
show and its hot keys cannot work, nothing crashes; where the desktop's portal or KDE's
kglobalaccel offers global shortcuts, the hot keys come from it. Skipped (77) where weston cannot
start, failed under CI."""

import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile

from e2e_support import *


def start_weston(folder):
    """A headless weston with XWayland; returns it, its Wayland socket's path and its X display,
    or None where it does not come up."""
    if not shutil.which("weston") or not shutil.which("Xwayland"):
        return None
    runtime = os.path.join(folder, "runtime")
    os.mkdir(runtime, 0o700)
    log = os.path.join(folder, "weston.log")
    env = os.environ.copy()
    env["XDG_RUNTIME_DIR"] = runtime
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    weston = subprocess.Popen(["weston", "--backend=headless-backend.so", "--xwayland",
                               "--socket=wayland-e2e", "--log=" + log, "--idle-time=0"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)

    def x_display():
        if not os.path.exists(log):
            return None
        found = re.search(r"xserver listening on display (:\d+)", open(log).read())
        return found.group(1) if found else None

    socket = os.path.join(runtime, "wayland-e2e")
    if not wait_for(lambda: weston.poll() is not None or (os.path.exists(socket) and x_display()), 15) \
            or weston.poll() is not None:
        stop(weston)
        return None
    return weston, socket, x_display()


def session_env(socket, display):
    """A Wayland session as a desktop gives it: no platform chosen by the user."""
    env = os.environ.copy()
    env.pop("QT_QPA_PLATFORM", None)
    env["WAYLAND_DISPLAY"] = socket  # a path: the compositor's runtime folder is its own
    env["XDG_SESSION_TYPE"] = "wayland"
    env["QTWEBENGINE_CHROMIUM_FLAGS"] = "--disable-gpu"
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    if display:
        env["DISPLAY"] = display
    else:
        env.pop("DISPLAY", None)
    return env


def loaded_platform_plugin(pid):
    maps = open(f"/proc/{pid}/maps").read()
    return sorted(set(re.findall(r"platforms/(libq[\w-]+)\.so", maps)))


def ring_one_off(folder):
    """A one-off reminder due in a few seconds, announced; waits until the agent fired it."""
    due = (now() + datetime.timedelta(seconds=3)).replace(microsecond=0)
    sql(folder, "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES "
                f"('提醒', '无', '{date_text(due)}', '{time_text(due)}', '/music/不存在.mp3', 'Wayland', '一次');")
    send_notice("新建响铃")
    check_deleted_not_before(folder, "备注='一次'", due, "the one-off reminder row")


def x_run(display, *command):
    env = os.environ.copy()
    env["DISPLAY"] = display
    return subprocess.run(list(command), capture_output=True, text=True, env=env, timeout=30).stdout


def config_program_comes_up(folder, env, plugin):
    """The configuration program of the same folder, with the agent running: on the plugin."""
    config = start(folder, program="yueshi", env=env)
    try:
        check(wait_for(lambda: name_has_owner(CONFIG_NAME), 20), "the configuration program did not come up")
        check(loaded_platform_plugin(config.pid) == [plugin],
              f"the configuration program should run on {plugin}: {loaded_platform_plugin(config.pid)}")
        check(config.poll() is None, "the configuration program ended")
    finally:
        stop(config)


def stop_agents(folder, agent):
    """Ends the agent and the one its configuration program started: this one may have come up
    just as the first ended, and would stand in for the next part's agent."""
    stop(agent)
    stop_pids(live_pids(folder, "yueshi_jk"))
    check(wait_for(lambda: not name_has_owner(AGENT_NAME), 10), "an agent of this part stayed")


def agent_comes_up(agent, plugin, where):
    """The agent owns its name, running on the plugin."""
    check(wait_for(lambda: name_has_owner(AGENT_NAME), 20), f"the agent did not come up {where}")
    check(loaded_platform_plugin(agent.pid) == [plugin],
          f"the agent should run {where}: {loaded_platform_plugin(agent.pid)}")


def with_xwayland(dist, socket, display):
    folder = copy_dist(dist)
    agent = start(folder, env=session_env(socket, display))
    try:
        agent_comes_up(agent, "libqxcb", "on XWayland")
        ring_one_off(folder)
        shown = x_run(display, "xdotool", "search", "--sync", "--onlyvisible", "--pid", str(agent.pid),
                      "--name", "^悦时电脑闹钟提醒：").split()
        check(len(shown) == 1, "the reminder window did not show on the X display")

        # The page's window taken into the reminder window.
        check(wait_for(lambda: live_pids(folder, "yueshi_page"), 10), "the page did not start")
        page = live_pids(folder, "yueshi_page")[0]

        def embedded():
            page_windows = x_run(display, "xdotool", "search", "--pid", str(page), ".*").split()
            tree = x_run(display, "xwininfo", "-tree", "-id", shown[0])
            return any(re.search(r"\b" + hex(int(window)) + r"\b", tree) for window in page_windows)

        check(wait_for(embedded, 20, 0.2), "the page was not embedded in the reminder window")
        config_program_comes_up(folder, session_env(socket, display), "libqxcb")
        check(agent.poll() is None, "the agent ended")
        # The choice is the agent's own: what it starts chooses for itself.
        environ = open(f"/proc/{agent.pid}/environ", "rb").read().split(b"\0")
        check(b"QT_QPA_PLATFORM=xcb" not in environ, "the agent left QT_QPA_PLATFORM set for its children")
    finally:
        stop_agents(folder, agent)
        stop_pids(live_pids(folder, "yueshi_page"))


def atspi_shown(matches, timeout):
    """Whether a showing accessible whose name matches comes up in time."""
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    def search(node):
        try:
            if matches(node.get_name() or "") and node.get_state_set().contains(Atspi.StateType.SHOWING):
                return True
            return any(search(node.get_child_at_index(i)) for i in range(node.get_child_count()))
        except Exception:
            return False

    def shown():
        desktop = Atspi.get_desktop(0)
        return any(search(desktop.get_child_at_index(i)) for i in range(desktop.get_child_count()))

    return wait_for(shown, timeout, 0.5)


def agent_dbus(method):
    return subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=" + AGENT_NAME, "/org/yueshi/Agent",
                           "org.yueshi.Agent." + method], capture_output=True, text=True)


# What each stand-in service logs when asked for Ctrl+F3 (Qt::CTRL | Qt::Key_F3 for KDE's), and
# where a test tells it to report a press.
SHORTCUT_SERVICES = {
    "portal": ("BindShortcuts hide-or-call-up=CTRL+F3 speak-time=CTRL+F5",
               "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop"),
    "kglobalaccel": (f"setShortcut hide-or-call-up {0x04000000 | 0x01000032}",
                     "org.kde.kglobalaccel", "/kglobalaccel"),
}


def without_x_with_shortcut_service(dist, socket, kind):
    """A desktop that offers global shortcuts (a stand-in on the test's bus): the agent on
    Wayland asks it for the keys of the settings page, counts them as registered, and a press
    the service reports reaches it."""
    asked, service_name, service_path = SHORTCUT_SERVICES[kind]
    folder = copy_dist(dist)
    os.remove(os.path.join(folder, NO_HOT_KEYS_MARK))
    service_log = os.path.join(folder, kind + ".log")
    service = subprocess.Popen(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "..", "support",
                                                                 "fake_global_shortcuts.py"),
                                kind, service_log, "grant"])
    agent = None
    try:
        check(wait_for(lambda: os.path.exists(service_log), 10), f"the stand-in {kind} did not start")
        agent = start(folder, env=session_env(socket, None))
        check(wait_for(lambda: name_has_owner(AGENT_NAME), 20), "the agent did not come up on Wayland")
        check(agent.poll() is None, "the agent ended: another one runs")
        check(wait_for(lambda: asked in open(service_log).read(), 20),
              f"the agent did not ask {kind} for Ctrl+F3: " + open(service_log).read())
        answer = agent_dbus("UnregisteredHotKeys")
        check(answer.returncode == 0 and "YinCang" not in answer.stdout and "BaoShi" not in answer.stdout,
              f"the agent counts the keys of {kind} as unregistered: " + answer.stdout + answer.stderr)
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=" + service_name, service_path,
                        "org.yueshi.Test.Press", "string:hide-or-call-up"], check=True, capture_output=True)
        check(atspi_shown(lambda name: name.startswith("软件将在后台运行"), 20),
              f"the hide key reported by {kind} did not reach the agent")
        check(agent.poll() is None, "the agent ended")
    finally:
        if agent:
            stop(agent)
        stop(service)


def without_x(dist, socket):
    # Weston has no tray and no global shortcut service: the agent says so, once, in one
    # message. The desktop clock shows where the compositor puts it.
    folder = copy_dist(dist, with_clock=True, lacks_told=False)
    agent = start(folder, env=session_env(socket, None))
    try:
        agent_comes_up(agent, "libqwayland-generic", "on Wayland")
        ring_one_off(folder)
        line = atspi_find("NoPageLine", timeout=20)
        check(line is not None, "the reminder window with its page box did not show")
        check(line.get_name() == "（此桌面无法显示网页）", "the page box says: " + str(line.get_name()))
        check(not live_pids(folder, "yueshi_page"), "a page process started without X11")
        check(atspi_shown(lambda name: name == "时钟", 10), "the desktop clock did not show")
        check(atspi_shown(lambda name: "图标无法显示" in name and "不提供全局热键" in name, 30),
              "the agent did not say that its icon cannot show and its hot keys cannot work")
        for mark in (NO_TRAY_MARK, NO_HOT_KEYS_MARK):
            check(os.path.exists(os.path.join(folder, mark)), "the agent will say it again: " + mark)
        config_program_comes_up(folder, session_env(socket, None), "libqwayland-generic")
        check(agent.poll() is None, "the agent ended")
    finally:
        stop_agents(folder, agent)
    check(agent.returncode == 0, f"the agent ended with {agent.returncode}")


folder = tempfile.mkdtemp(prefix="yueshi_wayland_")
compositor = start_weston(folder)
if not compositor:
    skip("weston with XWayland did not start")
weston, socket, display = compositor
launcher = start_atspi()
try:
    with_xwayland(sys.argv[1], socket, display)
    without_x_with_shortcut_service(sys.argv[1], socket, "portal")
    without_x_with_shortcut_service(sys.argv[1], socket, "kglobalaccel")
    without_x(sys.argv[1], socket)
finally:
    for process in (launcher, weston):
        process.terminate()
        process.wait(5)
print("4 passed, 0 failed")
