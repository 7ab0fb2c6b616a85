# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""Process handling of the scripts in this folder not yet on the end-to-end
helper: the helper's own (tests/e2e/lumivar_e2e.py)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from lumivar_e2e import stop  # noqa: E402,F401
