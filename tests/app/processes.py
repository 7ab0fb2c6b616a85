# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""Process handling that the end-to-end scripts in this folder share."""

import subprocess


def stop(proc, grace=10):
    """Ends a process the test started: politely, then for sure."""
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
