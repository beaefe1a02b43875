"""The tests' buses start only the tests' own services: a service the machine has installed (in
XDG_DATA_DIRS or XDG_DATA_HOME, as KDE's kglobalaccel is) is never started by them, where it
would take the name of a test's stand-in. Checks the session bus this test runs on (that of
tools/run-tests.sh), a session bus of the same configuration with such services planted, and
the private system bus of the end-to-end tests."""

import os
import subprocess
import tempfile

from e2e_support import *

OWN_SERVICES = sorted(name[:-len(".service")] for name in
                      os.listdir(os.path.join(os.path.dirname(SESSION_BUS_CONFIG), "dbus-services")))


def bus_call(address, method, *arguments):
    return subprocess.run(["dbus-send", "--bus=" + address, "--print-reply", "--dest=org.freedesktop.DBus",
                           "/org/freedesktop/DBus", "org.freedesktop.DBus." + method, *arguments],
                          capture_output=True, text=True, timeout=30)


def activatable(address):
    answer = bus_call(address, "ListActivatableNames")
    check(answer.returncode == 0, "the bus did not answer: " + answer.stderr)
    return sorted(line.split('"')[1] for line in answer.stdout.splitlines() if line.strip().startswith("string"))


def the_suites_session_bus():
    address = os.environ.get("DBUS_SESSION_BUS_ADDRESS")
    check(address, "needs a session bus: run through tools/run-tests.sh")
    names = activatable(address)
    check(names == sorted(["org.freedesktop.DBus"] + OWN_SERVICES),
          "the tests' session bus would start services that are not the tests': " + " ".join(names))


def planted_services_are_not_started():
    folder = tempfile.mkdtemp(prefix="yueshi_buses_")
    started = os.path.join(folder, "started.txt")
    env = os.environ.copy()
    for variable, services in (("XDG_DATA_DIRS", "org.yueshi.Test.Machine"),
                               ("XDG_DATA_HOME", "org.kde.kglobalaccel")):
        data = os.path.join(folder, variable)
        os.makedirs(os.path.join(data, "dbus-1", "services"))
        with open(os.path.join(data, "dbus-1", "services", services + ".service"), "w") as out:
            out.write(f"[D-BUS Service]\nName={services}\nExec=/bin/sh -c 'echo {services} >> {started}'\n")
        env[variable] = data
    # The daemon's address is all the command below needs; it asks for both names to be started.
    script = ("set -e\n"
              "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
              "org.freedesktop.DBus.ListActivatableNames\n"
              "for name in org.yueshi.Test.Machine org.kde.kglobalaccel; do\n"
              "  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
              "org.freedesktop.DBus.StartServiceByName string:$name uint32:0 2>&1 || true\n"
              "done\n")
    run = subprocess.run(["dbus-run-session", "--config-file=" + SESSION_BUS_CONFIG, "--", "sh", "-c", script],
                         capture_output=True, text=True, env=env, timeout=60)
    check(run.returncode == 0, "dbus-run-session failed: " + run.stdout + run.stderr)
    for name in OWN_SERVICES:
        check(f'string "{name}"' in run.stdout, f"the tests' own service {name} is not offered: " + run.stdout)
    for name in ("org.yueshi.Test.Machine", "org.kde.kglobalaccel"):
        check(f'string "{name}"' not in run.stdout, f"the machine's {name} is offered: " + run.stdout)
    check(run.stdout.count("org.freedesktop.DBus.Error.ServiceUnknown") == 2,
          "asked for, the machine's services were not refused: " + run.stdout)
    check(not os.path.exists(started), "a service of the machine was started: " + open(started).read()
          if os.path.exists(started) else "")


def the_private_system_bus():
    folder = tempfile.mkdtemp(prefix="yueshi_buses_")
    daemon, address = start_system_bus(folder)
    try:
        names = activatable(address)
        check(names == ["org.freedesktop.DBus"], "the private system bus would start services: " + " ".join(names))
    finally:
        daemon.terminate()
        daemon.wait(5)


the_suites_session_bus()
planted_services_are_not_started()
the_private_system_bus()
print("3 passed, 0 failed")
