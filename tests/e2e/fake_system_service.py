"""What the stand-ins for system services share: their command line (bus address, log file,
mode), a log of the calls they receive, and serving one object on a private bus."""

import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

address, log_path, mode = sys.argv[1:4]


def log(line):
    with open(log_path, "a") as out:
        out.write(line + "\n")


def serve(bus_name, object_path, service_class):
    """Owns bus_name, serves one service_class object at object_path, writes "ready" once it
    answers, and runs until killed."""
    DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(address)
    name = dbus.service.BusName(bus_name, bus)
    service = service_class(bus, object_path)
    log("ready")
    GLib.MainLoop().run()
