#!/usr/bin/env python3
"""Prints each startup-notification message that reaches the root window of
$DISPLAY, one per line ("remove: ID=..."), after a first line "ready".

The messages are _NET_STARTUP_INFO_BEGIN / _NET_STARTUP_INFO client
messages of 20 bytes each, sent to the root window with PropertyChangeMask;
a message ends at its first zero byte. Run as a child process: Xlib ends the
process when its display goes away."""

import ctypes
import sys

PROPERTY_CHANGE_MASK = 1 << 22
CLIENT_MESSAGE = 33


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("_pad", ctypes.c_int), ("data", ctypes.c_ubyte * 20)]


def main():
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the display")
    root = x.XDefaultRootWindow(display)
    begin = x.XInternAtom(display, b"_NET_STARTUP_INFO_BEGIN", 0)
    more = x.XInternAtom(display, b"_NET_STARTUP_INFO", 0)
    x.XSelectInput(display, root, PROPERTY_CHANGE_MASK)
    x.XSync(display, 0)
    print("ready", flush=True)

    event = (ctypes.c_long * 24)()
    pending = {}  # sending window -> bytes so far
    while True:
        x.XNextEvent(display, event)
        message = ctypes.cast(event, ctypes.POINTER(ClientMessage)).contents
        if message.type != CLIENT_MESSAGE or message.message_type not in (begin, more):
            continue
        if message.message_type == begin:
            pending[message.window] = b""
        text = pending.get(message.window, b"") + bytes(message.data)
        if b"\0" in text:
            pending.pop(message.window, None)
            print(text.split(b"\0", 1)[0].decode("utf-8", "replace"), flush=True)
        else:
            pending[message.window] = text


if __name__ == "__main__":
    main()
