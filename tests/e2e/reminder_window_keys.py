"""The reminder window of the real agent, with its page from a local web server: its keys work
while the mouse rests on the loaded page, the page gets the keyboard only when clicked, and
the title bar shows each plan's own caption, nothing appended."""

import datetime
import http.server
import os
import subprocess
import sys
import threading
import urllib.parse

from e2e_support import *

# The page tries to take the keyboard as soon as it has loaded, and reports what it hears.
PAGE = b"""<!DOCTYPE html>
<html><head><meta charset="utf-8"></head>
<body>
<input id="q" style="position: absolute; left: 0; top: 0; width: 190px; height: 90px">
<script>
const q = document.getElementById("q");
q.addEventListener("input", () => fetch("/typed?v=" + encodeURIComponent(q.value)));
window.addEventListener("focus", () => fetch("/focused"));
window.addEventListener("load", () => { window.focus(); q.focus(); fetch("/loaded"); alert("!"); });
</script>
</body></html>"""

requests = []
requests_lock = threading.Lock()


class PageServer(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with requests_lock:
            requests.append(urllib.parse.unquote(self.path))
        body = PAGE if self.path.startswith("/tj/mss200.html") else b""
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def heard(path):
    with requests_lock:
        return sum(1 for request in requests if request == path)


def shown_window(agent):
    try:
        out = shown_windows(agent.pid, "^悦时电脑闹钟")
    except subprocess.TimeoutExpired:
        out = []
    check(len(out) == 1, "expected one reminder window, found: " + " ".join(out))
    return out[0]


def is_visible(window):
    out = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    return "IsViewable" in out


def origin(window):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True,
                         text=True, check=True).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["X"]), int(values["Y"])


def page_window(window):
    out = subprocess.run(["xwininfo", "-children", "-id", window], capture_output=True, text=True).stdout
    pages = [line.split()[0] for line in out.splitlines() if '"yueshi_page"' in line]
    return pages[0] if pages else None


def someone_hears_keys(window):
    out = subprocess.run(["xwininfo", "-events", "-id", window], capture_output=True, text=True).stdout
    wanted = out.split("Someone wants these events:")[1].split("Do not propagate")[0]
    return "KeyPress" in wanted


def fire(folder, kind, due, content):
    sql(folder, "INSERT INTO myproject (类型, 星期, 日期, 时间, 路径, 内容, 备注) VALUES "
                f"('{kind}', '无', '{date_text(due)}', '{time_text(due)}', '/music/不存在.mp3', '{content}', '一次');")
    send_notice("新建倒计时" if kind == "倒计时" else "新建响铃")


def typed_in_page(text):
    with requests_lock:
        return any(request.startswith("/typed?v=") and text in request for request in requests)


def key(*keys):
    subprocess.run(["xdotool", "key", *keys], check=True, timeout=10)


check("DISPLAY" in os.environ, "needs an X server (run under xvfb-run)")
folder = copy_dist(sys.argv[1])
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), PageServer)
threading.Thread(target=server.serve_forever, daemon=True).start()
with open(os.path.join(folder, "config.ini"), "w") as ini:
    ini.write(f"{CLOCK_OFF}PageServer=http://127.0.0.1:{server.server_port}\n")

env = xcb_env()
env["QTWEBENGINE_CHROMIUM_FLAGS"] = "--disable-gpu"
agent = start(folder, env=env)
try:
    check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "the agent did not come up")

    # A countdown: the mouse rests on the page while it loads, as it may on any desk.
    fire(folder, "倒计时", (now() + datetime.timedelta(seconds=3)).replace(microsecond=0), "收菜")
    window = shown_window(agent)
    check(net_wm_name(window) == "悦时电脑闹钟倒计时提醒：", "countdown title: " + net_wm_name(window))
    wm_class = subprocess.run(["xprop", "-id", window, "WM_CLASS"], capture_output=True, text=True).stdout
    check('"yueshi_jk"' in wm_class, "WM_CLASS: " + wm_class)
    left, top = origin(window)
    page_centre = (left + 207 + 100, top + 8 + 45)
    subprocess.run(["xdotool", "mousemove", *map(str, page_centre)], check=True)
    check(wait_for(lambda: heard("/loaded") == 1, 60), "the page did not load")
    check(wait_for(lambda: page_window(window) is not None, 10), "the page is not in the window")

    key("alt+c")
    check(wait_for(lambda: not is_visible(window), 10), "Alt+C did not close the window over its loaded page")
    check(heard("/focused") == 0 and heard("/typed?v=c") == 0, "the page took the keyboard")

    # A reminder after the countdown has the reminder caption.
    fire(folder, "提醒", (now() + datetime.timedelta(seconds=3)).replace(microsecond=0), "起床")
    window = shown_window(agent)
    check(net_wm_name(window) == "悦时电脑闹钟提醒：", "reminder title: " + net_wm_name(window))
    check(wait_for(lambda: heard("/loaded") == 2, 60), "the page did not load the second time")
    check(wait_for(lambda: page_window(window) is not None, 10), "the page is not in the window")
    page = page_window(window)

    # Clicked, the page has the keyboard.
    left, top = origin(window)
    subprocess.run(["xdotool", "mousemove", str(left + 207 + 100), str(top + 8 + 45), "click", "1"], check=True)
    check(wait_for(lambda: heard("/focused") == 1, 10), "the clicked page did not take the keyboard")
    # The web view passes keys on a moment after it was focused: type until it hears them.
    check(wait_for(lambda: key("x") or wait_for(lambda: typed_in_page("x"), 1), 15),
          "the clicked page did not get the keyboard")

    # A click on the text takes it back; then the window's keys work over the page again.
    subprocess.run(["xdotool", "mousemove", str(left + 60), str(top + 40), "click", "1"], check=True)
    check(wait_for(lambda: not someone_hears_keys(page), 10), "the page kept listening to keys")
    subprocess.run(["xdotool", "mousemove", str(left + 207 + 100), str(top + 8 + 45)], check=True)
    key("alt+c")
    check(wait_for(lambda: not is_visible(window), 10), "Alt+C did not close the window after the page had the keyboard")
    check(agent.poll() is None, "the agent ended")
finally:
    stop(agent)
    server.shutdown()
print("1 passed, 0 failed")
