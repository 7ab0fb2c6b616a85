#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Takes the README's screenshot of the window under a virtual X server: the
# typical use, image size 43.27 mm, focal length 50 mm, f-number 8 and a
# distance of 5 m. Usage: screenshot.sh PROGRAM OUTPUT.png
set -euo pipefail
if [[ -z ${LUMIVAR_IN_XVFB:-} ]]; then
    LUMIVAR_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 800x600x24" "$0" "$@"
fi
program=$1
output=$2
"$program" 2>/dev/null &
pid=$!
id=$(xdotool search --sync --all --onlyvisible --pid "$pid" --name '^Lumivar$' | head -1)
xdotool windowfocus --sync "$id"
# Focus starts in the object-size box; Tab walks the input boxes.
xdotool key Tab && xdotool type --delay 20 "43.27"
xdotool key Tab && xdotool key Tab && xdotool type --delay 20 "50"
xdotool key Tab Tab && xdotool type --delay 20 "8"
xdotool key shift+Tab shift+Tab shift+Tab && xdotool type --delay 20 "5"
sleep 0.5
import -window "$id" "$output"
python3 "$(dirname "$0")/xclose.py" "$id"
wait "$pid"
