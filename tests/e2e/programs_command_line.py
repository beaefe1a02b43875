"""yueshi and yueshi_jk answer --help and --version, and refuse an unknown option, before any
window, bus name or agent: they answer even without a display, which the application object
would need, and leave no process behind."""

import subprocess
import sys

from e2e_support import *

folder = copy_dist(sys.argv[1])
# No display at all: a program that went on to make its application object would fail.
env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
env["QT_QPA_PLATFORM"] = "xcb"
names_before = {name: name_has_owner(name) for name in (AGENT_NAME, CONFIG_NAME)}
cases = [
    # arguments, status, text on standard output, text on standard error
    (["--help"], 0, ["用法：{program} [选项]", "--help", "--version"], []),
    (["-h"], 0, ["用法：{program} [选项]"], []),
    (["--version"], 0, ["{program} 6.4.1\n"], []),
    (["-v"], 0, ["{program} 6.4.1\n"], []),
    # Qt's own options are taken, not refused.
    (["-platform", "offscreen", "--version"], 0, ["{program} 6.4.1\n"], []),
    (["--bogus"], 1, [], ["未知的选项“bogus”", "用法：{program} [选项]"]),
    (["-x"], 1, [], ["用法：{program} [选项]"]),
]
passed = 0
try:
    for program in ("yueshi", "yueshi_jk"):
        for arguments, status, out_texts, err_texts in cases:
            what = f"{program} {' '.join(arguments)}"
            try:
                run = subprocess.run([os.path.join(folder, program)] + arguments, env=env, capture_output=True,
                                     timeout=20, stdin=subprocess.DEVNULL)
            except subprocess.TimeoutExpired:
                fail(f"{what} did not end")
            out, err = run.stdout.decode(), run.stderr.decode()
            check(run.returncode == status, f"{what} ended with {run.returncode}, not {status}; {out!r} {err!r}")
            for text in out_texts:
                check(text.format(program=program) in out, f"{what} printed {out!r}, without {text!r}")
            for text in err_texts:
                check(text.format(program=program) in err, f"{what} said {err!r}, without {text!r}")
            if status == 0:
                check(err == "", f"{what} said {err!r} on standard error")
            else:
                check(out == "", f"{what} printed {out!r} on standard output")
            check(not live_pids(folder, "yueshi_jk") and not live_pids(folder, "yueshi"),
                  f"{what} left a program running")
            for name, owned in names_before.items():
                check(name_has_owner(name) == owned, f"{what} changed the owner of {name}")
            passed += 1
finally:
    stop_pids(live_pids(folder, "yueshi_jk") + live_pids(folder, "yueshi"))
print(f"{passed} passed, 0 failed")
