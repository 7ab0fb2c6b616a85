#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""The page's cost in headless Chromium, over fresh profiles:

    /usr/bin/python3 bench/web/bench_page.py SITE [ROUNDS] [KEYS]

SITE is the built page (build-web/web or out/web), served on 127.0.0.1 as a
static host serves it (HTTP caching allowed). Each round is a fresh profile:
  first_kib   everything the page and its service worker fetched on the first
              visit, each answer gzipped (gzip -9) as a host would send it;
  ready_ms    navigation start to the moment the first box takes typing and
              computes (the page's performance mark 'lumivar-ready');
  key_ms      a trusted key press (WebDriver) into the distance box to the
              results changed, measured in the page from the key event's time
              stamp; median of KEYS presses (a digit, then Backspace, ...);
  frame_ms    the same to the next animation frame (the change drawn).
Prints each round and the medians. A benchmark, not a test: nothing fails on
a figure.
"""
import gzip
import os
import statistics
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
import webpage  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

PROBE = """
window.__keys = [];
const box = document.getElementById('EditDistanz');
let pressed = 0;
box.addEventListener('keydown', (e) => { pressed = e.timeStamp; }, true);
// The page's own handler runs first (it was added first) and updates the
// results synchronously; this one sees them changed.
box.addEventListener('input', () => {
    const changed = performance.now() - pressed;
    requestAnimationFrame(() => window.__keys.push([changed, performance.now() - pressed]));
});
"""


def round_once(site_dir, keys):
    with webpage.Site(site_dir, cacheable=True) as site, webpage.Browser(site) as b:
        b.open()
        b.wait_worker()
        ready = b.js("return performance.getEntriesByName('lumivar-ready')[0].startTime")
        # Everything fetched, the service worker's own fetches included.
        sent = list(site.server.sent)
        first = sum(len(gzip.compress(data, 9)) for _, data in sent)
        raw = sum(len(data) for _, data in sent)
        for box, text in (("EditBildGroesse", "43.27"), ("EditBrennweite", "50"), ("EditBlende", "8"),
                          ("EditDistanz", "5")):
            b.type(box, text)
        b.js(PROBE)
        for i in range(keys):
            b.keys(str(1 + i % 9) if i % 2 == 0 else Keys.BACKSPACE)
        b.wait(lambda b: b.js("return window.__keys.length") >= keys, "every key's result")
        presses = b.js("return window.__keys")
        return {"first_kib": first / 1024, "raw_kib": raw / 1024, "files": len(sent), "ready_ms": ready,
                "key_ms": statistics.median(p[0] for p in presses),
                "frame_ms": statistics.median(p[1] for p in presses)}


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    site_dir = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    keys = int(sys.argv[3]) if len(sys.argv) > 3 else 100
    results = []
    for i in range(rounds):
        r = round_once(site_dir, keys)
        results.append(r)
        print(f"round {i + 1}: first visit {r['first_kib']:.1f} KiB gzipped ({r['raw_kib']:.1f} KiB raw, "
              f"{r['files']} answers), ready {r['ready_ms']:.1f} ms, key {r['key_ms']:.2f} ms, "
              f"drawn {r['frame_ms']:.2f} ms", flush=True)
    med = {k: statistics.median(r[k] for r in results) for k in results[0]}
    print(f"median of {rounds} fresh profiles: first visit {med['first_kib']:.1f} KiB gzipped "
          f"({med['raw_kib']:.1f} KiB raw), navigation to usable input {med['ready_ms']:.1f} ms, "
          f"key press to results {med['key_ms']:.2f} ms (to the next frame {med['frame_ms']:.2f} ms)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
