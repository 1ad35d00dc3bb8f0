#!/usr/bin/python3
"""A stand-in for the desktop's file manager on the test's private session
bus: owns org.freedesktop.FileManager1 and writes each ShowItems call as a
JSON line to the file given as its argument.

Run with Debian's /usr/bin/python3, which has python3-gi."""

import sys

from fake_bus_service import recorder, serve

XML = """<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowItemProperties"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>"""

PATH = "/org/freedesktop/FileManager1"
record = recorder(sys.argv[1])


def on_call(connection, sender, path, interface, method, params, invocation):
    uris, startup_id = params.unpack()
    record({"method": method, "uris": uris, "startup_id": startup_id})
    invocation.return_value(None)


serve("org.freedesktop.FileManager1", PATH, XML, on_call, record)
