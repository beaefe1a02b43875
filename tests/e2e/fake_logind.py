"""A stand-in for systemd-logind on a private system bus: records PowerOff calls in a log
file, and refuses them when asked to."""

import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

address, log_path, mode = sys.argv[1:4]


class Manager(dbus.service.Object):
    @dbus.service.method("org.freedesktop.login1.Manager", in_signature="b", out_signature="")
    def PowerOff(self, interactive):
        with open(log_path, "a") as log:
            log.write(f"PowerOff {bool(interactive)} {time.time():.3f}\n")
        if mode == "refuse":
            raise dbus.exceptions.DBusException("Access denied", name="org.freedesktop.DBus.Error.AccessDenied")


DBusGMainLoop(set_as_default=True)
bus = dbus.bus.BusConnection(address)
name = dbus.service.BusName("org.freedesktop.login1", bus)
Manager(bus, "/org/freedesktop/login1")
with open(log_path, "a") as log:
    log.write("ready\n")
GLib.MainLoop().run()
