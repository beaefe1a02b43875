"""A stand-in for systemd-logind on a private system bus: records PowerOff calls in a log
file, and refuses them in mode "refuse"."""

import time

import dbus
import dbus.service

from fake_system_service import log, mode, serve


class Manager(dbus.service.Object):
    @dbus.service.method("org.freedesktop.login1.Manager", in_signature="b", out_signature="")
    def PowerOff(self, interactive):
        log(f"PowerOff {bool(interactive)} {time.time():.3f}")
        if mode == "refuse":
            raise dbus.exceptions.DBusException("Access denied", name="org.freedesktop.DBus.Error.AccessDenied")


serve("org.freedesktop.login1", "/org/freedesktop/login1", Manager)
