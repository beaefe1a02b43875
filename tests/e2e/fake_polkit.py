"""A stand-in for polkit's authority on a private system bus: logs each CheckAuthorization as
"CheckAuthorization <subject kind> <subject's bus name> <action id> <flags> <number of details>"
and answers it without asking anyone. Modes: "allow" authorises every subject, "deny" none,
"slow" authorises after three seconds."""

import dbus
import dbus.service
from gi.repository import GLib

from fake_system_service import log, mode, serve

SLOW_ANSWER_MS = 3000


class Authority(dbus.service.Object):
    @dbus.service.method("org.freedesktop.PolicyKit1.Authority", in_signature="(sa{sv})sa{ss}us",
                         out_signature="(bba{ss})", async_callbacks=("reply", "error"))
    def CheckAuthorization(self, subject, action_id, details, flags, cancellation_id, reply, error):
        kind, fields = subject
        log(f"CheckAuthorization {kind} {fields.get('name', '-')} {action_id} {int(flags)} {len(details)}")
        result = (mode != "deny", False, dbus.Dictionary({}, signature="ss"))
        if mode == "slow":
            GLib.timeout_add(SLOW_ANSWER_MS, lambda: reply(result) and False)
        else:
            reply(result)


serve("org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority", Authority)
