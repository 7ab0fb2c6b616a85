# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""The MSI under Wine, end to end, in a private Wine prefix on a private Xvfb:

  - an older build's MSI installs silently (msiexec /i ... /qn), then the
    current one replaces it: one entry in the installed programs, with the
    new version, publisher, icon and licence note; the program file, its
    English module, the licences and both guides in Program Files\\Lumivar,
    the very files of this build; the Start-menu shortcuts to the program and
    to each guide; each version's entry under its own ProductCode, the
    name-based UUID of its version;
  - the older MSI then refuses to replace the newer one, which stays;
  - the program starts from its shortcut (its window "Lumivar" appears and
    closing it ends the program) and on its own (exit code 0);
  - msiexec /x removes it all: no file, no shortcut, no entry, no registry
    key naming Lumivar, but the user's language choice below
    HKCU\\Software\\Borland\\Locales, set before the install, stays as it was.

    installer_e2e.py --msi MSI --old-msi MSI --version V --old-version V
                     --program lumivar.exe --module lumivar.ENU --guides DIR
                     --upgrade-code GUID [--template PREFIX]

--template: a ready Wine prefix to copy (build-windows/wine) instead of making one.
"""
import argparse
import os
import pwd
import sys
import time
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import lumivar_e2e as e2e  # noqa: E402

INSTALL_WAIT_S = 300  # msiexec under Wine on a loaded machine takes tens of seconds
PROGRAM_DIR = r"C:\Program Files\Lumivar"
PROGRAM = PROGRAM_DIR + r"\lumivar.exe"
# The Start-menu shortcut of a per-machine install: in the Start menu of all
# users on Windows; Wine's installer puts it into the user's Start menu.
START_MENUS = (r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs",
               r"C:\users\{user}\AppData\Roaming\Microsoft\Windows\Start Menu\Programs")
SHORTCUTS = tuple(menu + r"\Lumivar.lnk" for menu in START_MENUS)
# The guides, each with its shortcut.
GUIDES = (("guide.html", "Lumivar Guide.lnk"), ("guide.de.html", "Lumivar Anleitung.lnk"))
UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
LOCALES = r"HKCU\Software\Borland\Locales"
PUBLISHER = "The Lumivar developers"


def unix_path(prefix, windows_path):
    """The file of a C: path in the prefix."""
    drive, _, rest = windows_path.partition(":\\")
    assert drive.upper() == "C", windows_path
    return os.path.join(prefix, "drive_c", *rest.split("\\"))


def windows_path(path):
    """A Unix path as Wine's drive Z: shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def product_code(upgrade_code, version):
    """The ProductCode of a version: the name-based UUID of "Lumivar VERSION
    x64" in the UpgradeCode's name space."""
    return "{%s}" % str(uuid.uuid5(uuid.UUID(upgrade_code), f"Lumivar {version} x64")).upper()


def reg_keys(output):
    """`reg query /s` output as {key: {value name: data}}."""
    keys, values = {}, None
    for line in output.splitlines():
        if line.startswith("HKEY_"):
            values = keys.setdefault(line.strip(), {})
        elif values is not None and line.startswith("    "):
            parts = line.strip().split("    ")
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                values[parts[0]] = parts[2] if len(parts) > 2 else ""
    return keys


def test(s, args):
    s.xvfb()
    started = time.monotonic()
    env = s.wine(args.template)
    times = [f"prefix {time.monotonic() - started:.0f} s"]
    prefix = env["WINEPREFIX"]
    user = pwd.getpwuid(os.getuid()).pw_name  # Wine's name for the user
    shortcuts = [path.format(user=user) for path in SHORTCUTS]

    def shortcut(name="Lumivar.lnk"):
        """The shortcut's path, where there is one."""
        return next((path for path in (menu.format(user=user) + "\\" + name for menu in START_MENUS)
                     if os.path.exists(unix_path(prefix, path))), None)

    def msiexec(what, *msiexec_args, expect=0):
        started = time.monotonic()
        proc = s.start(["wine", "msiexec", *msiexec_args, "/qn"], env=env)
        code = s.exit_code(proc, timeout=INSTALL_WAIT_S)
        times.append(f"{what} {time.monotonic() - started:.0f} s")
        ok = code == 0 if expect == 0 else code not in (0, None)
        if not ok:
            e2e.fail(f"{what}: msiexec {' '.join(msiexec_args)} ended with {code}: "
                     f"{s.output_of(proc, 10)}")

    def entries():
        """The installed programs' entries named Lumivar."""
        code, out = s.wine_reg(env, "query", UNINSTALL, "/s")
        if code != 0:
            e2e.fail(f"reg query {UNINSTALL} failed ({code})")
        return {key: values for key, values in reg_keys(out).items()
                if values.get("DisplayName") == "Lumivar"}

    def choice():
        """The user's language choice for the installed program, or None."""
        code, out = s.wine_reg(env, "query", LOCALES, "/v", PROGRAM)
        return (reg_keys(out).get(r"HKEY_CURRENT_USER\Software\Borland\Locales", {}).get(PROGRAM)
                if code == 0 else None)

    def locales():
        """All that the key of the language choices holds, for a failure message."""
        code, out = s.wine_reg(env, "query", LOCALES, "/s")
        return f"reg query {LOCALES} /s ({code}): {out.strip() or 'nothing'}"

    def files_present():
        present = {name: os.path.exists(unix_path(prefix, path))
                   for name, path in (("program file", PROGRAM),
                                      ("English module", PROGRAM_DIR + r"\lumivar.ENU"),
                                      ("licence", PROGRAM_DIR + r"\LICENSE.txt"),
                                      ("font licence", PROGRAM_DIR + r"\FONT-LICENSE.txt"))}
        present["Start-menu shortcut"] = shortcut() is not None
        for guide, link in GUIDES:
            present[guide] = os.path.exists(unix_path(prefix, PROGRAM_DIR + "\\" + guide))
            present[f"Start-menu shortcut {link}"] = shortcut(link) is not None
        return present

    # The user's language choice for the installed program, as the program
    # writes it (below a key the installer has nothing to do with).
    # It is on disk before the installer runs: the prefix's wineserver saves
    # its registry when it ends, and one lost on a busy machine would take an
    # unsaved choice with it. Set again (three tries) until a new server
    # reads it back.
    for _ in range(3):
        code, out = s.wine_reg(env, "add", LOCALES, "/v", PROGRAM, "/t", "REG_SZ", "/d", "ENU", "/f")
        if code != 0:
            e2e.fail(f"cannot set the language choice: {out.strip()}")
        s.wine_wait(env)
        if choice() == "ENU":
            break
        print(f"the language choice just set is not there, set again: {locales()}", flush=True)
    else:
        e2e.fail(f"Wine keeps no language choice: {locales()}")

    # -- install the older build, then the current one over it -------------------
    msiexec(f"install {args.old_version}", "/i", windows_path(args.old_msi))
    old = entries()
    s.check([v.get("DisplayVersion") for v in old.values()] == [args.old_version],
            f"after installing {args.old_version}: entries {old}")
    # The entry's key is the ProductCode: each version's own, the same in
    # every build of it.
    codes = [key.rsplit("\\", 1)[-1] for key in old]
    expected = product_code(args.upgrade_code, args.old_version)
    s.check(codes == [expected], f"{args.old_version} is installed as {codes}, not {expected}")
    msiexec(f"upgrade to {args.version}", "/i", windows_path(args.msi))
    new = entries()
    s.check(len(new) == 1, f"after the upgrade {len(new)} entries, not one: {list(new)}")
    s.check(not set(new) & set(old), f"the entry of {args.old_version} is still there: {list(old)}")
    codes = [key.rsplit("\\", 1)[-1] for key in new]
    expected = product_code(args.upgrade_code, args.version)
    s.check(codes == [expected], f"{args.version} is installed as {codes}, not {expected}")
    for key, values in new.items():
        for name, expected in (("DisplayVersion", args.version), ("Publisher", PUBLISHER)):
            s.check(values.get(name) == expected, f"{key}: {name} {values.get(name)!r}, not {expected!r}")
        s.check("MIT License" in values.get("Comments", ""),
                f"{key}: no licence note in Comments {values.get('Comments')!r}")
        # The programs list shows the product's icon, which the installer
        # keeps in C:\windows\Installer\{ProductCode}.
        icon = r"C:\windows\Installer\%s\lumivar.ico" % key.rsplit("\\", 1)[-1]
        s.check(os.path.isfile(unix_path(prefix, icon)), f"no product icon {icon}")
    missing = [name for name, present in files_present().items() if not present]
    s.check(not missing, f"after the upgrade missing: {', '.join(missing)}")
    built_guides = [(PROGRAM_DIR + "\\" + guide, os.path.join(args.guides, guide)) for guide, _ in GUIDES]
    for installed, built in [(PROGRAM, args.program), (PROGRAM_DIR + r"\lumivar.ENU", args.module)] + built_guides:
        path = unix_path(prefix, installed)
        if os.path.exists(path):
            with open(path, "rb") as a, open(built, "rb") as b:
                s.check(a.read() == b.read(), f"{installed} is not the built {built}")
    # Each guide's shortcut opens that guide.
    for guide, link in GUIDES:
        if shortcut(link):
            with open(unix_path(prefix, shortcut(link)), "rb") as f:
                data = f.read()
            target = (PROGRAM_DIR + "\\" + guide).lower()
            s.check(target.encode("utf-16-le") in data.lower() or target.encode() in data.lower(),
                    f"the shortcut {link} does not lead to {PROGRAM_DIR}\\{guide}")

    # -- an older MSI does not replace a newer one ---------------------------------
    msiexec(f"downgrade to {args.old_version} (refused)", "/i", windows_path(args.old_msi), expect=1)
    after = entries()
    s.check([v.get("DisplayVersion") for v in after.values()] == [args.version],
            f"after the refused downgrade: entries {after}")
    s.check(all(files_present().values()), f"after the refused downgrade: {files_present()}")

    # -- the program starts from its shortcut, and on its own with exit code 0 -------
    # start.exe returns at once for a shortcut: the window tells the rest.
    s.start(["wine", "start", shortcut() or shortcuts[0]], env=env)
    windows = e2e.wait_until(lambda: s.find_windows(name="^Lumivar$"))
    if not windows:
        e2e.fail("no window Lumivar from the Start-menu shortcut")
    pid = s.x("xdotool", "getwindowpid", windows[0]).strip()
    command = ""
    if pid.isdigit():
        with open(f"/proc/{pid}/cmdline", "rb") as f:  # Wine shows the Windows command
            command = f.read().split(b"\0")[0].decode(errors="replace")
    s.check(command.lower() == PROGRAM.lower(), f"the shortcut started {command!r}, not {PROGRAM}")
    s.close_window(windows[0])
    s.check(e2e.wait_until(lambda: not os.path.exists(f"/proc/{pid}")),
            "the program from the shortcut does not end when its window is closed")
    proc = s.start(["wine", PROGRAM], env=env)
    window = s.window_of(proc)
    if window is None:
        e2e.fail(f"the installed program shows no window Lumivar: {s.output_of(proc, 10)}")
    s.close_window(window)
    code = s.exit_code(proc)
    s.check(code == 0, f"the installed program ended with {code}")

    # -- uninstall ---------------------------------------------------------------------------
    msiexec("uninstall", "/x", windows_path(args.msi))
    left = [name for name, present in files_present().items() if present]
    s.check(not left, f"after uninstalling still there: {', '.join(left)}")
    s.check(not os.path.exists(unix_path(prefix, PROGRAM_DIR)), f"{PROGRAM_DIR} is still there")
    s.check(not entries(), f"after uninstalling entries {list(entries())}")
    # Nothing in the registry names Lumivar any more but the user's choice
    # (and Wine's own note of the Linux menu entry it made for the shortcut).
    for hive in ("HKLM", "HKCU"):
        code, out = s.wine_reg(env, "query", hive + r"\Software", "/s")
        traces = [f"{key} {name} {data}" for key, values in reg_keys(out).items()
                  if not key.startswith((r"HKEY_CURRENT_USER\Software\Borland\Locales",
                                         r"HKEY_CURRENT_USER\Software\Wine\MenuFiles"))
                  for name, data in [("", "")] + list(values.items())
                  if "lumivar" in f"{key} {name} {data}".lower()]
        s.check(code == 0 and not traces, f"after uninstalling {hive} names Lumivar: {traces[:5]}")
    s.check(choice() == "ENU", f"the user's language choice is gone: {locales()}")
    return ", ".join(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for name in ("--msi", "--old-msi", "--version", "--old-version", "--program", "--module", "--guides",
                 "--upgrade-code"):
        parser.add_argument(name, required=True)
    parser.add_argument("--template")
    args = parser.parse_args()
    for path in (args.msi, args.old_msi, args.program, args.module):
        if not os.path.isfile(path):
            print(f"FAIL: {path} is missing (build it first)", file=sys.stderr)
            return 1
    return e2e.main(lambda s: test(s, args), "installer end to end")


if __name__ == "__main__":
    sys.exit(main())
