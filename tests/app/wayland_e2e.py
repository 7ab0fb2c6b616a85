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
"""
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

from processes import stop

WAIT_S = 60  # generous on a busy machine; a passing run returns at once
DEBUG_LINE = re.compile(r"^\[\s*\d+\.\d+\]\s")  # WAYLAND_DEBUG output


def wait_for(predicate, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.05)
    return predicate()


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    weston, program, app_id = sys.argv[1:]
    runtime = tempfile.mkdtemp(prefix="lumivar-wayland-")
    os.chmod(runtime, 0o700)
    socket = "lumivar-e2e"
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM",
                        "QT_WAYLAND_SHELL_INTEGRATION", "QT_LOGGING_RULES", "QT_DEBUG_PLUGINS",
                        "LUMIVAR_READY_FD")}
    env["XDG_RUNTIME_DIR"] = runtime
    compositor = program_proc = None
    failures = []
    try:
        with open(os.path.join(runtime, "weston.log"), "wb") as log:
            compositor = subprocess.Popen(
                [weston, "--backend=headless-backend.so", f"--socket={socket}",
                 "--width=1024", "--height=768", "--idle-time=0"],
                env=env, stdout=log, stderr=subprocess.STDOUT)
        if not wait_for(lambda: os.path.exists(os.path.join(runtime, socket))
                        or compositor.poll() is not None, WAIT_S) \
                or compositor.poll() is not None:
            with open(os.path.join(runtime, "weston.log"), errors="replace") as log:
                print(log.read())
            print("FAIL: weston did not start (log above)")
            return 1

        ready_read, ready_write = os.pipe()
        client_env = dict(env, WAYLAND_DISPLAY=socket, QT_QPA_PLATFORM="wayland",
                          WAYLAND_DEBUG="client", LUMIVAR_READY_FD=str(ready_write))
        stderr_path = os.path.join(runtime, "program.err")
        with open(stderr_path, "wb") as err:
            program_proc = subprocess.Popen([program], env=client_env, stdout=subprocess.DEVNULL,
                                            stderr=err, pass_fds=(ready_write,))
        os.close(ready_write)
        started = time.monotonic()
        readable, _, _ = select.select([ready_read], [], [], WAIT_S)
        ready = bool(readable) and os.read(ready_read, 16).startswith(b"ready")
        os.close(ready_read)
        painted_after = time.monotonic() - started
        if not ready:
            failures.append(f"no first paint within {WAIT_S} s")
        elif program_proc.poll() is not None:
            failures.append(f"the program ended with {program_proc.returncode} "
                            "instead of showing its window")
        else:
            time.sleep(0.5)  # late warnings, e.g. after the first frame
            if program_proc.poll() is not None:
                failures.append(f"the program ended with {program_proc.returncode} "
                                "after its first paint")
        stop(program_proc)

        with open(stderr_path, errors="replace") as err:
            lines = err.read().splitlines()
        protocol = [line for line in lines if DEBUG_LINE.match(line)]
        others = [line for line in lines if line.strip() and not DEBUG_LINE.match(line)]
        app_ids = re.findall(r'xdg_toplevel@\d+\.set_app_id\("([^"]*)"\)', "\n".join(protocol))
        titles = re.findall(r'xdg_toplevel@\d+\.set_title\("([^"]*)"\)', "\n".join(protocol))
        if app_ids != [app_id]:
            failures.append(f"app ids set: {app_ids}, expected [{app_id!r}]")
        if "Lumivar" not in titles:
            failures.append(f"window titles set: {titles}, expected 'Lumivar'")
        log = "\n".join(protocol)
        for bound in ("min", "max"):
            if not re.search(rf"xdg_toplevel@\d+\.set_{bound}_size\(530, 239\)", log):
                failures.append(f"the window does not set its {bound}imum size to 530 x 239")
        if others:
            failures.append("the program wrote to standard error:\n    " + "\n    ".join(others))
        for failure in failures:
            print("FAIL: " + failure)
        if not failures:
            print(f"wayland end to end: passed (first paint after {painted_after:.2f} s, "
                  f"app id {app_id}, {len(protocol)} protocol messages)")
        return 1 if failures else 0
    finally:
        stop(program_proc)
        stop(compositor)
        shutil.rmtree(runtime, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
