# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
"""The Windows release files, made the same way every time (data/windows/CMakeLists.txt):

  release.py stage --epoch N --to DIR SOURCE[=NAME] ...
      copies each file into DIR (under NAME), dated N (seconds since 1970,
      UTC); a NAME ending in .txt gets Windows line ends.
  release.py msi --epoch N IN OUT
      writes the MSI wixl made as OUT, its summary dated N and its package
      code derived from its content (wixl writes the time of the build and a
      random package code).
  release.py zip --epoch N --folder NAME OUT FILE...
      the zip of the folder NAME holding FILEs: entries in name order, every
      date N, modes 644 (folder 755), no extra fields.
  release.py manifests --msi MSI --zip ZIP --version V --release-date YYYY-MM-DD
                       --product-code GUID --upgrade-code GUID --url BASE --out DIR
      the winget manifests (schema 1.10: version, installer, defaultLocale)
      and the Scoop manifest of the release, with the files' SHA-256.

Python's standard library alone, but for the winget manifests (python3-yaml).
"""
import argparse
import datetime
import hashlib
import json
import os
import shutil
import struct
import sys
import uuid
import zipfile

# The name space of every package code: the package code is the name-based
# UUID of the MSI's SHA-256 in it (any change of the MSI changes it).
PACKAGE_CODE_NAMESPACE = uuid.UUID("E970345C-6745-4540-83C2-4104075F23BC")


def fail(message):
    print(f"release.py: {message}", file=sys.stderr)
    sys.exit(1)


# --- stage -------------------------------------------------------------------


def stage(args):
    os.makedirs(args.to, exist_ok=True)
    for item in args.files:
        source, _, name = item.partition("=")
        target = os.path.join(args.to, name or os.path.basename(source))
        with open(source, "rb") as f:
            data = f.read()
        if target.endswith(".txt"):
            data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
        with open(target, "wb") as f:
            f.write(data)
        os.chmod(target, 0o644)
        os.utime(target, (args.epoch, args.epoch))


# --- msi: the compound file's summary, rewritten in place ----------------------

FREE, END = 0xFFFFFFFF, 0xFFFFFFFE
SUMMARY = "\x05SummaryInformation"
PID_REVNUMBER, PID_CREATE_DTM, PID_LASTSAVE_DTM, PID_LASTPRINTED = 9, 12, 13, 11
VT_LPSTR, VT_FILETIME = 30, 64


class CompoundFile:
    """The streams of an OLE compound file (an MSI), readable and writable in
    place at their length."""

    def __init__(self, data):
        self.data = bytearray(data)
        if self.data[:8] != bytes.fromhex("d0cf11e0a1b11ae1"):
            fail("not a compound file (MSI)")
        shift, mini_shift = struct.unpack_from("<HH", self.data, 30)
        self.sector, self.mini_sector = 1 << shift, 1 << mini_shift
        (fat_count, directory_start, _, self.mini_cutoff, mini_fat_start, _, difat_start,
         difat_count) = struct.unpack_from("<IIIIIIII", self.data, 44)
        difat = list(struct.unpack_from("<109I", self.data, 76))
        sector = difat_start
        for _ in range(difat_count):
            entries = struct.unpack_from(f"<{self.sector // 4}I", self.data, self.offset(sector))
            difat += entries[:-1]
            sector = entries[-1]
        self.fat = []
        for sector in difat[:fat_count]:
            self.fat += struct.unpack_from(f"<{self.sector // 4}I", self.data, self.offset(sector))
        self.mini_fat = []
        for sector in self.chain(mini_fat_start):
            self.mini_fat += struct.unpack_from(f"<{self.sector // 4}I", self.data, self.offset(sector))
        self.entries = {}
        root = None
        for sector in self.chain(directory_start):
            for at in range(self.offset(sector), self.offset(sector) + self.sector, 128):
                length = struct.unpack_from("<H", self.data, at + 64)[0]
                name = self.data[at:at + max(length - 2, 0)].decode("utf-16-le")
                kind = self.data[at + 66]
                start, size = struct.unpack_from("<IQ", self.data, at + 116)
                if kind == 5:
                    root = (start, size)
                elif kind == 2:
                    self.entries.setdefault(name, (start, size))
        if root is None:
            fail("the compound file has no root entry")
        self.mini_stream = self.chain(root[0])

    def offset(self, sector):
        return (sector + 1) * self.sector

    def chain(self, start, table=None):
        table = self.fat if table is None else table
        sectors, seen = [], set()
        while start not in (END, FREE):
            if start in seen or start >= len(table):
                fail("a broken sector chain in the compound file")
            seen.add(start)
            sectors.append(start)
            start = table[start]
        return sectors

    def places(self, name):
        """The file offsets of a stream's bytes, in order, and its size."""
        if name not in self.entries:
            fail(f"the MSI has no stream {name!r}")
        start, size = self.entries[name]
        places = []
        if size < self.mini_cutoff:
            per_sector = self.sector // self.mini_sector
            for mini in self.chain(start, self.mini_fat):
                big = self.mini_stream[mini // per_sector]
                at = self.offset(big) + (mini % per_sector) * self.mini_sector
                places += range(at, at + self.mini_sector)
        else:
            for sector in self.chain(start):
                places += range(self.offset(sector), self.offset(sector) + self.sector)
        return places[:size], size

    def read(self, name):
        places, _ = self.places(name)
        return bytes(self.data[at] for at in places)

    def write(self, name, content):
        places, size = self.places(name)
        if len(content) != size:
            fail(f"the stream {name!r} would change its length")
        for at, byte in zip(places, content):
            self.data[at] = byte


def summary_properties(stream):
    """{property id: (offset of its value in the stream, type)} of the
    summary's one property set."""
    (section_offset,) = struct.unpack_from("<I", stream, 44)
    _, count = struct.unpack_from("<II", stream, section_offset)
    found = {}
    for i in range(count):
        pid, offset = struct.unpack_from("<II", stream, section_offset + 8 + 8 * i)
        value = section_offset + offset
        (kind,) = struct.unpack_from("<I", stream, value)
        found[pid] = (value + 4, kind)
    return found


def filetime(epoch):
    return (epoch + 11644473600) * 10_000_000


def msi(args):
    with open(args.input, "rb") as f:
        cf = CompoundFile(f.read())
    stream = bytearray(cf.read(SUMMARY))
    properties = summary_properties(stream)
    for pid in (PID_CREATE_DTM, PID_LASTSAVE_DTM, PID_LASTPRINTED):
        if pid in properties and properties[pid][1] == VT_FILETIME:
            struct.pack_into("<Q", stream, properties[pid][0], filetime(args.epoch))
    if properties.get(PID_REVNUMBER, (0, 0))[1] != VT_LPSTR:
        fail("the MSI's summary has no package code")
    at = properties[PID_REVNUMBER][0]
    (length,) = struct.unpack_from("<I", stream, at)
    code = stream[at + 4:at + 4 + length].rstrip(b"\0")
    if len(code) != 38 or not code.startswith(b"{"):
        fail(f"the MSI's package code {code!r} is no braced GUID")
    # The package code follows from everything else in the file.
    stream[at + 4:at + 4 + 38] = b"{00000000-0000-0000-0000-000000000000}"
    cf.write(SUMMARY, stream)
    package = uuid.uuid5(PACKAGE_CODE_NAMESPACE, hashlib.sha256(cf.data).hexdigest())
    stream[at + 4:at + 4 + 38] = ("{%s}" % str(package).upper()).encode()
    cf.write(SUMMARY, stream)
    with open(args.output + ".part", "wb") as f:
        f.write(cf.data)
    os.replace(args.output + ".part", args.output)


# --- zip ---------------------------------------------------------------------


def zip_date(epoch):
    date = datetime.datetime.fromtimestamp(max(epoch, 315532800), datetime.timezone.utc)
    return date.timetuple()[:6]


def make_zip(args):
    date = zip_date(args.epoch)
    files = sorted(args.files, key=os.path.basename)
    names = [os.path.basename(f) for f in files]
    if len(set(names)) != len(names):
        fail(f"two files of one name in {names}")
    part = args.output + ".part"
    with zipfile.ZipFile(part, "w") as archive:
        folder = zipfile.ZipInfo(args.folder + "/", date)
        folder.external_attr = (0o40755 << 16) | 0x10
        folder.create_system = 3
        archive.writestr(folder, b"")
        for path, name in zip(files, names):
            info = zipfile.ZipInfo(f"{args.folder}/{name}", date)
            info.external_attr = 0o100644 << 16
            info.create_system = 3
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                archive.writestr(info, f.read(), compresslevel=9)
    os.replace(part, args.output)


# --- manifests ---------------------------------------------------------------

PACKAGE_ID = "Lumivar.Lumivar"
PUBLISHER = "The Lumivar developers"
DESCRIPTION = "Depth of field and magnification calculator for photographers"
LONG_DESCRIPTION = (
    "Lumivar tells you before you shoot how much of your picture will be sharp. Type what you "
    "know - the focal length, the f-number, the distance to your subject, the size of your sensor "
    "or of the thing you want to fill the frame with - and it works out the rest at once: the "
    "reproduction ratio, the angle of view, the hyperfocal distance and the near and far limits "
    "of the depth of field. The window speaks German or English.")
WINGET_SCHEMA = "https://aka.ms/winget-manifest.{kind}.1.10.0.schema.json"


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest().upper()


def write_yaml(path, kind, document):
    import yaml  # python3-yaml, only for these

    text = (f"# yaml-language-server: $schema={WINGET_SCHEMA.format(kind=kind)}\n"
            + yaml.safe_dump(document, sort_keys=False, allow_unicode=True, width=1000))
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def manifests(args):
    version, base = args.version, args.url.rstrip("/") + f"/releases/{args.version}/"
    msi_name, zip_name = os.path.basename(args.msi), os.path.basename(args.zip)
    homepage = args.url if args.url.endswith("/") else args.url + "/"
    folder = f"lumivar-{version}"
    winget = os.path.join(args.out, "winget")
    scoop = os.path.join(args.out, "scoop")
    for path in (winget, scoop):
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
    common = {"PackageIdentifier": PACKAGE_ID, "PackageVersion": version}
    write_yaml(os.path.join(winget, f"{PACKAGE_ID}.yaml"), "version",
               {**common, "DefaultLocale": "en-US", "ManifestType": "version", "ManifestVersion": "1.10.0"})
    write_yaml(os.path.join(winget, f"{PACKAGE_ID}.installer.yaml"), "installer", {
        **common,
        "MinimumOSVersion": "10.0.0.0",
        "ReleaseDate": args.release_date,
        "Installers": [{
            "Architecture": "x64",
            "InstallerType": "msi",
            "Scope": "machine",
            "InstallerUrl": base + msi_name,
            "InstallerSha256": sha256(args.msi),
            "ProductCode": "{%s}" % args.product_code.upper(),
            "UpgradeBehavior": "install",
            # How winget finds an installed Lumivar among the installed programs.
            "AppsAndFeaturesEntries": [{
                "DisplayName": "Lumivar",
                "Publisher": PUBLISHER,
                "DisplayVersion": version,
                "ProductCode": "{%s}" % args.product_code.upper(),
                "UpgradeCode": "{%s}" % args.upgrade_code.upper(),
            }],
        }, {
            "Architecture": "x64",
            "InstallerType": "zip",
            "NestedInstallerType": "portable",
            "NestedInstallerFiles": [{"RelativeFilePath": f"{folder}\\lumivar.exe",
                                      "PortableCommandAlias": "lumivar"}],
            "InstallerUrl": base + zip_name,
            "InstallerSha256": sha256(args.zip),
        }],
        "ManifestType": "installer",
        "ManifestVersion": "1.10.0",
    })
    write_yaml(os.path.join(winget, f"{PACKAGE_ID}.locale.en-US.yaml"), "defaultLocale", {
        **common,
        "PackageLocale": "en-US",
        "Publisher": PUBLISHER,
        "PublisherUrl": homepage,
        "PackageName": "Lumivar",
        "PackageUrl": homepage,
        "License": "MIT",
        "ShortDescription": DESCRIPTION,
        "Description": LONG_DESCRIPTION,
        "Moniker": "lumivar",
        "Tags": ["photography", "depth-of-field", "calculator"],
        "ManifestType": "defaultLocale",
        "ManifestVersion": "1.10.0",
    })
    document = {
        "version": version,
        "description": DESCRIPTION,
        "homepage": homepage,
        "license": "MIT",
        "architecture": {"64bit": {"url": base + zip_name, "hash": sha256(args.zip).lower()}},
        "extract_dir": folder,
        "bin": "lumivar.exe",
        "shortcuts": [["lumivar.exe", "Lumivar"]],
        "notes": "The language choice is kept in HKCU\\Software\\Borland\\Locales, "
                 "a value named by the program's path.",
    }
    with open(os.path.join(scoop, "lumivar.json"), "w", encoding="utf-8", newline="\n") as f:
        f.write(json.dumps(document, indent=4, ensure_ascii=False) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    p = commands.add_parser("stage")
    p.add_argument("--epoch", type=int, required=True)
    p.add_argument("--to", required=True)
    p.add_argument("files", nargs="+")
    p = commands.add_parser("msi")
    p.add_argument("--epoch", type=int, required=True)
    p.add_argument("input")
    p.add_argument("output")
    p = commands.add_parser("zip")
    p.add_argument("--epoch", type=int, required=True)
    p.add_argument("--folder", required=True)
    p.add_argument("output")
    p.add_argument("files", nargs="+")
    p = commands.add_parser("manifests")
    for name in ("--msi", "--zip", "--version", "--release-date", "--product-code", "--upgrade-code",
                 "--url", "--out"):
        p.add_argument(name, required=True)
    args = parser.parse_args()
    {"stage": stage, "msi": msi, "zip": make_zip, "manifests": manifests}[args.command](args)


if __name__ == "__main__":
    main()
