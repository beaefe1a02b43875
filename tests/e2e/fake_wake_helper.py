"""A stand-in for the package's wake-alarm helper on a private system bus: logs Set and Clear.
Modes: "accept"; "refuse" answers them with the helper's NotAuthorized error."""

import dbus
import dbus.service

from fake_system_service import log, mode, serve

INTERFACE = "org.yueshi.WakeAlarm1"


class WakeAlarm(dbus.service.Object):
    def check(self):
        if mode == "refuse":
            raise dbus.exceptions.DBusException("未获授权", name=INTERFACE + ".Error.NotAuthorized")

    @dbus.service.method(INTERFACE, in_signature="t", out_signature="")
    def Set(self, unix_time):
        log(f"Set {int(unix_time)}")
        self.check()

    @dbus.service.method(INTERFACE, in_signature="", out_signature="")
    def Clear(self):
        log("Clear")
        self.check()


serve(INTERFACE, "/org/yueshi/WakeAlarm1", WakeAlarm)
