"""What the fake desktop services on the test's private session bus share:
each owns one well-known name, serves every interface of its introspection
XML at one path, and writes JSON lines to the log file the test gave it,
{"ready": true} first once the name is its own.

Run under Debian's /usr/bin/python3, which has python3-gi."""

import json
import sys

from gi.repository import Gio, GLib


def recorder(log_path):
    """A function that appends one entry to the log as a JSON line."""
    def record(entry):
        with open(log_path, "a") as f:
            f.write(json.dumps(entry) + "\n")
    return record


def serve(name, path, xml, on_call, record):
    """Owns name, serves xml's interfaces at path with on_call, and runs
    until the name is lost (then exits 1)."""
    def on_bus(connection, _name):
        node = Gio.DBusNodeInfo.new_for_xml(xml)
        for interface in node.interfaces:
            connection.register_object(path, interface, on_call, None, None)

    Gio.bus_own_name(Gio.BusType.SESSION, name, Gio.BusNameOwnerFlags.NONE, on_bus,
                     lambda _connection, _name: record({"ready": True}), lambda _connection, _name: sys.exit(1))
    GLib.MainLoop().run()
