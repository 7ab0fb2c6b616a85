# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
r"""The one helper of Lumivar's end-to-end tests and benchmarks.

A test is a function of a Session; main() runs it and turns what failed into
"FAIL: ..." lines and the exit code:

    # in tests/qt/NAME.py: the helper is in tests/e2e
    sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
    import lumivar_e2e as e2e

    def test(s):
        s.xvfb()                               # a private X server, DISPLAY set
        proc = s.start([program, "--nonsense"])
        window = s.window_of(proc)             # waits up to a minute
        if window is None:
            e2e.fail("no window")              # ends the test here
        width = s.window_info(window).get("Width")
        s.check(width == "530", f"window width {width}")   # noted, the test goes on
        s.close_window(window)
        s.check(s.exit_code(proc) == 0, "exit code")
        return "a summary for the passed line"

    sys.exit(e2e.main(test, "window end to end"))

Everything a session started (its X server, the programs, each in a process
group of its own) is ended and its folder removed on every way out: success,
failure, exception, SIGTERM/SIGINT/SIGHUP. The programs run with a clean
environment: no platform, Wayland or Qt debug setting of the caller, HOME,
XDG_CONFIG_HOME and XDG_RUNTIME_DIR in the session's folder.
Session.dbus() adds a private D-Bus session bus (for AT-SPI) on that X server.

Windows programs run under Wine in a private prefix of the session:

    env = s.wine(template)                     # WINEPREFIX and friends, DISPLAY
    proc = s.start(["wine", "lumivar.exe"], env=env)
    window = s.window_of(proc)                 # Wine's window, found as any other
    code, out = s.wine_reg(env, "query", r"HKCU\Software\Borland\Locales")

The prefix is a copy of a ready one (build-windows/wine) when there is one, else
made anew (15-20 s); every Wine process of it ends with the session.

Benchmarks use ensure_display(), Display (MapNotify on the root window) and
close_window(); the ctypes handles x11 and xtst are shared with them.
round_trip(window) waits until the program of a window has come round to
the input sent to it so far (it answers a _NET_WM_PING), before a test
looks at what it drew.

From a shell: `lumivar_e2e.py COMMAND...` runs COMMAND on a private Xvfb with
the clean environment and ends all on every way out (xvfb-run's job, without
its race for a display number); `lumivar_e2e.py --wait-window PID` waits for
the program's window (the root checks in scripts/ use both).

Importing the module changes nothing: the signal handlers come with the first
Session, DISPLAY and the bus address are set by xvfb() and dbus().
"""
import ctypes
import os
import random
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

WAIT_S = 60  # generous on a busy machine; a passing run returns at once
SCREEN = "1024x768x24"
# A Wine prefix is ready to copy once cmake/wine-run.sh has finished it.
WINE_READY = ".lumivar-ready"

# What the caller's environment must not choose for the program under test.
UNWANTED_ENV = ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM",
                "QT_QPA_PLATFORMTHEME", "QT_WAYLAND_SHELL_INTEGRATION", "QT_LOGGING_RULES",
                "QT_DEBUG_PLUGINS", "QT_ACCESSIBILITY", "LUMIVAR_READY_FD")


class Failure(Exception):
    """What failed, in words; ends the test."""


def fail(message):
    raise Failure(message)


def seed(fixed, variable="LUMIVAR_SEED"):
    """The seed of a randomised test: the number in the environment variable,
    a random one if it says "random", else the test's fixed one (every run,
    CI's included, repeats the last). The test prints the seed it took."""
    text = os.environ.get(variable, "")
    if not text:
        return fixed
    if text == "random":
        return random.randrange(1 << 30)
    try:
        return int(text, 0)
    except ValueError:
        fail(f"{variable} is \"{text}\": a number, or random")


def wait_until(predicate, timeout=WAIT_S, interval=0.05):
    """predicate()'s first true value, polled up to timeout seconds; else its last value."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() >= end:
            return value
        time.sleep(interval)


def stop(proc, grace=10):
    """Ends a process the test started (and its process group, if it leads
    one): politely, then for sure."""
    if proc is None:
        return
    _signal_group(proc, signal.SIGTERM)
    try:
        proc.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        pass
    _signal_group(proc, signal.SIGKILL)  # a process that hangs, and what it left in its group
    proc.wait()


def _signal_group(proc, sig):
    """Signals the process group of a process that Session.start() started,
    or else the process alone (it shares the caller's group)."""
    if not getattr(proc, "own_group", False):
        if proc.poll() is None:
            proc.send_signal(sig)
        return
    try:
        os.killpg(proc.pid, sig)
    except (ProcessLookupError, PermissionError):
        pass  # the group is gone


def _quit_on_signal(signum, _frame):
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, signal.SIG_IGN)  # a second signal must not cut the clean-up short
    sys.exit(128 + signum)  # SystemExit: the sessions' finally blocks run


def _quit_on_signals():
    """SIGTERM, SIGINT and SIGHUP end the script through SystemExit, so that a
    session's clean-up runs; a handler the caller installed stays. Done by the
    first Session, not at import."""
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        if signal.getsignal(sig) in (signal.SIG_DFL, signal.default_int_handler):
            signal.signal(sig, _quit_on_signal)


class Session:
    """A folder and the processes of one test; close() ends them all."""

    def __init__(self, name="lumivar"):
        _quit_on_signals()
        self.dir = tempfile.mkdtemp(prefix=f"lumivar-{name}-")
        self.procs = []
        self.failures = []
        self.wine_prefixes = []
        self.env = {k: v for k, v in os.environ.items() if k not in UNWANTED_ENV}
        for var, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"),
                         ("XDG_RUNTIME_DIR", "runtime")):
            self.env[var] = self.path(sub)
            os.mkdir(self.env[var], 0o700)

    def path(self, name):
        return os.path.join(self.dir, name)

    def __enter__(self):
        return self

    def __exit__(self, *_exc):
        self.close()

    def close(self):
        # Every process of a Wine prefix, started here or by Wine, ends with
        # its wineserver; once more after the programs have gone, in case one
        # of them was just starting and started a new server.
        for prefix in self.wine_prefixes:
            _end_wine(self.env, prefix)
        for proc in reversed(self.procs):  # the programs before their X server
            stop(proc)
        self.procs = []
        for prefix in self.wine_prefixes:
            _end_wine(self.env, prefix)
        self.wine_prefixes = []
        shutil.rmtree(self.dir, ignore_errors=True)

    # -- failures --------------------------------------------------------------
    def check(self, ok, message):
        """Notes message as a failure unless ok; the test goes on."""
        if not ok:
            print(f"FAIL: {message}", file=sys.stderr, flush=True)
            self.failures.append(message)
        return ok

    # -- processes -------------------------------------------------------------
    def start(self, args, env=None, output=None, **popen):
        """Starts args in a process group of its own with the session's clean
        environment (plus env); stdout and stderr go to output (a file in the
        session's folder by default, read back with output_of())."""
        if output is None:
            output = self.path(f"out-{len(self.procs)}")
        with open(output, "wb") as out:
            proc = subprocess.Popen(args, env=dict(self.env, **(env or {})),
                                    stdin=popen.pop("stdin", subprocess.DEVNULL),
                                    stdout=popen.pop("stdout", out), stderr=popen.pop("stderr", out),
                                    start_new_session=True, **popen)
        proc.output = output
        proc.own_group = True
        self.procs.append(proc)
        return proc

    @staticmethod
    def output_of(proc, last_lines=None):
        with open(proc.output, errors="replace") as f:
            lines = f.read().splitlines()
        return "\n".join(lines[-last_lines:] if last_lines else lines)

    @staticmethod
    def running(proc):
        return proc.poll() is None

    def exit_code(self, proc, timeout=WAIT_S):
        """The exit code once proc ends, or None if it still runs after timeout s."""
        try:
            return proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    # -- the X server ----------------------------------------------------------
    def xvfb(self, screen=SCREEN, tcp=False, autorepeat=True):
        """Starts a private Xvfb and points DISPLAY at it (here and for the programs).

        Xvfb picks a free display number itself (-displayfd): no race with other
        servers. -noreset: by default it resets when its last client leaves,
        and a program connecting during the reset is refused. tcp: it also
        listens on TCP without access control, for programs in a chroot of
        this machine (127.0.0.1:NUMBER). autorepeat False: a key held down
        does not repeat."""
        listen = ["-listen", "tcp", "-ac"] if tcp else ["-nolisten", "tcp"]
        repeat = [] if autorepeat else ["-r"]
        number = self._announced(lambda fd: ["Xvfb", "-displayfd", fd, "-noreset", *listen,
                                             *repeat, "-screen", "0", screen], "Xvfb")
        if not number.isdigit():
            fail(f"Xvfb announced no display number but {number!r}")
        display = ":" + number
        self.env["DISPLAY"] = os.environ["DISPLAY"] = display
        return display

    def dbus(self):
        """Starts a private D-Bus session bus and points DBUS_SESSION_BUS_ADDRESS
        at it (here and for the programs); an accessibility bus of the caller's
        is forgotten. Call it after xvfb(): the services the bus starts (the
        accessibility bus) see the private display."""
        address = self._announced(lambda fd: ["dbus-daemon", "--session", "--nofork",
                                              "--nopidfile", f"--print-address={fd}"],
                                  "dbus-daemon")
        for env in (self.env, os.environ):
            env["DBUS_SESSION_BUS_ADDRESS"] = address
            env.pop("AT_SPI_BUS_ADDRESS", None)
        return address

    def _announced(self, command, name):
        """Starts command(fd) and reads the line it writes to fd once it is
        ready (a display number, a bus address)."""
        read_end, write_end = os.pipe()
        proc = self.start(command(str(write_end)), pass_fds=(write_end,))
        os.close(write_end)
        line = b""
        end = time.monotonic() + WAIT_S
        while not line.endswith(b"\n") and time.monotonic() < end:
            if select.select([read_end], [], [], end - time.monotonic())[0]:
                chunk = os.read(read_end, 256)
                if not chunk:
                    break
                line += chunk
        os.close(read_end)
        if not line.endswith(b"\n"):
            fail(f"{name} did not start within {WAIT_S} s: {self.output_of(proc, 5)}")
        return line.decode().strip()

    def x(self, *args, check=False):
        """Runs an X tool (xdotool, xwininfo, xprop, import) against the display;
        its standard output, or "" when it failed or still ran after WAIT_S
        (a busy machine may hold up a screenshot or a long text for seconds)."""
        args = [str(arg) for arg in args]
        try:
            done = subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=WAIT_S)
        except subprocess.TimeoutExpired:
            done = None
        if check and (done is None or done.returncode != 0):
            fail(f"{' '.join(args)} failed: {done.stderr.strip() if done else 'timed out'}")
        return done.stdout if done and done.returncode == 0 else ""

    def find_windows(self, pid=None, name=None, cls=None, visible=True):
        """The ids of the windows with all of pid, name (a regex) and class (a regex)."""
        args = ["xdotool", "search", "--all"] + (["--onlyvisible"] if visible else [])
        if pid is not None:
            args += ["--pid", str(pid)]
        if cls is not None:
            args += ["--class", cls]
        args += ["--name", name or ""]
        return [int(w) for w in self.x(*args).split()]

    def window_of(self, proc, name="^Lumivar$", timeout=WAIT_S):
        """The first mapped window of proc named name, waiting up to timeout s;
        None once the time is up or the process ended without one."""
        def found():
            ids = self.find_windows(pid=proc.pid, name=name)
            return ids[0] if ids else (None if self.running(proc) else "ended")
        window = wait_until(found, timeout)
        return window if isinstance(window, int) else None

    def window_info(self, window):
        """xwininfo's fields ("Width", "Map State", ...) of a window; {} if it is gone."""
        info = {}
        for line in self.x("xwininfo", "-id", str(window)).splitlines():
            key, sep, value = line.strip().partition(": ")
            if sep:
                info[key] = value.strip()
        return info

    # -- Wine --------------------------------------------------------------------
    def wine(self, template=None):
        """A private Wine prefix in the session's folder; the environment that
        runs programs in it, for start(..., env=...) and wine_reg().

        The prefix is a copy of template when that is a ready prefix (it holds
        .lumivar-ready, as cmake/wine-run.sh leaves build-windows/wine), else
        made with wineboot -i. Its windows are unmanaged (X11 Driver, Managed
        N): without a window manager Wine would wait 2 s whenever one is
        hidden. Its graphics driver is X11 (a template made for console programs
may have none). So they are override-redirect X windows, framed by Wine
        itself: an X window's size is the whole window's, frame and caption
        included. No Mono or Gecko is offered. DISPLAY is the session's X
        server when xvfb() ran. At close() every process of the prefix is
        ended (wineserver -k) before the folder goes."""
        if shutil.which("wine") is None:
            fail("wine is not installed (Debian package wine)")
        prefix = self.path("wine")
        number = 1
        while os.path.exists(prefix):
            number += 1
            prefix = self.path(f"wine-{number}")
        env = {"WINEPREFIX": prefix, "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}
        self.wine_prefixes.append(prefix)
        if template and os.path.isfile(os.path.join(template, WINE_READY)):
            shutil.copytree(template, prefix, symlinks=True)
        else:
            # No display for setting up: nothing of it needs one.
            setup = dict({k: v for k, v in self.env.items() if k != "DISPLAY"}, **env)
            done = _run(["wine", "wineboot", "-i"], setup, timeout=5 * WAIT_S)
            _run([_wineserver(), "-w"], setup)  # until all it started has finished
            if done.returncode != 0 or not os.path.isdir(os.path.join(prefix, "drive_c")):
                fail(f"wineboot -i failed ({done.returncode}) to make the Wine prefix {prefix}: "
                     f"{done.stdout[-500:]}")
        for key, name, value in ((r"HKCU\Software\Wine\X11 Driver", "Managed", "N"),
                                 (r"HKCU\Software\Wine\Drivers", "Graphics", "x11")):
            done = _run(["wine", "reg", "add", key, "/v", name, "/t", "REG_SZ", "/d", value, "/f"],
                        dict(self.env, **env))
            if done.returncode != 0:
                fail(f"cannot set {key}\\{name} in {prefix}: {done.stdout.strip()}")
        if "DISPLAY" in self.env:
            env["DISPLAY"] = self.env["DISPLAY"]
        return env

    def wine_wait(self, env):
        """Waits until the wineserver of env's prefix has ended (it ends a
        few seconds after its last program, having saved the registry)."""
        _run([_wineserver(), "-w"], dict(self.env, **env))

    def wine_reg(self, env, *args):
        """Runs `wine reg ARGS...` in the prefix of env (from wine()); its exit
        code and standard output (with Unix line ends)."""
        done = _run(["wine", "reg", *[str(arg) for arg in args]], dict(self.env, **env),
                    stderr=subprocess.PIPE)
        return done.returncode, done.stdout.replace("\r\n", "\n")

    def screenshot(self, window, path):
        self.x("import", "-window", str(window), path, check=True)
        return path

    def close_window(self, window):
        close_window(window)


def _run(command, env, timeout=WAIT_S, stderr=subprocess.STDOUT):
    """Runs command to its end; its output is in the result's stdout (with
    stderr unless that is given). A command that outlives timeout counts as
    failed (exit code -1)."""
    try:
        return subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=stderr, text=True, errors="replace", timeout=timeout)
    except subprocess.TimeoutExpired as expired:
        out = expired.stdout or b""
        out = out.decode(errors="replace") if isinstance(out, bytes) else out
        return subprocess.CompletedProcess(command, -1, out + f"\n(timed out after {timeout} s)")


def _wineserver():
    """Debian's wineserver: on the PATH, or the 64-bit one of package wine64."""
    return shutil.which("wineserver") or "/usr/lib/wine/wineserver64"


def _end_wine(env, prefix):
    """Ends the wineserver of prefix and with it every process of the prefix.
    wineserver -k waits until the server has gone (and kills it for sure
    after a while); it fails when none runs, so it is repeated until then: a
    process that was starting meanwhile may have started a new one."""
    for _ in range(10):
        if not os.path.isdir(prefix) or _run([_wineserver(), "-k"],
                                             dict(env, WINEPREFIX=prefix)).returncode != 0:
            return


def main(test, name):
    """Runs test(session); prints the failures, or "NAME: passed" and what the
    test returned (a summary); the exit code."""
    with Session(name.split()[0]) as session:
        try:
            summary = test(session)
        except Failure as failure:
            session.check(False, str(failure))
    if session.failures:
        return 1
    print(f"{name}: passed" + (f" ({summary})" if summary else ""), flush=True)
    return 0


# -- X11 through ctypes, for closing windows and for the benchmarks --------------
c_void_p, c_ulong, c_long, c_int, c_uint = (ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long,
                                            ctypes.c_int, ctypes.c_uint)
PROG = os.path.basename(sys.argv[0])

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
x11.XInternAtom.restype = c_ulong
x11.XInternAtom.argtypes = [c_void_p, ctypes.c_char_p, c_int]
x11.XSendEvent.argtypes = [c_void_p, c_ulong, c_int, c_long, c_void_p]
x11.XCloseDisplay.argtypes = [c_void_p]

MAP_NOTIFY = 19
CLIENT_MESSAGE = 33
STRUCTURE_NOTIFY_MASK = 1 << 17
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class XMapEvent(ctypes.Structure):
    _fields_ = [("type", c_int), ("serial", c_ulong), ("send_event", c_int),
                ("display", c_void_p), ("event", c_ulong), ("window", c_ulong),
                ("override_redirect", c_int)]


class XAnyEvent(ctypes.Structure):
    _fields_ = [("type", c_int), ("serial", c_ulong), ("send_event", c_int),
                ("display", c_void_p), ("window", c_ulong)]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", c_int), ("serial", c_ulong), ("send_event", c_int),
                ("display", c_void_p), ("window", c_ulong), ("message_type", c_ulong),
                ("format", c_int), ("data", c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("type", c_int), ("xmap", XMapEvent), ("xany", XAnyEvent),
                ("xclient", XClientMessageEvent), ("pad", c_long * 24)]


ERROR_HANDLER = ctypes.CFUNCTYPE(c_int, c_void_p, c_void_p)(lambda d, e: 0)


def close_window(window):
    """WM_DELETE_WINDOW, as a window manager's close button sends it."""
    display = x11.XOpenDisplay(None)
    if not display:
        fail("cannot open the display to close a window")
    event = XEvent()
    event.xclient.type = CLIENT_MESSAGE
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


def round_trip(window, timeout=WAIT_S):
    """Whether the program of window has come round to a _NET_WM_PING sent
    to it now, within timeout s: it has then read the input the X server
    gave it before (a program that is slow to come round has not). The
    answer comes to the root window, as to a window manager."""
    display = Display()
    try:
        # Qt answers with StructureNotify, others with SubstructureNotify.
        x11.XSelectInput(display.dpy, display.root, STRUCTURE_NOTIFY_MASK | SUBSTRUCTURE_NOTIFY_MASK)
        protocols = x11.XInternAtom(display.dpy, b"WM_PROTOCOLS", 0)
        ping = x11.XInternAtom(display.dpy, b"_NET_WM_PING", 0)
        stamp = random.randrange(1, 1 << 31)  # tells our answer from any other
        event = XEvent()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = protocols
        event.xclient.format = 32
        event.xclient.data[0] = ping
        event.xclient.data[1] = stamp
        event.xclient.data[2] = window
        x11.XSendEvent(display.dpy, window, 0, 0, ctypes.byref(event))
        x11.XFlush(display.dpy)
        deadline = time.monotonic() + timeout
        while True:
            answer = display.next_event(deadline)
            if answer is None:
                return False
            if (answer.type == CLIENT_MESSAGE and answer.xclient.data[0] == ping
                    and answer.xclient.data[1] == stamp):
                return True
    finally:
        x11.XCloseDisplay(display.dpy)


def ensure_display():
    """Without an X display, runs this script again as the command of
    run_on_xvfb() (see the end of this file): the X server is then no child of
    the script, which may wait for its own children."""
    if not os.environ.get("DISPLAY"):
        os.execv(sys.executable, [sys.executable, os.path.abspath(__file__), sys.executable]
                 + sys.argv)


class Display:
    """An X connection watching the root for top-level windows being mapped."""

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


def run_on_xvfb(command, tcp=False):
    """Runs command on a private Xvfb with the clean environment, as xvfb-run
    does but without its race for a display number; its exit code. With
    --listen-tcp the server is also reached as 127.0.0.1$DISPLAY (a chroot)."""
    with Session("xvfb") as session:
        try:
            session.xvfb(tcp=tcp)
        except Failure as failure:
            print(f"FAIL: {failure}", file=sys.stderr)
            return 1
        proc = session.start(command, stdin=None, stdout=None, stderr=None)
        return proc.wait()


def _alive(pid):
    """Whether process pid runs (a zombie has ended)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rpartition(")")[2].split()[0] != "Z"
    except (FileNotFoundError, IndexError):
        return False


def wait_window(pid, name="^Lumivar$", timeout=WAIT_S):
    """The first mapped window named name on $DISPLAY, waiting while process
    pid runs (any process: a program in a chroot is found by its name), up to
    timeout s; None when the time is up or the process ended without one."""
    def found():
        done = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                              capture_output=True, text=True, check=False)
        ids = done.stdout.split()
        return int(ids[0]) if ids else (None if _alive(pid) else "ended")
    window = wait_until(found, timeout, interval=0.5)
    return window if isinstance(window, int) else None


USAGE = """usage: lumivar_e2e.py [--listen-tcp] COMMAND [ARGUMENT...]
       lumivar_e2e.py --wait-window PID [SECONDS]

The first runs COMMAND on a private Xvfb (see run_on_xvfb). The second waits
on $DISPLAY for Lumivar's window while process PID runs (60 s unless SECONDS)
and prints its id; exit code 1 when none came."""

if __name__ == "__main__":
    args = sys.argv[1:]
    if not args or args[0] in ("-h", "--help"):
        sys.exit(USAGE)
    if args[0] == "--wait-window":
        if len(args) not in (2, 3) or not all(arg.isdigit() for arg in args[1:]):
            sys.exit(USAGE)
        found = wait_window(int(args[1]), timeout=int(args[2]) if len(args) == 3 else WAIT_S)
        if found is None:
            sys.exit(f"{PROG}: no window of Lumivar on {os.environ.get('DISPLAY')}")
        print(found)
        sys.exit(0)
    tcp = args[0] == "--listen-tcp"
    sys.exit(run_on_xvfb(args[1:] if tcp else args, tcp=tcp) if args[tcp:] else USAGE)
