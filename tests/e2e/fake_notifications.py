#!/usr/bin/python3
"""A stand-in for the desktop's notification service on the test's private
session bus: owns org.freedesktop.Notifications, writes each Notify call as
a JSON line to the file given as its argument, and offers the test a Click
method that makes the service report a click on a notification, as a real
one does when the user clicks it (ClickWithToken: with the activation token
a service on Wayland sends first). CloseNotification calls are written too.
A second argument, in seconds, makes the service answer every call that
late, as one started on demand or busy does.

Run with Debian's /usr/bin/python3, which has python3-gi."""

import sys

from gi.repository import GLib

from fake_bus_service import recorder, serve

XML = """<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="ActivationToken"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
  <interface name="org.quinar.PruebaAvisos">
    <method name="Click"><arg type="u" direction="in"/></method>
    <method name="ClickWithToken"><arg type="u" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>"""

PATH = "/org/freedesktop/Notifications"
record = recorder(sys.argv[1])
DELAY_MS = int(float(sys.argv[2]) * 1000) if len(sys.argv) > 2 else 0
state = {"next": 1, "connection": None}


def on_call(connection, sender, path, interface, method, params, invocation):
    if DELAY_MS and interface == "org.freedesktop.Notifications":
        GLib.timeout_add(DELAY_MS, lambda: answer(connection, method, params, invocation) and False)
    else:
        answer(connection, method, params, invocation)


def answer(connection, method, params, invocation):
    if method == "Notify":
        app, replaces, icon, summary, body, actions, hints, timeout = params.unpack()
        nid = replaces or state["next"]
        state["next"] += 1
        record({"id": nid, "replaces": replaces, "app_name": app, "app_icon": icon, "summary": summary, "body": body,
                "actions": actions, "hints": sorted(hints.keys()),
                "desktop_entry": hints.get("desktop-entry"), "image_path": hints.get("image-path")})
        invocation.return_value(GLib.Variant("(u)", (nid,)))
    elif method == "CloseNotification":
        record({"closed": params.unpack()[0]})
        invocation.return_value(None)
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("prueba", "quinar", "1", "1.2")))
    elif method in ("Click", "ClickWithToken"):
        nid, *token = params.unpack()
        if token:
            # A service on Wayland hands on the compositor's token for the click.
            connection.emit_signal(None, PATH, "org.freedesktop.Notifications", "ActivationToken",
                                   GLib.Variant("(us)", (nid, token[0])))
        connection.emit_signal(None, PATH, "org.freedesktop.Notifications", "ActionInvoked",
                               GLib.Variant("(us)", (nid, "default")))
        connection.emit_signal(None, PATH, "org.freedesktop.Notifications", "NotificationClosed",
                               GLib.Variant("(uu)", (nid, 2)))
        invocation.return_value(None)


serve("org.freedesktop.Notifications", PATH, XML, on_call, record)
