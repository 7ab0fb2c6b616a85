# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""The X11 side that the benchmarks in this folder share, through ctypes.

ensure_display() runs the calling script again under xvfb-run when there is no
X display. Display opens the display, watches the root window for top-level
windows being mapped (SubstructureNotify) and waits for events with a deadline;
the scripts derive from it for what only they need (DAMAGE, pressing buttons).
"""
import ctypes
import os
import select
import shutil
import subprocess
import sys
import time

c_void_p, c_ulong, c_long, c_int, c_uint = (ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long,
                                            ctypes.c_int, ctypes.c_uint)

PROG = os.path.basename(sys.argv[0])
HERE = os.path.dirname(os.path.abspath(__file__))

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


def ensure_display():
    """Runs this script again under xvfb-run when there is no X display."""
    if not os.environ.get("DISPLAY"):
        if not shutil.which("xvfb-run"):
            sys.exit(f"{PROG}: no DISPLAY and no xvfb-run")
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1024x768x24",
                               sys.executable] + sys.argv)


x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")

x11.XOpenDisplay.restype = c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = c_ulong
x11.XDefaultRootWindow.argtypes = [c_void_p]
x11.XSelectInput.argtypes = [c_void_p, c_ulong, c_long]
x11.XPending.argtypes = [c_void_p]
x11.XNextEvent.argtypes = [c_void_p, c_void_p]
x11.XFlush.argtypes = [c_void_p]
x11.XSync.argtypes = [c_void_p, c_int]
x11.XConnectionNumber.argtypes = [c_void_p]
x11.XSetErrorHandler.restype = c_void_p
x11.XSetErrorHandler.argtypes = [c_void_p]


class XMapEvent(ctypes.Structure):
    _fields_ = [("type", c_int), ("serial", c_ulong), ("send_event", c_int),
                ("display", c_void_p), ("event", c_ulong), ("window", c_ulong),
                ("override_redirect", c_int)]


class XAnyEvent(ctypes.Structure):
    _fields_ = [("type", c_int), ("serial", c_ulong), ("send_event", c_int),
                ("display", c_void_p), ("window", c_ulong)]


class XEvent(ctypes.Union):
    _fields_ = [("type", c_int), ("xmap", XMapEvent), ("xany", XAnyEvent),
                ("pad", c_long * 24)]


ERROR_HANDLER = ctypes.CFUNCTYPE(c_int, c_void_p, c_void_p)(lambda d, e: 0)


class Display:
    def __init__(self):
        self.dpy = x11.XOpenDisplay(None)
        if not self.dpy:
            sys.exit(f"{PROG}: cannot open the display")
        x11.XSetErrorHandler(ERROR_HANDLER)  # a window may vanish under us
        self.root = x11.XDefaultRootWindow(self.dpy)
        x11.XSelectInput(self.dpy, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        x11.XSync(self.dpy, 0)
        self.fd = x11.XConnectionNumber(self.dpy)

    def next_event(self, deadline):
        """The next event, or None at the deadline (a time.monotonic() value)."""
        event = XEvent()
        while True:
            if x11.XPending(self.dpy):
                x11.XNextEvent(self.dpy, ctypes.byref(event))
                return event
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            select.select([self.fd], [], [], left)

    def drain(self):
        """Waits for the server to handle all sent so far, then drops the queued events."""
        x11.XSync(self.dpy, 0)
        event = XEvent()
        while x11.XPending(self.dpy):
            x11.XNextEvent(self.dpy, ctypes.byref(event))

    def wait_map(self, timeout=20):
        """The next top-level window mapped and the time it was seen, or None after timeout s."""
        deadline = time.monotonic() + timeout
        while True:
            event = self.next_event(deadline)
            if event is None:
                return None
            if event.type == MAP_NOTIFY and not event.xmap.override_redirect:
                return event.xmap.window, time.monotonic()


def close_window(window):
    """WM_DELETE_WINDOW, as a window manager's close button sends it."""
    subprocess.run([sys.executable, os.path.join(HERE, "..", "..", "tests", "app", "xclose.py"),
                    str(window)], check=False)
