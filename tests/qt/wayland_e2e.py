#!/usr/bin/python3
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""The built program on Wayland, end to end, under weston's headless backend.

Usage: wayland_e2e.py WESTON PROGRAM APP_ID

Starts a private weston (--backend=headless-backend.so) and the program with
QT_QPA_PLATFORM=wayland, and waits until the program reports its first paint
(it writes "ready" on the pipe named by LUMIVAR_READY_FD). Then checks, from
the client's Wayland protocol log (WAYLAND_DEBUG=client), that its toplevel
has the title "Lumivar", the app id APP_ID (the desktop entry's name) and the
fixed size 530 x 239, and that the program wrote nothing else to standard
error: no warning of Qt's Wayland platform plugin. Everything it started is
ended on every way out.

The protocol log is read by meaning, not by one libwayland's spelling:
objects are written interface@id or interface#id, the timestamp takes several
forms, newer versions name the event queue.
"""

import os
import re
import select
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import lumivar_e2e as e2e  # noqa: E402

# One line of WAYLAND_DEBUG output: a timestamp (bracketed or not), perhaps
# the event queue, perhaps the direction, then interface@id.message( or, in
# newer libwayland, interface#id.message(.
PROTOCOL_LINE = re.compile(r"""^(\[[^\]]*\]|[\d:.\-T ]+)?\s*(\{[^}]*\}\s*)?
                               (->|<-)?\s*(discarded\s+)?[A-Za-z_]\w*[@#]\d+\.\w+\(""", re.X)
# Lines the pattern is meant for (libwayland's older and newer spellings,
# timestamps of other forms) and a warning it must leave to the warnings.
KNOWN_FORMS = (
    ('[1234567.890]  -> xdg_toplevel@15.set_app_id("org.lumivar.Lumivar")', True),
    ('[1234567.890] {Default Queue}  -> xdg_toplevel#15.set_app_id("org.lumivar.Lumivar")', True),
    ("[12:34:56.789012] {Default Queue} wl_display#1.delete_id(3)", True),
    ("[2026-12-16 12:34:56.789] discarded wl_callback#27.done(1234)", True),
    ("qt.qpa.wayland: Wayland does not support QWindow::requestActivate()", False),
)


def toplevel_calls(log, request):
    """The arguments of each xdg_toplevel request in the log, as written."""
    return re.findall(rf"xdg_toplevel[@#]\d+\.{request}\((.*)\)", log)


def test(s):
    weston, program, app_id = sys.argv[1:]
    misread = [line for line, protocol in KNOWN_FORMS if bool(PROTOCOL_LINE.match(line)) != protocol]
    s.check(not misread, f"log lines misread (protocol or warning): {misread}")
    socket = "lumivar-e2e"
    runtime = s.env["XDG_RUNTIME_DIR"]
    compositor = s.start([weston, "--backend=headless-backend.so", f"--socket={socket}",
                          "--width=1024", "--height=768", "--idle-time=0"])
    if not e2e.wait_until(lambda: os.path.exists(os.path.join(runtime, socket))
                          or not s.running(compositor)) or not s.running(compositor):
        print(s.output_of(compositor))
        e2e.fail("weston did not start (log above)")

    ready_read, ready_write = os.pipe()
    program_proc = s.start([program], env={"WAYLAND_DISPLAY": socket, "QT_QPA_PLATFORM": "wayland",
                                           "WAYLAND_DEBUG": "client",
                                           "LUMIVAR_READY_FD": str(ready_write)},
                           stdout=subprocess.DEVNULL, pass_fds=(ready_write,))
    os.close(ready_write)
    started = time.monotonic()
    readable, _, _ = select.select([ready_read], [], [], e2e.WAIT_S)
    ready = bool(readable) and os.read(ready_read, 16).startswith(b"ready")
    os.close(ready_read)
    painted_after = time.monotonic() - started
    if not ready:
        s.check(False, f"no first paint within {e2e.WAIT_S} s")
    elif not s.running(program_proc):
        s.check(False, f"the program ended with {program_proc.returncode} "
                       "instead of showing its window")
    else:
        time.sleep(0.5)  # late warnings, e.g. after the first frame
        s.check(s.running(program_proc),
                f"the program ended with {program_proc.returncode} after its first paint")
    e2e.stop(program_proc)

    lines = s.output_of(program_proc).splitlines()
    protocol_lines = [line for line in lines if PROTOCOL_LINE.match(line)]
    protocol = "\n".join(protocol_lines)
    others = [line for line in lines if line.strip() and not PROTOCOL_LINE.match(line)]
    app_ids = [arg.strip('"') for arg in toplevel_calls(protocol, "set_app_id")]
    titles = [arg.strip('"') for arg in toplevel_calls(protocol, "set_title")]
    s.check(app_ids == [app_id], f"app ids set: {app_ids}, expected [{app_id!r}]")
    s.check("Lumivar" in titles, f"window titles set: {titles}, expected 'Lumivar'")
    for bound in ("min", "max"):
        s.check("530, 239" in toplevel_calls(protocol, f"set_{bound}_size"),
                f"the window does not set its {bound}imum size to 530 x 239")
    s.check(not others, "the program wrote to standard error:\n    " + "\n    ".join(others))
    return (f"first paint after {painted_after:.2f} s, app id {app_id}, "
            f"{len(protocol_lines)} protocol messages")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(e2e.main(test, "wayland end to end"))
