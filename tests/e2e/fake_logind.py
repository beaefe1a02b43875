"""A stand-in for systemd-logind on a private system bus: records PowerOff calls in a log
file. Modes: "accept"; "refuse" refuses them; "slow" answers after a second, as while someone
answers an authorisation prompt; "silent" never answers."""

import time

import dbus
import dbus.service
from gi.repository import GLib

from fake_system_service import log, mode, serve

SLOW_ANSWER_MS = 1000


class Manager(dbus.service.Object):
    @dbus.service.method("org.freedesktop.login1.Manager", in_signature="b", out_signature="",
                         async_callbacks=("reply", "error"))
    def PowerOff(self, interactive, reply, error):
        log(f"PowerOff {bool(interactive)} {time.time():.3f}")
        if mode == "refuse":
            error(dbus.exceptions.DBusException("Access denied", name="org.freedesktop.DBus.Error.AccessDenied"))
        elif mode == "slow":
            GLib.timeout_add(SLOW_ANSWER_MS, lambda: reply() and False)
        elif mode != "silent":
            reply()


serve("org.freedesktop.login1", "/org/freedesktop/login1", Manager)
