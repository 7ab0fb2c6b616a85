# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""The helper of the page's tests and benchmark: the page served from a copy
of its folder on 127.0.0.1, and a fresh headless Chromium driven through
chromedriver (Debian's chromium, chromium-driver and python3-selenium).

    with webpage.Site(folder) as site:        # a copy: a test may damage it
        with webpage.Browser(site, language="de-DE") as browser:
            browser.open()                    # waits until the page is ready
            browser.type("EditBrennweite", "50")
            browser.text("EditVergrFaktor")

Everything started (the server thread, chromedriver and its Chromium, the
profile and the copy) ends on every way out. Chromium runs with a clean
environment, a profile of its own and no network but the local server.
"""
import base64
import functools
import http.server
import os
import shutil
import signal
import socketserver
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

WAIT_S = 60  # generous on a busy machine; a passing run returns at once


class Failure(Exception):
    """What failed, in words; ends the test."""


def fail(message):
    raise Failure(message)


class _Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
                      ".js": "text/javascript", ".EN": "application/json", ".ENU": "application/json"}

    def log_message(self, *args):
        self.server.requests.append(self.path)

    def end_headers(self):
        # Every visit from the network as a first one: no HTTP cache.
        if not self.server.cacheable:
            self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def copyfile(self, source, outputfile):
        data = source.read()
        self.server.sent.append((self.path, data))
        outputfile.write(data)


class _Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


class Site:
    """The page's folder, copied, served on 127.0.0.1 at a free port."""

    def __init__(self, folder, cacheable=False):
        self.cacheable = cacheable
        self.temp = tempfile.mkdtemp(prefix="lumivar-web-")
        self.root = os.path.join(self.temp, "site")
        shutil.copytree(folder, self.root)
        self.server = None
        self.port = 0
        self.start()

    def start(self):
        handler = functools.partial(_Handler, directory=self.root)
        self.server = _Server(("127.0.0.1", self.port), handler)
        self.server.requests = []
        self.server.sent = []  # (path, bytes) of every answer with a body
        self.server.cacheable = self.cacheable
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        """The network goes: nothing answers on the port any more."""
        if self.server:
            self.server.shutdown()
            self.server.server_close()
            self.server = None

    @property
    def url(self):
        return f"http://127.0.0.1:{self.port}/"

    def path(self, name):
        return os.path.join(self.root, name)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        shutil.rmtree(self.temp, ignore_errors=True)


def chromium_options(profile, language, width=1024, height=768, phone=False, block_storage=False):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for argument in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--disable-extensions",
                     "--disable-default-apps", "--no-default-browser-check", "--password-store=basic",
                     f"--user-data-dir={profile}", f"--lang={language}", f"--window-size={width},{height}"):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses root
    prefs = {"intl.accept_languages": language}
    if block_storage:
        # "Block sites from saving data": localStorage throws SecurityError.
        prefs["profile.default_content_setting_values.cookies"] = 2
    options.add_experimental_option("prefs", prefs)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    if phone:
        options.add_experimental_option("mobileEmulation", {
            "deviceMetrics": {"width": width, "height": height, "pixelRatio": 2.0, "touch": True},
            "userAgent": "Mozilla/5.0 (Linux; Android 14; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) "
                         "Chrome/156.0.0.0 Mobile Safari/537.36"})
    return options


def clean_environment(home):
    env = {"PATH": "/usr/bin:/bin", "HOME": home, "LANG": "C.UTF-8", "TMPDIR": home,
           "XDG_CONFIG_HOME": os.path.join(home, ".config"), "XDG_CACHE_HOME": os.path.join(home, ".cache")}
    return env


class Browser:
    """A fresh headless Chromium on a site, through chromedriver."""

    def __init__(self, site, language="de-DE", width=1024, height=768, phone=False, block_storage=False):
        self.site = site
        self.temp = tempfile.mkdtemp(prefix="lumivar-chromium-")
        self.profile = os.path.join(self.temp, "profile")
        options = chromium_options(self.profile, language, width, height, phone, block_storage)
        driver_path = shutil.which("chromedriver") or "/usr/bin/chromedriver"
        self.service = Service(driver_path, env=clean_environment(self.temp),
                               log_path=os.path.join(self.temp, "chromedriver.log"))
        try:
            self.driver = webdriver.Chrome(service=self.service, options=options)
        except Exception:
            shutil.rmtree(self.temp, ignore_errors=True)
            raise
        self.driver.set_script_timeout(WAIT_S)
        self.driver.set_page_load_timeout(WAIT_S)

    def close(self):
        try:
            self.driver.quit()
        except Exception:
            pass
        shutil.rmtree(self.temp, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # --- Waiting ------------------------------------------------------------

    def wait(self, condition, what, timeout=WAIT_S):
        """Until condition(self) is true; returns its value or fails naming what."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = condition(self)
                if value:
                    return value
            except WebDriverException:
                pass
            if time.monotonic() > deadline:
                fail(f"waited {timeout} s for {what}")
            time.sleep(0.05)

    def open(self, path=""):
        self.driver.get(self.site.url + path)
        self.wait_ready()

    def reload(self):
        self.driver.refresh()
        self.wait_ready()

    def wait_ready(self):
        self.wait(lambda b: b.js("return document.documentElement.dataset.ready || ''"), "the page to be ready")

    def wait_worker(self):
        """Until the service worker has the page and controls it."""
        self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "navigator.serviceWorker.ready.then(() => done(true));")
        self.wait(lambda b: b.js("return !!navigator.serviceWorker.controller"), "the service worker to take the page")

    # --- Reading ------------------------------------------------------------

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def element(self, name):
        return self.driver.find_element(By.ID, name)

    def text(self, name):
        return self.js("return document.getElementById(arguments[0]).value", name)

    # The form's colours by the values it stores ($00BBGGRR, or a system
    # colour with $80 in the high byte), as the page shows them in data-color.
    COLOURS = {"00aaffaa": "clComputed", "00aaaaff": "clNoSolution", "00ffffff": "clWhite", "80000005": "clWindow"}

    def color(self, name):
        """The box's colour by its name in the form (clComputed ...)."""
        value = self.js("return document.getElementById(arguments[0]).dataset.color", name)
        return self.COLOURS.get(value, value)

    def background(self, name):
        """The box's background as [red, green, blue]."""
        value = self.js("return getComputedStyle(document.getElementById(arguments[0])).backgroundColor", name)
        return [int(part) for part in value[value.index("(") + 1:value.index(")")].split(",")[:3]]

    def bold(self, name):
        return int(self.js("return getComputedStyle(document.getElementById(arguments[0])).fontWeight", name)) >= 700

    def focused(self):
        return self.js("return document.activeElement ? document.activeElement.id : ''")

    def console_errors(self):
        """What the page wrote to the console as errors (a CSP violation, an exception ...)."""
        return [entry["message"] for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]

    def error_open(self):
        return self.js("return document.getElementById('ErrorBox').open")

    def error(self):
        """(caption, text) of the open error box, or None."""
        if not self.error_open():
            return None
        return (self.js("return document.getElementById('ErrorCaption').textContent"),
                self.js("return document.getElementById('ErrorText').textContent"))

    # --- Acting, with real key and mouse events -------------------------------

    def actions(self):
        return ActionChains(self.driver)

    def click(self, name):
        self.actions().move_to_element(self.element(name)).click().perform()

    def type(self, name, text):
        """Clicks into the box, selects all and types the text key by key."""
        box = self.element(name)
        self.actions().move_to_element(box).click().key_down(Keys.CONTROL).send_keys("a").key_up(Keys.CONTROL).perform()
        if text:
            self.actions().send_keys(text).perform()
        else:
            self.actions().send_keys(Keys.DELETE).perform()

    def keys(self, *keys):
        """Each key pressed and released in turn."""
        self.actions().send_keys(*keys).perform()

    def chord(self, *keys):
        """The modifiers held down while the last key is pressed: chord(Keys.CONTROL, "a")."""
        actions = self.actions()
        for modifier in keys[:-1]:
            actions.key_down(modifier)
        actions.send_keys(keys[-1])
        for modifier in reversed(keys[:-1]):
            actions.key_up(modifier)
        actions.perform()

    def screenshot(self, path, whole=False):
        """The viewport, or with whole the page from top to bottom."""
        if not whole:
            self.driver.save_screenshot(path)
            return
        size = self.js("return [document.documentElement.scrollWidth, document.documentElement.scrollHeight]")
        shot = self.driver.execute_cdp_cmd("Page.captureScreenshot", {
            "format": "png", "captureBeyondViewport": True,
            "clip": {"x": 0, "y": 0, "width": size[0], "height": size[1], "scale": 1}})
        with open(path, "wb") as out:
            out.write(base64.b64decode(shot["data"]))

    def dark(self):
        """The desktop's dark colour scheme, for every page from now on."""
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "features": [{"name": "prefers-color-scheme", "value": "dark"}]})


def main(test, name):
    """Runs test(); prints PASS or FAIL lines; the exit code for CTest."""
    for signum in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, lambda *_: sys.exit(1))
    try:
        summary = test()
    except Failure as failure:
        print(f"FAIL: {name}: {failure}")
        return 1
    print(f"PASS: {name}" + (f": {summary}" if summary else ""))
    return 0
