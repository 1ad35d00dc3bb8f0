#!/usr/bin/python3
"""A stand-in for the desktop's file manager on the test's private session
bus: owns org.freedesktop.FileManager1 and writes each ShowItems call as a
JSON line to the file given as its argument.

Run with Debian's /usr/bin/python3, which has python3-gi."""

import json
import sys

from gi.repository import Gio, GLib

XML = """<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowItemProperties"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>"""

PATH = "/org/freedesktop/FileManager1"
log_path = sys.argv[1]


def record(entry):
    with open(log_path, "a") as f:
        f.write(json.dumps(entry) + "\n")


def on_call(connection, sender, path, interface, method, params, invocation):
    uris, startup_id = params.unpack()
    record({"method": method, "uris": uris, "startup_id": startup_id})
    invocation.return_value(None)


def on_bus(connection, name):
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    connection.register_object(PATH, node.interfaces[0], on_call, None, None)


def on_name(connection, name):
    record({"ready": True})


def on_lost(connection, name):
    sys.exit(1)


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.FileManager1", Gio.BusNameOwnerFlags.NONE,
                 on_bus, on_name, on_lost)
GLib.MainLoop().run()
