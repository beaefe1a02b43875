"""A stand-in for systemd-timedated on a private system bus: records SetNTP and SetTime calls in
a log file. Like the real one it refuses SetTime while automatic synchronisation is on; in
mode "refuse" it refuses SetTime as an unanswered authorisation would."""

import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

address, log_path, mode = sys.argv[1:4]
INTERFACE = "org.freedesktop.timedate1"


class TimeDate(dbus.service.Object):
    ntp = True

    def log(self, line):
        with open(log_path, "a") as log:
            log.write(line + "\n")

    @dbus.service.method(INTERFACE, in_signature="bb", out_signature="")
    def SetNTP(self, use_ntp, interactive):
        self.log(f"SetNTP {bool(use_ntp)} {bool(interactive)}")
        self.ntp = bool(use_ntp)

    @dbus.service.method(INTERFACE, in_signature="xbb", out_signature="")
    def SetTime(self, usec_utc, relative, interactive):
        self.log(f"SetTime {int(usec_utc)} {bool(relative)} {bool(interactive)}")
        if self.ntp:
            raise dbus.exceptions.DBusException("Automatic time synchronization is enabled",
                                                name="org.freedesktop.timedate1.AutomaticTimeSyncEnabled")
        if mode == "refuse":
            raise dbus.exceptions.DBusException("Interactive authentication required.",
                                                name="org.freedesktop.DBus.Error.InteractiveAuthorizationRequired")


DBusGMainLoop(set_as_default=True)
bus = dbus.bus.BusConnection(address)
name = dbus.service.BusName("org.freedesktop.timedate1", bus)
TimeDate(bus, "/org/freedesktop/timedate1")
with open(log_path, "a") as log:
    log.write("ready\n")
GLib.MainLoop().run()
