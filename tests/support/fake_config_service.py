"""A stand-in for the configuration program on the session bus: owns org.yueshi.Config, writes
each Close() call into a log file and ends after it, as the real program does."""

import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

log_path = sys.argv[1]
loop = GLib.MainLoop()


class Config(dbus.service.Object):
    @dbus.service.method("org.yueshi.Config", in_signature="", out_signature="")
    def Close(self):
        with open(log_path, "a") as log:
            log.write("Close\n")
        GLib.timeout_add(100, loop.quit)


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
name = dbus.service.BusName("org.yueshi.Config", bus, do_not_queue=True)
Config(bus, "/org/yueshi/Config")
with open(log_path, "a") as log:
    log.write("ready\n")
loop.run()
