"""A stand-in for a Wayland desktop's global shortcut service on the session bus: the desktop
portal's GlobalShortcuts ("portal") or KDE's kglobalaccel ("kglobalaccel"). It logs what it is
asked for into a log file, one call a line, and a test makes it report a press with
org.yueshi.Test.Press(s shortcut id), and (portal only) a key the user gave a shortcut in the
desktop's settings with org.yueshi.Test.ChangeTrigger(s shortcut id, s trigger, "" for none).

Modes: "grant" gives every key asked for; "refuse" gives none (another program holds them);
"refuse-hide" gives all but hide-or-call-up (the portal lists it without a trigger, as a desktop
does for a shortcut the user left without a key); "without-shortcuts" (portal only) is a portal
that has no GlobalShortcuts interface.

Command line: kind log_path mode"""

import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

kind, log_path, mode = sys.argv[1:4]

PORTAL_PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"
KGLOBALACCEL = "org.kde.KGlobalAccel"
COMPONENT = "org.kde.kglobalaccel.Component"
TEST = "org.yueshi.Test"


def log(line):
    with open(log_path, "a") as out:
        out.write(line + "\n")


class Request(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, response, results):
        pass


class Session(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.path = path

    @dbus.service.method("org.freedesktop.portal.Session", in_signature="", out_signature="")
    def Close(self):
        log("Close")
        self.remove_from_connection()


def answer(bus, sender, token, results):
    """The Request object of the call and its Response, sent once the call has returned."""
    path = f"{PORTAL_PATH}/request/{sender[1:].replace('.', '_')}/{token}"
    request = Request(bus, path)

    def respond():
        request.Response(dbus.UInt32(0), dbus.Dictionary(results, signature="sv"))
        request.remove_from_connection()
        return False

    GLib.idle_add(respond)
    return dbus.ObjectPath(path)


class Portal(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.bus = bus
        self.session = None
        self.bound = []

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == SHORTCUTS and name == "version" and mode != "without-shortcuts":
            return dbus.UInt32(1)
        raise dbus.exceptions.DBusException("No such property",
                                            name="org.freedesktop.DBus.Error.InvalidArgs")

    @dbus.service.method(SHORTCUTS, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender):
        log("CreateSession")
        self.session = Session(self.bus, f"{PORTAL_PATH}/session/{sender[1:].replace('.', '_')}/"
                                         f"{options['session_handle_token']}").path
        return answer(self.bus, sender, options["handle_token"], {"session_handle": self.session})

    @dbus.service.method(SHORTCUTS, in_signature="oa(sa{sv})sa{sv}", out_signature="o",
                         sender_keyword="sender")
    def BindShortcuts(self, session, shortcuts, parent_window, options, sender):
        log("BindShortcuts " + " ".join(f"{id}={props['preferred_trigger']}" for id, props in shortcuts))
        def trigger(id, props):
            return "" if mode == "refuse-hide" and id == "hide-or-call-up" else props["preferred_trigger"]

        granted = [] if mode == "refuse" else [
            dbus.Struct((id, dbus.Dictionary({"description": props["description"],
                                              "trigger_description": trigger(id, props)},
                                             signature="sv")))
            for id, props in shortcuts]
        self.bound = granted
        return answer(self.bus, sender, options["handle_token"],
                      {"shortcuts": dbus.Array(granted, signature="(sa{sv})")})

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Activated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.method(TEST, in_signature="s", out_signature="")
    def Press(self, shortcut_id):
        self.Activated(dbus.ObjectPath(self.session), shortcut_id, dbus.UInt64(0),
                       dbus.Dictionary({}, signature="sv"))

    @dbus.service.signal(SHORTCUTS, signature="oa(sa{sv})")
    def ShortcutsChanged(self, session_handle, shortcuts):
        pass

    @dbus.service.method(TEST, in_signature="ss", out_signature="")
    def ChangeTrigger(self, shortcut_id, trigger):
        for id, props in self.bound:
            if id == shortcut_id:
                props["trigger_description"] = trigger
        self.ShortcutsChanged(dbus.ObjectPath(self.session), dbus.Array(self.bound, signature="(sa{sv})"))


class Component(dbus.service.Object):
    @dbus.service.signal(COMPONENT, signature="ssx")
    def globalShortcutPressed(self, component, action, timestamp):
        pass


class KGlobalAccel(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.component = Component(bus, "/component/yueshi_jk")

    @dbus.service.method(KGLOBALACCEL, in_signature="as", out_signature="")
    def doRegister(self, action_id):
        log("doRegister " + action_id[1])

    @dbus.service.method(KGLOBALACCEL, in_signature="asaiu", out_signature="ai")
    def setShortcut(self, action_id, keys, flags):
        log(" ".join(["setShortcut", action_id[1]] + [str(int(key)) for key in keys]))
        refused = mode == "refuse" or (mode == "refuse-hide" and action_id[1] == "hide-or-call-up")
        return dbus.Array([] if refused else keys, signature="i")

    @dbus.service.method(KGLOBALACCEL, in_signature="as", out_signature="")
    def setInactive(self, action_id):
        log("setInactive " + action_id[1])

    @dbus.service.method(TEST, in_signature="s", out_signature="")
    def Press(self, action):
        self.component.globalShortcutPressed("yueshi_jk", action, dbus.Int64(0))


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
if kind == "portal":
    name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus, do_not_queue=True)
    Portal(bus, PORTAL_PATH)
else:
    name = dbus.service.BusName("org.kde.kglobalaccel", bus, do_not_queue=True)
    KGlobalAccel(bus, "/kglobalaccel")
log("ready")
GLib.MainLoop().run()
