"""A stand-in for polkit's authority on a private system bus: logs each CheckAuthorization as
"CheckAuthorization <subject kind> <subject's bus name> <action id> <flags> <number of details>"
and answers it without asking anyone. Modes: "allow" authorises every subject, "deny" none."""

import dbus
import dbus.service

from fake_system_service import log, mode, serve


class Authority(dbus.service.Object):
    @dbus.service.method("org.freedesktop.PolicyKit1.Authority", in_signature="(sa{sv})sa{ss}us",
                         out_signature="(bba{ss})")
    def CheckAuthorization(self, subject, action_id, details, flags, cancellation_id):
        kind, fields = subject
        log(f"CheckAuthorization {kind} {fields.get('name', '-')} {action_id} {int(flags)} {len(details)}")
        return (mode == "allow", False, dbus.Dictionary({}, signature="ss"))


serve("org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority", Authority)
