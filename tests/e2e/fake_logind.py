"""A stand-in for systemd-logind on a private system bus: records PowerOff calls in a log
file. Modes: "accept"; "refuse" refuses them; "slow" answers after a second, as while someone
answers an authorisation prompt; "silent" never answers.

It also hands out inhibitor locks (logging when their holder lets go), and a test makes it
announce a sleep or a resume with org.yueshi.Test.PrepareForSleep(b)."""

import os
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

    @dbus.service.method("org.freedesktop.login1.Manager", in_signature="ssss", out_signature="h")
    def Inhibit(self, what, who, why, inhibit_mode):
        log(f"Inhibit {what} {inhibit_mode}")
        read_end, write_end = os.pipe()

        def released(fd, condition):
            log(f"Released {what} {inhibit_mode}")
            os.close(fd)
            return False

        GLib.io_add_watch(read_end, GLib.IO_HUP | GLib.IO_IN, released)
        lock = dbus.types.UnixFd(write_end)
        os.close(write_end)
        return lock

    @dbus.service.signal("org.freedesktop.login1.Manager", signature="b")
    def PrepareForSleep(self, start):
        pass

    @dbus.service.method("org.yueshi.Test", in_signature="b", out_signature="")
    def AnnounceSleep(self, start):
        log(f"PrepareForSleep {bool(start)}")
        self.PrepareForSleep(start)


serve("org.freedesktop.login1", "/org/freedesktop/login1", Manager)
