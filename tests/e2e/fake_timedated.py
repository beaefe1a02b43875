"""A stand-in for systemd-timedated on a private system bus: records SetNTP and SetTime calls in
a log file. Like the real one it refuses SetTime while automatic synchronisation is on; in
mode "refuse" it refuses SetTime as an unanswered authorisation would."""

import dbus
import dbus.service

from fake_system_service import log, mode, serve

INTERFACE = "org.freedesktop.timedate1"


class TimeDate(dbus.service.Object):
    ntp = True

    @dbus.service.method(INTERFACE, in_signature="bb", out_signature="")
    def SetNTP(self, use_ntp, interactive):
        log(f"SetNTP {bool(use_ntp)} {bool(interactive)}")
        self.ntp = bool(use_ntp)

    @dbus.service.method(INTERFACE, in_signature="xbb", out_signature="")
    def SetTime(self, usec_utc, relative, interactive):
        log(f"SetTime {int(usec_utc)} {bool(relative)} {bool(interactive)}")
        if self.ntp:
            raise dbus.exceptions.DBusException("Automatic time synchronization is enabled",
                                                name="org.freedesktop.timedate1.AutomaticTimeSyncEnabled")
        if mode == "refuse":
            raise dbus.exceptions.DBusException("Interactive authentication required.",
                                                name="org.freedesktop.DBus.Error.InteractiveAuthorizationRequired")


serve("org.freedesktop.timedate1", "/org/freedesktop/timedate1", TimeDate)
