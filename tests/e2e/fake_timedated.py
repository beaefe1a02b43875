"""A stand-in for systemd-timedated on a private system bus: records SetNTP and SetTime calls in
a log file and answers its NTP property. Like the real one it refuses SetTime while automatic
synchronisation is on. Modes, joined by "+":
  accept   sets the time;
  refuse   refuses SetTime as an unanswered authorisation would;
  ntp-off  starts with automatic synchronisation off;
  busy     like the real one, still stopping the synchronisation service for a short while
           after SetNTP(false): SetTime is refused meanwhile, the first one always;
  stuck    like busy, but never done stopping it;
  slow     answers SetNTP only after a second, and makes the change then, as while someone
           answers an authorisation prompt.
A test asks org.yueshi.Test.Settle() for an answer once no change of NTP is pending."""

import time

import dbus
import dbus.service
from gi.repository import GLib

from fake_system_service import log, mode, serve

INTERFACE = "org.freedesktop.timedate1"
modes = set(mode.split("+"))
STOPPING_SECONDS = 0.3
SLOW_ANSWER_MS = 1000


class TimeDate(dbus.service.Object):
    ntp = "ntp-off" not in modes
    stopping_since = None  # while the synchronisation service is being stopped
    refused_while_stopping = False
    changes_pending = 0
    settle_replies = []

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface != INTERFACE or name != "NTP":
            raise dbus.exceptions.DBusException(f"No such property {name}",
                                                name="org.freedesktop.DBus.Error.UnknownProperty")
        return dbus.Boolean(self.ntp)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"NTP": dbus.Boolean(self.ntp)}

    @dbus.service.method(INTERFACE, in_signature="bb", out_signature="",
                         async_callbacks=("reply", "error"))
    def SetNTP(self, use_ntp, interactive, reply, error):
        log(f"SetNTP {bool(use_ntp)} {bool(interactive)}")

        def change():
            if self.ntp and not use_ntp and modes & {"busy", "stuck"}:
                self.stopping_since = time.monotonic()
                self.refused_while_stopping = False
            self.ntp = bool(use_ntp)
            reply()
            self.changes_pending -= 1
            if not self.changes_pending:
                for settled in self.settle_replies:
                    settled()
                self.settle_replies = []
            return False

        self.changes_pending += 1
        if "slow" in modes:
            GLib.timeout_add(SLOW_ANSWER_MS, change)
        else:
            change()

    @dbus.service.method(INTERFACE, in_signature="xbb", out_signature="")
    def SetTime(self, usec_utc, relative, interactive):
        log(f"SetTime {int(usec_utc)} {bool(relative)} {bool(interactive)}")
        if self.stopping_since is not None:
            if "stuck" in modes or not self.refused_while_stopping or time.monotonic() - self.stopping_since < STOPPING_SECONDS:
                self.refused_while_stopping = True
                raise dbus.exceptions.DBusException("Previous request is not finished, refusing.",
                                                    name="org.freedesktop.timedate1.AutomaticTimeSyncEnabled")
            self.stopping_since = None
        if self.ntp:
            raise dbus.exceptions.DBusException("Automatic time synchronization is enabled",
                                                name="org.freedesktop.timedate1.AutomaticTimeSyncEnabled")
        if "refuse" in modes:
            raise dbus.exceptions.DBusException("Interactive authentication required.",
                                                name="org.freedesktop.DBus.Error.InteractiveAuthorizationRequired")
        log("time set")

    @dbus.service.method("org.yueshi.Test", in_signature="", out_signature="",
                         async_callbacks=("reply", "error"))
    def Settle(self, reply, error):
        if self.changes_pending:
            self.settle_replies.append(reply)
        else:
            reply()


serve("org.freedesktop.timedate1", "/org/freedesktop/timedate1", TimeDate)
