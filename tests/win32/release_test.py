# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""The Windows release files as a user and a package manager meet them.

  release_test.py files --msi MSI --zip ZIP --manifests DIR --schemas DIR
                        --program EXE --module ENU --wxs lumivar.wxs.in
                        --version V --release-date YYYY-MM-DD --homepage URL
      the zip's listing (its folder, its files in name order, every one dated
      the release day, modes 644 and 755), its files the build's, Windows
      line ends in its texts, README.txt on the guide and on "DEU", both
      guides complete with their pictures inside; the program file without
      a link time; the winget and Scoop manifests valid against their
      published schemas (tests/win32/schemas), their hashes those of the
      files, their links below the home page, the ProductCode the version's.

  release_test.py reproducible --source DIR --build DIR --reference DIR
                               --toolchain FILE --build-type TYPE
      configures and builds the release files in DIR/reproducible, a second
      folder at another path and another time, and compares them byte for
      byte with those of the build in --reference; then once more with
      SOURCE_DATE_EPOCH set, whose zip is dated from it.
"""
import argparse
import datetime
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import uuid
import zipfile

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def finish(what):
    for message in failures:
        print(f"FAIL: {message}", file=sys.stderr)
    if failures:
        return 1
    print(f"PASS: {what}")
    return 0


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


ZIP_FILES = ["FONT-LICENSE.txt", "LICENSE.txt", "README.txt", "guide.de.html", "guide.html",
             "lumivar.ENU", "lumivar.exe"]


def check_zip(args, source):
    folder = f"lumivar-{args.version}"
    day = datetime.date.fromisoformat(args.release_date)
    with zipfile.ZipFile(args.zip) as archive:
        infos = archive.infolist()
        names = [info.filename for info in infos]
        check(names == [folder + "/"] + [f"{folder}/{name}" for name in ZIP_FILES],
              f"the zip lists {names}")
        for info in infos:
            check(info.date_time == (day.year, day.month, day.day, 0, 0, 0),
                  f"{info.filename} is dated {info.date_time}, not the release day {day}")
            mode = info.external_attr >> 16
            expected = 0o40755 if info.is_dir() else 0o100644
            check(mode == expected, f"{info.filename} has mode {mode:o}, not {expected:o}")
            check(not info.extra, f"{info.filename} carries extra fields {info.extra!r}")
        content = {name: archive.read(f"{folder}/{name}") for name in ZIP_FILES if f"{folder}/{name}" in names}
    for name, built in (("lumivar.exe", args.program), ("lumivar.ENU", args.module)):
        with open(built, "rb") as f:
            check(content.get(name) == f.read(), f"the zip's {name} is not the build's {built}")
    for name in ("LICENSE.txt", "FONT-LICENSE.txt", "README.txt"):
        text = content.get(name, b"")
        check(text and text.count(b"\n") == text.count(b"\r\n"), f"{name} has lines without Windows line ends")
    readme = content.get("README.txt", b"").decode("utf-8", "replace")
    for words in ("F1", "guide.html", "guide.de.html", '"DEU"', '"ENU"'):
        check(words in readme, f"README.txt does not mention {words}")
    check("switches back" not in readme, "README.txt still says that \"Deutsch\" switches back (forgetting the choice)")

    # The guides: a page each, in their language, with every picture of the
    # source inside (no file beside them), links to each other.
    for name, markdown, language in (("guide.html", "guide.md", "en"), ("guide.de.html", "guide.de.md", "de")):
        page = content.get(name, b"").decode("utf-8", "replace")
        with open(os.path.join(source, "docs", markdown), encoding="utf-8") as f:
            text = f.read()
        pictures = re.findall(r"!\[[^\]]*\]\(([^)]+)\)", text)
        check(pictures, f"{markdown} shows no pictures (the test reads its picture links)")
        images = re.findall(r"<img\b[^>]*\bsrc=\"([^\"]*)\"", page)
        check(len(images) == len(pictures), f"{name} has {len(images)} pictures, {markdown} {len(pictures)}")
        check(all(src.startswith("data:image/png;base64,") for src in images),
              f"{name} refers to picture files: {[src[:40] for src in images if not src.startswith('data:')]}")
        check(re.search(rf"<html[^>]*\blang=\"{language}\"", page), f"{name} is not marked as language {language}")
        title = re.search(r"<title>([^<]*)</title>", page)
        heading = re.search(r"^# (.+)$", text, re.M)
        check(title and heading and title.group(1) == heading.group(1),
              f"{name}'s title {title and title.group(1)!r} is not its heading")
        links = re.findall(r"<a\b[^>]*\bhref=\"([^\"]*)\"", page)
        local = [link for link in links if not link.startswith(("#", "https:", "http:", "mailto:"))]
        check(set(local) <= {"guide.html", "guide.de.html"} and local,
              f"{name} links to files the package does not carry: {local}")
        anchors = set(re.findall(r"\bid=\"([^\"]*)\"", page))
        broken = [link for link in links if link.startswith("#") and link[1:] not in anchors]
        check(not broken, f"{name} links to missing sections: {broken}")


def pe_timestamp(path):
    with open(path, "rb") as f:
        data = f.read(4096)
    (header,) = struct.unpack_from("<I", data, 0x3C)
    check(data[header:header + 4] == b"PE\0\0", f"{path} is no PE file")
    return struct.unpack_from("<I", data, header + 8)[0]


def check_manifests(args):
    import jsonschema  # python3-jsonschema
    import yaml  # python3-yaml

    winget = os.path.join(args.manifests, "winget")
    documents = {}
    for kind, name in (("version", "Lumivar.Lumivar.yaml"), ("installer", "Lumivar.Lumivar.installer.yaml"),
                       ("defaultLocale", "Lumivar.Lumivar.locale.en-US.yaml")):
        with open(os.path.join(args.schemas, "winget-1.10.0", f"{kind}.json"), encoding="utf-8") as f:
            schema = json.load(f)
        with open(os.path.join(winget, name), encoding="utf-8") as f:
            document = yaml.safe_load(f)
        errors = sorted(jsonschema.Draft7Validator(schema).iter_errors(document), key=str)
        check(not errors, f"{name} against the winget {kind} schema: {[e.message for e in errors[:3]]}")
        check(document.get("ManifestType") == kind and document.get("ManifestVersion") == "1.10.0",
              f"{name} is of type {document.get('ManifestType')} {document.get('ManifestVersion')}")
        check(document.get("PackageVersion") == args.version, f"{name} is of version {document.get('PackageVersion')}")
        documents[kind] = document
    check(len({d.get("PackageIdentifier") for d in documents.values()}) == 1, "the winget files name other packages")
    check(str(documents["installer"].get("ReleaseDate")) == args.release_date,
          f"the winget release date is {documents['installer'].get('ReleaseDate')}, not {args.release_date}")
    with open(os.path.join(args.schemas, "scoop", "schema.json"), encoding="utf-8") as f:
        schema = json.load(f)
    with open(os.path.join(args.manifests, "scoop", "lumivar.json"), encoding="utf-8") as f:
        scoop = json.load(f)
    errors = sorted(jsonschema.Draft7Validator(schema).iter_errors(scoop), key=str)
    check(not errors, f"lumivar.json against the Scoop schema: {[e.message for e in errors[:3]]}")

    # What the manifests say of the files is true of them.
    zip_ = os.path.basename(args.zip)
    installers = {i.get("InstallerType"): i for i in documents["installer"].get("Installers", [])}
    check(set(installers) == {"msi", "zip"}, f"the winget installers are {list(installers)}")
    download = args.homepage.rstrip("/") + "/"
    for kind, path in (("msi", args.msi), ("zip", args.zip)):
        installer = installers.get(kind, {})
        check(installer.get("InstallerSha256", "").lower() == sha256(path),
              f"the winget {kind} hash is not {os.path.basename(path)}'s")
        url = installer.get("InstallerUrl", "")
        check(url.startswith(download) and url.endswith("/" + os.path.basename(path)),
              f"the winget {kind} link {url} is not {os.path.basename(path)} below {download}")
    x64 = scoop.get("architecture", {}).get("64bit", {})
    check(x64.get("hash", "").lower() == sha256(args.zip), "the Scoop hash is not the zip's")
    check(x64.get("url", "").startswith(download) and x64.get("url", "").endswith("/" + zip_),
          f"the Scoop link {x64.get('url')} is not {zip_} below {download}")
    check(scoop.get("version") == args.version, f"the Scoop version is {scoop.get('version')}")
    folder = f"lumivar-{args.version}"
    with zipfile.ZipFile(args.zip) as archive:
        names = set(archive.namelist())
    check(f"{scoop.get('extract_dir')}/{scoop.get('bin')}" in names, "Scoop's extract_dir and bin are not in the zip")
    nested = installers.get("zip", {}).get("NestedInstallerFiles", [{}])[0].get("RelativeFilePath", "")
    check(nested.replace("\\", "/") in names, f"winget's program {nested} is not in the zip")
    check(nested.split("\\")[0] == folder, f"winget's program {nested} is not in {folder}")

    # The ProductCode: the name-based UUID of the version in the UpgradeCode's
    # name space (the rule the installer's source states).
    with open(args.wxs, encoding="utf-8") as f:
        upgrade = re.search(r'UpgradeCode="([0-9A-Fa-f-]{36})"', f.read())
    if check(upgrade, f"{args.wxs} names no UpgradeCode"):
        expected = "{%s}" % str(uuid.uuid5(uuid.UUID(upgrade.group(1)), f"Lumivar {args.version} x64")).upper()
        check(installers.get("msi", {}).get("ProductCode") == expected,
              f"the winget ProductCode {installers.get('msi', {}).get('ProductCode')} is not {expected}")
        entries = installers.get("msi", {}).get("AppsAndFeaturesEntries", [{}])
        codes = [(e.get("ProductCode"), e.get("UpgradeCode"), e.get("DisplayVersion")) for e in entries]
        check(codes == [(expected, "{%s}" % upgrade.group(1).upper(), args.version)],
              f"winget's entry in the installed programs is {codes}")
        with open(args.msi, "rb") as f:
            check(expected[1:-1].encode() in f.read(), f"the MSI does not carry the ProductCode {expected}")


def files(args):
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    check_zip(args, source)
    check(pe_timestamp(args.program) == 0, f"{args.program} carries its link time")
    check(pe_timestamp(args.module) == 0, f"{args.module} carries its link time")
    check_manifests(args)
    return finish("the zip, the guides and the manifests")


RELEASE_FILES = ["lumivar-{v}-x64.msi", "lumivar-{v}-windows-x64.zip", "manifests/winget/Lumivar.Lumivar.yaml",
                 "manifests/winget/Lumivar.Lumivar.installer.yaml",
                 "manifests/winget/Lumivar.Lumivar.locale.en-US.yaml", "manifests/scoop/lumivar.json"]


def reproducible(args):
    build = os.path.join(args.build, "reproducible")
    shutil.rmtree(build, ignore_errors=True)
    environment = {key: value for key, value in os.environ.items() if key != "SOURCE_DATE_EPOCH"}
    configure = ["cmake", "-S", args.source, "-B", build, "-G", "Ninja", f"-DCMAKE_TOOLCHAIN_FILE={args.toolchain}",
                 f"-DCMAKE_BUILD_TYPE={args.build_type}", "-DBUILD_TESTING=OFF"]
    steps = [configure, ["cmake", "--build", build, "--parallel", "4", "--target", "lumivar_msi", "lumivar_zip",
                         "lumivar_manifests"]]
    for step in steps:
        run = subprocess.run(step, env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            print(run.stdout[-4000:], file=sys.stderr)
            check(False, f"{' '.join(step)} ended with {run.returncode}")
            return finish("")
    cache = open(os.path.join(args.reference, "CMakeCache.txt"), encoding="utf-8").read()
    version = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", cache, re.M).group(1)
    compared = []
    for name in [n.format(v=version) for n in RELEASE_FILES] + ["src/win32/lumivar.exe", "src/win32/lumivar.ENU"]:
        first, second = os.path.join(args.reference, name), os.path.join(build, name)
        if not check(os.path.isfile(first) and os.path.isfile(second), f"{name} is missing from a build"):
            continue
        with open(first, "rb") as a, open(second, "rb") as b:
            one, other = a.read(), b.read()
        if one != other:
            at = next((i for i, (x, y) in enumerate(zip(one, other)) if x != y), min(len(one), len(other)))
            check(False, f"{name} differs between {args.reference} and {build} from byte {at} "
                         f"({len(one)} and {len(other)} bytes)")
        compared.append(f"{os.path.basename(name)} {len(one)} bytes")
    shutil.rmtree(build, ignore_errors=True)

    # SOURCE_DATE_EPOCH, where it is set, dates the files instead of the
    # release date (2023-11-14 22:13:20 UTC).
    environment["SOURCE_DATE_EPOCH"] = "1700000000"
    dated = os.path.join(args.build, "dated")
    shutil.rmtree(dated, ignore_errors=True)
    steps = [configure[:4] + [dated] + configure[5:], ["cmake", "--build", dated, "--parallel", "4", "--target",
                                                       "lumivar_zip"]]
    for step in steps:
        run = subprocess.run(step, env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if not check(run.returncode == 0, f"{' '.join(step)} ended with {run.returncode}: {run.stdout[-2000:]}"):
            return finish("")
    with zipfile.ZipFile(os.path.join(dated, f"lumivar-{version}-windows-x64.zip")) as archive:
        dates = {info.date_time for info in archive.infolist()}
    check(dates == {(2023, 11, 14, 22, 13, 20)}, f"with SOURCE_DATE_EPOCH=1700000000 the zip is dated {dates}")
    shutil.rmtree(dated, ignore_errors=True)
    return finish("a second build gives the same " + ", ".join(compared) + "; SOURCE_DATE_EPOCH dates the zip")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    p = commands.add_parser("files")
    for name in ("--msi", "--zip", "--manifests", "--schemas", "--program", "--module", "--wxs", "--version",
                 "--release-date", "--homepage"):
        p.add_argument(name, required=True)
    p = commands.add_parser("reproducible")
    for name in ("--source", "--build", "--reference", "--toolchain", "--build-type"):
        p.add_argument(name, required=True)
    args = parser.parse_args()
    return {"files": files, "reproducible": reproducible}[args.command](args)


if __name__ == "__main__":
    sys.exit(main())
