"""Start-up of yueshi with 1,000 plans: from process start to the main window mapped on the
X server and painted, measured from outside. Painted means that the window's pixels are those
of the settled window, seen on a first, unmeasured start, at the points of a grid over it (but
for those that change by themselves: the clock in the status bar). The benchmark waits on the
X server's events (the window's mapping, and through the DAMAGE extension each drawing into
it) instead of asking over and over, which would take the processor from the program
measured. Fails when the window does not show and paint within 10 s, or when a last,
unmeasured start (read through the accessibility bus, as screen readers do) does not list the
1,000 plans.
Run under Xvfb and a session bus:
    xvfb-run -a dbus-run-session -- /usr/bin/python3 bench/config_startup.py build/dist"""

import ctypes
import ctypes.util
import os
import select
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
os.mkdir(os.path.join(folder, "modules"))
for name in ("yueshi", "yueshi_jk", "modules/yueshi_audio.so", "data.tdb"):
    shutil.copy2(os.path.join(dist, name), os.path.join(folder, name))
kinds = ["('提醒', '无', '无', '7:00:00', '/m/a.mp3', '起床', '每天')",
         "('关机', '无', '无', '23:00:00', '无', '30', '每天')",
         "('程序', '无', '无', '9:00:00', '/bin/true', '无', '每天')",
         "('倒计时', '无', '2099-1-1', '9:00:00', '/m/c.wma', '收菜', '无')"]
PLANS_PER_KIND = 250
values = ",".join(kinds[i % 4] for i in range(len(kinds) * PLANS_PER_KIND))
subprocess.run(["sqlite3", os.path.join(folder, "data.tdb"),
                f"INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES {values};"], check=True)

LISTS = ("ListView", "ListView_GuanJi", "ListView_DaKai", "ListView_Dao")
TITLE = "悦时电脑闹钟 6.4.1"


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class XImage(ctypes.Structure):  # the fields up to the pixel layout
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class XEvent(ctypes.Structure):
    """What this file reads of an event: its type and, for MapNotify and DestroyNotify as for
    DamageNotify, the window (or drawable) it is about."""
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("pad", ctypes.c_long * 18)]


class Screen:
    """The X server through Xlib, told by its events rather than asked over and over: the main
    window as it is mapped, and, through the DAMAGE extension, each time it is drawn into."""
    GRID = (32, 24)
    Z_PIXMAP = 2
    MAP_NOTIFY = 19
    SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
    DAMAGE_REPORT_NON_EMPTY = 3

    def __init__(self):
        x = self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        damage = self.damage = ctypes.CDLL(ctypes.util.find_library("Xdamage"))
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
        x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                         ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.c_void_p)]
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        x.XFree.argtypes = [ctypes.c_void_p]
        damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                 ctypes.POINTER(ctypes.c_int)]
        damage.XDamageCreate.restype = ctypes.c_ulong
        damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        damage.XDamageSubtract.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
        damage.XDamageDestroy.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        # Windows come and go while they are looked at: such errors are expected, not fatal.
        self.ignore_errors = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        x.XSetErrorHandler(self.ignore_errors)
        self.display = x.XOpenDisplay(None)
        if not self.display:
            raise SystemExit("FAILED: no X display")
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not damage.XDamageQueryExtension(self.display, ctypes.byref(event_base), ctypes.byref(error_base)):
            raise SystemExit("FAILED: the X server has no DAMAGE extension")
        self.damage_notify = event_base.value  # XDamageNotify is the extension's first event
        self.root = x.XDefaultRootWindow(self.display)
        self.net_wm_name = x.XInternAtom(self.display, b"_NET_WM_NAME", 0)
        x.XSelectInput(self.display, self.root, self.SUBSTRUCTURE_NOTIFY_MASK)
        x.XSync(self.display, 0)

    def next_event(self, deadline):
        """The next event, or None at the deadline."""
        self.x.XFlush(self.display)
        while not self.x.XPending(self.display):
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            select.select([self.x.XConnectionNumber(self.display)], [], [], left)
        event = XEvent()
        self.x.XNextEvent(self.display, ctypes.byref(event))
        return event

    def title(self, window):
        kind, size_format, count, after, data = (ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(),
                                                 ctypes.c_ulong(), ctypes.c_void_p())
        if self.x.XGetWindowProperty(self.display, window, self.net_wm_name, 0, 256, 0, 0, ctypes.byref(kind),
                                     ctypes.byref(size_format), ctypes.byref(count), ctypes.byref(after),
                                     ctypes.byref(data)) != 0 or not data.value:
            return ""
        text = ctypes.string_at(data.value, count.value).decode("utf-8", "replace")
        self.x.XFree(data)
        return text

    def wait_for_main_window(self, deadline):
        """The main window as soon as it is mapped; None at the deadline."""
        while (event := self.next_event(deadline)) is not None:
            if event.type == self.MAP_NOTIFY and self.title(event.window) == TITLE:
                return event.window
        return None

    def wait_for_look(self, window, look, deadline):
        """When the window was seen showing the look: the moment the X server's copy of its
        pixels came back, not the later one at which this process was done comparing them.
        Looked at once, and again each time something was drawn into it; None at the deadline."""
        damage = self.damage.XDamageCreate(self.display, window, self.DAMAGE_REPORT_NON_EMPTY)
        try:
            while True:
                # Emptied before looking: whatever is drawn after the look is reported anew.
                self.damage.XDamageSubtract(self.display, damage, 0, 0)
                seen = looks_settled(self, window, look)
                if seen is not None:
                    return seen
                while (event := self.next_event(deadline)) is not None:
                    if event.type == self.damage_notify and event.event == window:
                        break
                else:
                    return None
        finally:
            self.damage.XDamageDestroy(self.display, damage)

    def main_window_shown(self):
        """Whether a main window is still mapped."""
        root, parent, children, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.POINTER(ctypes.c_ulong)(), \
            ctypes.c_uint()
        if not self.x.XQueryTree(self.display, self.root, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(children), ctypes.byref(count)):
            return False
        windows = [children[i] for i in range(count.value)]
        if children:
            self.x.XFree(children)
        for window in windows:
            attributes = XWindowAttributes()
            if (self.x.XGetWindowAttributes(self.display, window, ctypes.byref(attributes))
                    and attributes.map_state != 0 and self.title(window) == TITLE):
                return True
        return False

    def grid(self, window):
        """The pixels of a grid over the window, as bytes per point, and the moment they came
        back from the X server; None when they cannot be read."""
        attributes = XWindowAttributes()
        if not self.x.XGetWindowAttributes(self.display, window, ctypes.byref(attributes)):
            return None
        image = self.x.XGetImage(self.display, window, 0, 0, attributes.width, attributes.height,
                                 0xFFFFFFFF, self.Z_PIXMAP)
        read_at = time.monotonic()
        if not image:
            return None
        try:
            picture = image.contents
            pixels = ctypes.string_at(picture.data, picture.bytes_per_line * picture.height)
            step = picture.bits_per_pixel // 8
            columns, rows = self.GRID
            return [pixels[y * picture.bytes_per_line + x * step:y * picture.bytes_per_line + (x + 1) * step]
                    for y in (picture.height * (2 * r + 1) // (2 * rows) for r in range(rows))
                    for x in (picture.width * (2 * c + 1) // (2 * columns) for c in range(columns))], read_at
        finally:
            self.x.XDestroyImage(image)


def settled_look(screen, window):
    """The points of the settled window that stay put, with their pixels. Two looks a second
    and more apart, once it has shown for a second: a row of the grid in which anything
    changed between them is left out whole, as the clock's minutes change only now and then."""
    time.sleep(1)
    first, _ = screen.grid(window) or (None, None)
    time.sleep(1.2)
    second, _ = screen.grid(window) or (None, None)
    if not first or not second or len(first) != len(second):
        raise SystemExit("FAILED: the settled window could not be read")
    columns = Screen.GRID[0]
    changing = {point // columns for point, (pixel, again) in enumerate(zip(first, second)) if pixel != again}
    look = {point: pixel for point, pixel in enumerate(first) if point // columns not in changing}
    if len(look) < len(first) // 2:
        raise SystemExit("FAILED: most of the settled window keeps changing")
    return look


def looks_settled(screen, window, look):
    """When the window was read showing the settled look, or None when it does not. A hundredth
    of the points may differ: the clock's minutes may have moved on since, where no point of
    the grid saw the seconds."""
    read = screen.grid(window)
    if read is None or len(read[0]) <= max(look):
        return None
    pixels, read_at = read
    differing = sum(pixels[point] != pixel for point, pixel in look.items())
    return read_at if differing <= len(look) // 100 else None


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
screen = Screen()
look = None
try:
    for run in range(RUNS + 1):
        start = time.monotonic()
        program = subprocess.Popen([os.path.join(folder, "yueshi")], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def give_up(what):
            program.kill()
            program.wait()
            print(f"FAILED: run {run + 1}: the main window did not {what} within {GIVE_UP_S} s "
                  f"(yueshi {'ended' if program.returncode else 'still starting'})")
            sys.exit(1)

        window = screen.wait_for_main_window(start + GIVE_UP_S)
        if window is None:
            give_up("show")
        if look is None:  # the first run warms the file cache and shows the settled window
            look = settled_look(screen, window)
        else:
            painted = screen.wait_for_look(window, look, start + GIVE_UP_S)
            if painted is None:
                give_up("paint")
            samples.append((painted - start) * 1000)
        program.terminate()
        program.wait()
        # The X server drops the window of a client gone a moment later: the next start must
        # not be taken for it.
        deadline = time.monotonic() + GIVE_UP_S
        while screen.main_window_shown():
            if time.monotonic() > deadline:
                print(f"FAILED: run {run + 1}: the main window stayed after yueshi ended")
                sys.exit(1)
            time.sleep(0.01)
    listed = listed_rows(folder, env)
    print(f"the lists of a last start show {listed} plans")
    if listed != len(kinds) * PLANS_PER_KIND:
        print(f"FAILED: the lists of a start show {listed} plans, not {len(kinds) * PLANS_PER_KIND}")
        sys.exit(1)
finally:
    agent.terminate()
    agent.wait()
    shutil.rmtree(folder, ignore_errors=True)
print(f"yueshi start-up with 1000 plans, window shown and painted: median {statistics.median(samples):.0f} ms, "
      f"worst {max(samples):.0f} (best {min(samples):.0f}, {RUNS} runs)")
for sample in samples:
    print(f"RESULT\tyueshi start-up, 1,000 plans: process start to window shown and painted\tms\t<200\t{sample:.4f}")
