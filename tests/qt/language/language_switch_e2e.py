#!/usr/bin/python3
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""The language button end to end, on a private X server:

    language_switch_e2e.py PROGRAM MODULE REAPER DIEATSTART

PROGRAM and its English MODULE are copied into a folder whose path holds
blanks, quotes, "$", an umlaut, a byte that is no UTF-8 and a control byte.
The program is started there in the C locale with a fresh config folder,
and the language button is clicked with the mouse. Checked: the override "ENU"
is stored under exactly that path, the old instance ends with exit code 0, a
new instance of the same file shows its window, and that window differs from
the German one where the button is; clicking there removes the override and
brings back the German window. With LANG=en_US.UTF-8 the first window is English,
"Deutsch" gives German and "English" there English again; with en_GB.UTF-8
the first window is English. A program file replaced while it runs (an
upgrade) is relaunched from the new file. Last, the faults through the real
button: a config folder that cannot be made, the store's lock held by
another process, a damaged module, a new instance that dies at start
(DIEATSTART preloaded, armed once the first window is up), the module gone
between the switch's check and the new instance's start (the new instance
comes up German and is ended), the old instance
ended by SIGTERM, SIGHUP or SIGINT while the new one hangs stopped (the new
one must be ended and reaped, the store put back), a write-protected
store file (run without the capability to override file modes), a missing
module in a folder whose name is markup, a read-only and a full config
folder: each shows the error box of the running instance, which keeps its
window and values and leaves the store as it was. The error boxes are shot
into LUMIVAR_E2E_SHOTS (a folder) when it is set. Last, on an X server of
its own, the display lost while the new instance hangs stopped: the same.

REAPER (tests/qt/language/reaper.cpp) runs the program as a subreaper, so the
detached new instances become its children and their exit codes are seen.
"""
import fcntl
import os
import select
import shutil
import signal
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
import lumivar_e2e as e2e  # noqa: E402
import knowledge  # noqa: E402

_LEFT, _TOP, _WIDTH, _HEIGHT = knowledge.CONTROLS["ButtonLanguage"]
BUTTON = knowledge.centre("ButtonLanguage")  # the language button, in window coordinates
# Its pixels tell the window's language.
BUTTON_AREA = ("-crop", f"{_WIDTH}x{_HEIGHT}+{_LEFT}+{_TOP}", "+repage")
AWAY = ("1000", "700")  # a pointer position off the window: no hover highlight


class LanguageRun:
    """The program below a reaper, its windows and the store it writes."""

    def __init__(self, s, program, module, reaper, dieatstart):
        self.s = s
        self.program = program
        self.reaper, self.dieatstart = reaper, os.path.realpath(dieatstart)
        self.dir = s.path("photo tools $HOME 'q' \"Größe\" " + os.fsdecode(b"\xff\x01"))
        os.makedirs(self.dir)
        self.exe = os.path.join(self.dir, "lumivar")
        shutil.copy(program, self.exe)
        shutil.copy(module, self.exe + ".ENU")
        shutil.copy(module, self.exe + ".EN")
        self.config = s.path("config")
        self.store = os.path.join(self.config, "Borland", "Locales")
        self.exits = s.path("exits")
        self.reaper_proc = None
        self.ready = None  # the pipe on which the instance started last says it is ready
        self.pids = []  # every instance seen, ended for sure at the end
        self.value_line = self.line("ENU")
        for var in ("LC_ALL", "LC_MESSAGES", "LANGUAGE"):
            s.env.pop(var, None)
        s.env.update(LANG="C", XDG_CONFIG_HOME=self.config)

    def xdo(self, *args):
        return self.s.x("xdotool", *args)

    # -- processes -------------------------------------------------------------
    def start(self, prefix=(), exe=None, env=None):
        """Starts the program below a fresh reaper (after prefix, a command
        that execs what follows it). It reports its first paint on a pipe, as
        an instance started by the switch does; new_window() waits for that."""
        with open(self.exits, "wb"):
            pass
        self.close_ready()
        self.ready, ready_write = os.pipe()
        try:
            self.reaper_proc = self.s.start(
                [*prefix, self.reaper, self.exits, exe or self.exe],
                env=dict(env or {}, LUMIVAR_READY_FD=str(ready_write)), pass_fds=(ready_write,))
        finally:
            os.close(ready_write)

    def close_ready(self):
        if self.ready is not None:
            os.close(self.ready)
            self.ready = None

    def wait_ready(self):
        """Once the instance the test started has painted its window and
        takes input (its ready word), or it failed to."""
        readable, _, _ = select.select([self.ready], [], [], e2e.WAIT_S)
        word = os.read(self.ready, 64) if readable else b""
        self.close_ready()
        if not word.startswith(b"ready"):
            e2e.fail("the program did not report its first paint"
                     + (f" within {e2e.WAIT_S} s" if not readable else f": {word!r}"))

    def stop(self, pid):
        """Ends the program, and with it its reaper."""
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        self.wait_exit(pid)
        if self.reaper_proc is not None:
            self.s.exit_code(self.reaper_proc)
        self.reaper_proc = None

    def kill_instances(self):
        """Ends every instance seen that still runs the program from our folder."""
        for pid in self.pids:
            try:
                if os.readlink(f"/proc/{pid}/exe").startswith(self.s.dir):
                    os.kill(pid, signal.SIGKILL)
            except OSError:
                pass  # gone

    def exit_lines(self):
        with open(self.exits, errors="replace") as f:
            return f.read().splitlines()

    def wait_exit(self, pid):
        """How process pid ended ("exit 0", "signal 15"), once the reaper logged it."""
        def ended():
            return next((line.split(" ", 1)[1] for line in self.exit_lines()
                         if line.startswith(f"{pid} ")), None)
        how = e2e.wait_until(ended, interval=0.1)
        if how is None:
            e2e.fail(f"process {pid} did not end")
        return how

    # -- windows ---------------------------------------------------------------
    def windows(self):
        """The visible top-level windows titled Lumivar."""
        return self.s.find_windows(name="^Lumivar$")

    def pid_of(self, window):
        pid = self.xdo("getwindowpid", window).strip()
        return int(pid) if pid.isdigit() else None

    def new_window(self, old=None):
        """The one visible Lumivar window once it belongs to a process other
        than old (X may give the new window the id the old one had), and its
        process id; without old, once the instance started last has painted
        it."""
        def found():
            ids = self.windows()
            if len(ids) == 1:
                pid = self.pid_of(ids[0])
                if pid is not None and pid != old:
                    return ids[0], pid
            return None
        got = e2e.wait_until(found, interval=0.1)
        if got is None:
            e2e.fail(f"no new Lumivar window (old process: {old or 'none'}; "
                     f"visible: {self.windows()})")
        self.pids.append(got[1])
        if old is None and self.ready is not None:
            self.wait_ready()
        return got

    def shot(self, window, *options):
        """The window's pixels now (import's options), or None."""
        shot = subprocess.run(["import", "-window", str(window), *options, "rgb:-"],
                              env=self.s.env, capture_output=True, timeout=e2e.WAIT_S)
        return shot.stdout if shot.returncode == 0 else None

    def settled_pixels(self, window, *options):
        """The window's pixels once they have settled (two shots alike), with
        the pointer away from it, after its program has come round to what
        was sent to it (a busy one may not even have begun to draw it)."""
        self.xdo("mousemove", *AWAY)
        if not e2e.round_trip(window):
            e2e.fail(f"the program of window {window} did not come round within {e2e.WAIT_S} s")
        previous = None

        def settled():
            nonlocal previous
            time.sleep(0.1)
            shot = self.shot(window, *options)
            done = shot if shot is not None and shot == previous else None
            previous = shot
            return done
        pixels = e2e.wait_until(settled, interval=0)
        if pixels is None:
            e2e.fail(f"the window {window} did not settle")
        return pixels

    def shows(self, window, expected, *options):
        """Whether the window's pixels become expected, with the pointer away
        from it: a busy program may still be painting what came before."""
        self.xdo("mousemove", *AWAY)
        return bool(e2e.wait_until(lambda: self.shot(window, *options) == expected, interval=0.1))

    def button_pixels(self, window):
        return self.settled_pixels(window, *BUTTON_AREA)

    def button_shows(self, window, expected):
        return self.shows(window, expected, *BUTTON_AREA)

    def click_button(self, window):
        """Clicks the language button, then takes the pointer away: a new
        window comes up without the pointer on its button (no hover that its
        program would have to take back before it is looked at)."""
        self.xdo("mousemove", "--window", window, *map(str, BUTTON), "click", "1",
                 "mousemove", *AWAY)

    def type_value(self, window):
        """A value in a box."""
        self.xdo("mousemove", "--window", window, "250", "40", "click", "1", "type", "50")

    def first_window(self, expected, label):
        """A fresh run's first window, its button as expected."""
        self.start()
        window, pid = self.new_window()
        if not self.button_shows(window, expected):
            e2e.fail(f"{label}: the first window's language is not as expected")
        return window, pid

    # -- the store -------------------------------------------------------------
    def store_bytes(self):
        with open(self.store, "rb") as f:
            return f.read()

    def line(self, code):
        """The value line of our program in the store, as the store writes it."""
        escaped = (os.fsencode(self.exe).replace(b"\\", b"\\\\").replace(b'"', b'\\"')
                   .replace(b"\x01", b"\\x01"))
        return b'"' + escaped + b'"="' + code.encode() + b'"'

    def stored(self, line):
        try:
            return line in self.store_bytes().split(b"\n")
        except OSError:
            return False

    def has_value(self):
        """Whether the store holds any value for our program."""
        prefix = self.line("")[:-1]
        try:
            return any(line.startswith(prefix) for line in self.store_bytes().split(b"\n"))
        except OSError:
            return False

    def runs_exe(self, pid):
        try:
            return os.readlink(f"/proc/{pid}/exe") == self.exe
        except OSError:
            return False

    # -- the checks ------------------------------------------------------------
    def switch_language(self, window, pid, code, expected, label):
        """Clicks the language button and expects the switch: the old instance
        ends with 0, code is stored under the program path (None: no value is
        there), and the new
        instance runs the program file with a button that looks like expected.
        The new window and process."""
        self.click_button(window)
        window, new = self.new_window(pid)
        if self.wait_exit(pid) != "exit 0":
            e2e.fail(f"{label}: the old instance did not end with 0")
        if code is None and self.has_value():
            e2e.fail(f"{label}: a value is still stored")
        if code is not None and not self.stored(self.line(code)):
            e2e.fail(f"{label}: {code} not stored")
        if not self.runs_exe(new):
            e2e.fail(f"{label}: the new instance is not {self.exe!r}")
        if not self.button_shows(window, expected):
            e2e.fail(f"{label}: the new window is not as expected")
        return window, new

    def expect_error_box(self, window, pid, shot):
        """A fault: clicks the language button and expects the error box of
        that same process; the box is shot and confirmed; then the window is
        still there, its pixels (values included) as before, and no other
        instance was started."""
        # The button takes the focus (pressed, released elsewhere), as the
        # click will give it; the box hands it back.
        self.xdo("mousemove", "--window", window, *map(str, BUTTON), "mousedown", "1",
                 "mousemove", *AWAY, "mouseup", "1")
        before = self.settled_pixels(window)
        self.click_button(window)
        boxes = e2e.wait_until(lambda: [w for w in self.windows() if w != window])
        if not boxes:
            e2e.fail(f"no error box for {shot}")
        box = boxes[0]
        if self.pid_of(box) != pid:
            e2e.fail(f"the box of {shot} is not from {pid}")
        self.settled_pixels(box)  # drawn, for the shot
        self.s.x("import", "-window", box, shot)
        if subprocess.run(["xdotool", "windowactivate", "--sync", str(box), "key", "Return"],
                          env=self.s.env, capture_output=True, timeout=e2e.WAIT_S).returncode:
            self.xdo("key", "Return")
        left = e2e.wait_until(lambda: self.windows() == [window])
        if not left:
            e2e.fail(f"after the box of {shot}: windows {self.windows()}")
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            e2e.fail(f"the program ended after the box of {shot}")
        if len(self.exit_lines()) != 1:
            e2e.fail(f"an instance started or ended for {shot}: {self.exit_lines()}")
        if not self.shows(window, before):
            e2e.fail(f"the window changed after the box of {shot}")


def switch_to_stopped_instance(run, stop, what, env):
    """Starts the program, clicks the language button and returns (pid, new
    instance's pid) once the new instance hangs stopped before its window."""
    # A sanitizer build refuses a preloaded library ahead of its runtime
    # unless told not to check the order.
    asan = ":".join(filter(None, (os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0")))
    run.start(env=dict(env, LD_PRELOAD=run.dieatstart, LUMIVAR_E2E_STOP=stop, ASAN_OPTIONS=asan))
    window, pid = run.new_window()
    open(stop, "wb").close()
    run.click_button(window)
    child = e2e.wait_until(lambda: stopped_child(pid), interval=0.1)
    os.remove(stop)
    if child is None:
        e2e.fail(f"{what}: no stopped new instance")
    return pid, child


def check_ended_and_put_back(run, s, pid, child, before, what):
    """After the old instance has ended: no new instance left behind, the
    store as it was before the click."""
    if os.path.exists(f"/proc/{child}"):
        os.kill(child, signal.SIGKILL)
        e2e.fail(f"{what}: the new instance was left behind")
    s.check(run.store_bytes() == before, f"{what}: the store was not put back")
    run.stop(pid)


def stopped_child(pid):
    """The pid of a stopped child of process pid, or None."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if fields[0] == "T" and int(fields[1]) == pid:
            return int(entry)
    return None


def no_file_mode_override():
    """The command prefix that drops the capability to override file modes
    (as root: from the bounding set); none for other users."""
    if os.getuid() != 0:
        return []
    return ["setpriv", "--inh-caps=-all", "--bounding-set=-dac_override,-dac_read_search", "--"]


def mount_namespace():
    """The command that gives a program a mount namespace of its own (root, or
    user namespaces), or None."""
    if any(subprocess.run(["unshare", option, "true"], capture_output=True).returncode == 0
           for option in ("-rm", "-m")):
        return ["unshare", "-m"] if os.getuid() == 0 else ["unshare", "-rm"]
    return None


def switch_and_back(run):
    """C locale, nothing stored: German; "English" stores ENU, "Deutsch"
    removes it (the C locale gives German by itself)."""
    window, pid = run.new_window()
    if not run.runs_exe(pid):
        e2e.fail(f"first instance is not {run.exe!r}")
    german = run.button_pixels(window)

    run.click_button(window)
    window, new = run.new_window(pid)
    if run.wait_exit(pid) != "exit 0":
        e2e.fail("first instance did not end with exit code 0")
    if not run.stored(run.value_line):
        e2e.fail("override ENU not stored under the program path")
    if not run.runs_exe(new):
        e2e.fail(f"new instance is not {run.exe!r}")
    english = run.button_pixels(window)
    if english == german:
        e2e.fail("new window still shows the German button")

    window, pid = run.switch_language(window, new, None, german, "Deutsch")
    run.stop(pid)
    return german, english


def desktop_languages(run, german, english):
    """An English desktop: English first; "Deutsch" gives German (DEU stored),
    "English" there English again. A British one, nothing stored: English
    through lumivar.EN."""
    run.s.env.update(LANG="en_US.UTF-8")
    shutil.rmtree(run.config, ignore_errors=True)
    window, pid = run.first_window(english, "en_US")
    window, pid = run.switch_language(window, pid, "DEU", german, "en_US, Deutsch")
    window, pid = run.switch_language(window, pid, "ENU", english, "en_US, English")
    run.stop(pid)

    run.s.env.update(LANG="en_GB.UTF-8")
    shutil.rmtree(run.config, ignore_errors=True)
    _, pid = run.first_window(english, "en_GB")
    run.stop(pid)


def faults(run, s):
    """Faults through the real button, German window (C locale)."""
    run.s.env.update(LANG="C")
    shots = os.environ.get("LUMIVAR_E2E_SHOTS") or s.dir
    os.makedirs(shots, exist_ok=True)

    def shot(name):
        return os.path.join(shots, f"fault-{name}.png")

    # Config folder below a file: the key cannot be made.
    open(s.path("file"), "wb").close()
    run.s.env.update(XDG_CONFIG_HOME=s.path("file/config"))
    run.start()
    window, pid = run.new_window()
    run.type_value(window)
    run.expect_error_box(window, pid, shot("folder-is-a-file"))
    run.stop(pid)
    run.s.env.update(XDG_CONFIG_HOME=run.config)
    shutil.rmtree(run.config, ignore_errors=True)
    os.makedirs(os.path.dirname(run.store))
    before = b'; mine\r\n"/opt/other"="ENU"'
    with open(run.store, "wb") as f:
        f.write(before)

    def store_kept(label):
        s.check(run.store_bytes() == before, f"{label}: the store changed")

    # The store's lock held by another process: the box comes after the retry.
    run.start()
    window, pid = run.new_window()
    run.type_value(window)
    lock = os.open(os.path.dirname(run.store), os.O_RDONLY | os.O_DIRECTORY)
    try:
        fcntl.flock(lock, fcntl.LOCK_EX)
        run.expect_error_box(window, pid, shot("locked"))
    finally:
        os.close(lock)
    store_kept("locked")

    # A damaged English module beside the program.
    module = run.exe + ".ENU"
    with open(module, "rb") as f:
        intact = f.read()
    with open(module, "wb") as f:
        f.write(intact[:-3])
    run.expect_error_box(window, pid, shot("damaged-module"))
    with open(module, "wb") as f:
        f.write(intact)
    store_kept("damaged module")

    # A new instance that dies at start: the old one keeps its window, and
    # the store is put back.
    run.stop(pid)
    armed = s.path("die-armed")
    # A program built with AddressSanitizer wants its runtime first in the
    # library list; the preloaded library comes before it here.
    asan = ":".join(filter(None, (os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0")))
    run.start(env={"LD_PRELOAD": run.dieatstart, "LUMIVAR_E2E_DIE": armed,
                   "ASAN_OPTIONS": asan})
    window, pid = run.new_window()
    run.type_value(window)
    open(armed, "wb").close()
    run.expect_error_box(window, pid, shot("new-instance-dies"))
    s.check(run.store_bytes() == before, "new instance died: the store was not put back")
    run.stop(pid)

    # The English module gone after the switch checked it, before the new
    # instance reads it: the new instance comes up German, so the switch is
    # undone, the store put back, and the old instance's box says why (look
    # at the shot).
    hide = s.path("hide-armed")
    run.start(env={"LD_PRELOAD": run.dieatstart, "LUMIVAR_E2E_HIDE": hide,
                   "LUMIVAR_E2E_MODULE": module, "ASAN_OPTIONS": asan})
    window, pid = run.new_window()
    open(hide, "wb").close()
    run.click_button(window)
    box = e2e.wait_until(lambda: next((w for w in run.windows()
                                       if w != window and run.pid_of(w) == pid), None))
    if box is None:
        e2e.fail("module gone meanwhile: no error box from the old instance")
    run.settled_pixels(box)  # drawn, for the shot
    run.s.x("import", "-window", box, shot("new-instance-german"))
    if subprocess.run(["xdotool", "windowactivate", "--sync", str(box), "key", "Return"],
                      env=run.s.env, capture_output=True, timeout=e2e.WAIT_S).returncode:
        run.xdo("key", "Return")
    s.check(e2e.wait_until(lambda: run.windows() == [window]),
            f"module gone meanwhile: windows {run.windows()}")
    s.check(not os.path.exists(module), "module gone meanwhile: the module was not hidden")
    s.check(run.store_bytes() == before, "module gone meanwhile: the store was not put back")
    os.rename(module + ".hidden", module)
    os.remove(hide)
    run.stop(pid)

    # The old instance ended by a signal while the new one hangs stopped
    # before its window: the new one is ended and reaped, the store put back.
    stop = s.path("stop-armed")
    for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        pid, child = switch_to_stopped_instance(run, stop, sig.name, {})
        os.kill(pid, sig)
        s.check(run.wait_exit(pid) == f"signal {int(sig)}",
                f"{sig.name}: the old instance did not end by its signal")
        check_ended_and_put_back(run, s, pid, child, before, sig.name)

    # The new instance fails while another process holds the store's lock:
    # the value cannot be put back, and the box says so, and where (look at
    # the shot).
    run.start(env={"LD_PRELOAD": run.dieatstart, "LUMIVAR_E2E_STOP": stop,
                   "ASAN_OPTIONS": asan})
    window, pid = run.new_window()
    open(stop, "wb").close()
    lock = os.open(os.path.dirname(run.store), os.O_RDONLY | os.O_DIRECTORY)

    def hold_lock_and_kill_new_instance():
        child = e2e.wait_until(lambda: stopped_child(pid), interval=0.1)
        if child is not None:
            fcntl.flock(lock, fcntl.LOCK_EX)
            os.kill(child, signal.SIGKILL)
    helper = threading.Thread(target=hold_lock_and_kill_new_instance)
    helper.start()
    try:
        run.expect_error_box(window, pid, shot("not-put-back"))
    finally:
        helper.join()
        os.close(lock)
        os.remove(stop)
    s.check(run.stored(run.value_line), "not put back: ENU is not what the store holds")
    run.stop(pid)
    with open(run.store, "wb") as f:
        f.write(before)

    # The program file replaced while it runs (an upgrade renames a new file
    # over it): the switch starts the new file.
    run.start()
    window, old = run.new_window()
    shutil.copy(run.exe, run.exe + ".new")
    os.rename(run.exe + ".new", run.exe)
    run.click_button(window)
    window, pid = run.new_window(old)
    if run.wait_exit(old) != "exit 0":
        e2e.fail("upgrade: the old instance did not end with 0")
    s.check(os.stat(f"/proc/{pid}/exe").st_ino == os.stat(run.exe).st_ino,
            "upgrade: the new instance does not run the new file")
    s.check(run.stored(run.value_line), "upgrade: ENU not stored under the program path")
    run.stop(pid)

    # A write-protected store file, the program run without the capability
    # to override file modes.
    with open(run.store, "wb") as f:
        f.write(before)
    os.chmod(run.store, 0o444)
    run.start(prefix=no_file_mode_override())
    window, pid = run.new_window()
    run.type_value(window)
    run.expect_error_box(window, pid, shot("write-protected"))
    store_kept("write-protected")
    s.check(os.stat(run.store).st_mode & 0o7777 == 0o444, "write-protected: the store's mode changed")
    run.stop(pid)
    os.chmod(run.store, 0o644)

    # The English module missing in a folder whose name is markup: the box
    # shows the name as it is (look at the shot).
    markup = s.path('<b>bold</b> <img src="/usr/share/pixmaps/debian-logo.png">')
    os.makedirs(markup)
    shutil.copy(run.program, os.path.join(markup, "lumivar"))
    run.start(exe=os.path.join(markup, "lumivar"))
    window, pid = run.new_window()
    run.expect_error_box(window, pid, shot("markup-folder"))
    run.stop(pid)

    # A read-only config folder and a full 64 KiB one, each a tmpfs in a mount
    # namespace of the program's own.
    ns = mount_namespace()
    if ns is None:
        print("SKIP: no mount namespace for the read-only and full config folders", flush=True)
        return
    script = ('mount -t tmpfs -o "$1" tmpfs "$2" && mkdir -p "$2/Borland" && '
              'printf "; mine\\r\\n" >"$2/Borland/Locales" && eval "$3" && shift 3 && exec "$@"')
    for fault, options, setup in (
            ("read-only", "size=1m", 'mount -o remount,ro "$2"'),
            ("full", "size=64k", 'dd if=/dev/zero of="$2/filler" bs=4k 2>/dev/null; true')):
        run.start(prefix=[*ns, "bash", "-c", script, "_", options, run.config, setup])
        window, pid = run.new_window()
        run.type_value(window)
        run.expect_error_box(window, pid, shot(fault))
        root = f"/proc/{pid}/root"
        with open(root + run.store, "rb") as f:
            s.check(f.read() == b"; mine\r\n", f"{fault}: the store changed")
        s.check(not any(name.startswith(".Locales.") for name in
                        os.listdir(root + os.path.dirname(run.store))),
                f"{fault}: a temporary file was left")
        run.stop(pid)


def display_lost(run, s):
    """The X server dies while the new instance hangs stopped before its
    window: the old instance ends (Qt exits), ending and reaping the new one
    and putting the store back. Runs on an X server of its own, last."""
    before = run.store_bytes()
    servers = x_servers()
    display = s.xvfb()
    server = next(iter(x_servers() - servers), None)
    if server is None:
        e2e.fail(f"no Xvfb for {display}")
    stop = s.path("stop-armed")
    pid, child = switch_to_stopped_instance(run, stop, "display lost", {})
    os.kill(server, signal.SIGKILL)
    run.wait_exit(pid)
    check_ended_and_put_back(run, s, pid, child, before, "display lost")


def x_servers():
    """The Xvfb processes this test started."""
    return {int(p) for p in os.listdir("/proc") if p.isdigit() and
            parent_of(int(p)) == os.getpid() and command_of(int(p)) == b"Xvfb"}


def parent_of(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return int(f.read().rsplit(")", 1)[1].split()[1])
    except (OSError, IndexError, ValueError):
        return None


def command_of(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return os.path.basename(f.read().split(b"\0")[0])
    except OSError:
        return b""


def test(s):
    program, module, reaper, dieatstart = sys.argv[1:5]
    for tool in ("xdotool", "import"):
        if shutil.which(tool) is None:
            e2e.fail(f"{tool} is missing")
    s.xvfb()
    run = LanguageRun(s, program, module, reaper, dieatstart)
    try:
        run.start()
        german, english = switch_and_back(run)
        desktop_languages(run, german, english)
        faults(run, s)
        display_lost(run, s)
    finally:
        run.kill_instances()
    return f"in {run.dir!r}"


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sys.exit(e2e.main(test, "language switch end to end"))
