#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Builds the Debian package and checks it:
#   - installs what building and checking the package needs
#     (scripts/deps.sh --package: the Build-Depends of debian/control);
#   - builds lumivar_<version>_<arch>.deb with dpkg-buildpackage -us -uc -b from
#     a clean copy of the source tree (tracked and new files, no build folders),
#     test suite included unless DEB_BUILD_OPTIONS has nocheck;
#   - runs lintian on it: any error or warning fails;
#   - validates what the package ships: the desktop entry
#     (desktop-file-validate), the AppStream metainfo (appstreamcli validate
#     --no-net, no errors or warnings) and the man pages, English and German
#     (groff -ww and man, no warnings), and that it carries both guides.
# The package and the build log end up in out/package/ (or $LUMIVAR_PACKAGE_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${LUMIVAR_PACKAGE_DIR:-out/package}

fail() {
    echo "package.sh: $*" >&2
    exit 1
}

# The Build-Depends of debian/control and the tools of the checks below.
bash scripts/deps.sh --package

# The package's version follows the project's.
project_version=$(sed -n 's/^project(Lumivar VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
package_version=$(dpkg-parsechangelog -S Version)
[[ $package_version == "$project_version" || $package_version == "$project_version"-* ]] ||
    fail "debian/changelog is at $package_version, CMakeLists.txt at $project_version: add a changelog entry"

rm -rf "$out"
src=$out/lumivar-$project_version
mkdir -p "$src"
git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [[ -e $file ]] && printf '%s\0' "$file"; done |
    xargs -0 cp --parents -a -t "$src"

jobs=$(nproc)
echo "package.sh: building the package in $src (log: $out/build.log)"
if ! (cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" \
    dpkg-buildpackage -us -uc -b) >"$out/build.log" 2>&1; then
    tail -n 80 "$out/build.log" >&2
    fail "dpkg-buildpackage failed (whole log: $out/build.log)"
fi
changes=$(ls "$out"/lumivar_*.changes)
deb=$(ls "$out"/lumivar_*.deb)
echo "package.sh: built $deb"

echo "package.sh: lintian"
lintian --fail-on error,warning --display-info --info "$changes" ||
    fail "lintian found errors or warnings in $changes"

# What the package ships, unpacked.
root=$out/contents
dpkg-deb -x "$deb" "$root"
for file in usr/bin/lumivar usr/share/lumivar/lumivar.ENU usr/share/lumivar/lumivar.EN \
    usr/share/applications/org.lumivar.Lumivar.desktop \
    usr/share/metainfo/org.lumivar.Lumivar.metainfo.xml usr/share/man/man1/lumivar.1.gz \
    usr/share/icons/hicolor/scalable/apps/org.lumivar.Lumivar.svg \
    usr/share/icons/hicolor/{32x32,48x48,64x64,128x128}/apps/org.lumivar.Lumivar.png; do
    [[ -f $root/$file ]] || fail "the package lacks /$file"
done
# The font faces built into the program are recorded with their source
# version: Liberation 2, from fonts-liberation2 (Debian 12) or fonts-liberation
# (Debian 13 on).
built_using=$(dpkg-deb -f "$deb" Built-Using)
grep -Eq '^fonts-liberation2? \(= ([0-9]+:)?2\.[^)]+\)$' <<<"$built_using" ||
    fail "Built-Using does not name the Liberation 2 font package the program carries: \"$built_using\""
if readelf -d "$root/usr/bin/lumivar" | grep -Eq 'R(UN)?PATH'; then
    fail "/usr/bin/lumivar carries an RPATH or RUNPATH"
fi

# The same checks as the test suite's data.* tests, on the files the package ships.
validate=(bash tests/data/validate.sh)
echo "package.sh: desktop-file-validate"
"${validate[@]}" desktop "$root/usr/share/applications/org.lumivar.Lumivar.desktop" ||
    fail "the desktop entry does not validate"
echo "package.sh: appstreamcli validate"
"${validate[@]}" metainfo "$root/usr/share/metainfo/org.lumivar.Lumivar.metainfo.xml" ||
    fail "the metainfo does not validate"
echo "package.sh: man pages"
"${validate[@]}" manpage "$root/usr/share/man/man1/lumivar.1.gz" "$project_version" ||
    fail "the man page does not validate"
"${validate[@]}" manpage "$root/usr/share/man/de/man1/lumivar.1.gz" "$project_version" ||
    fail "the German man page does not validate"
for guide in guide.md guide.de.md screenshot.png pictures/landscape.png pictures/de/portrait.png; do
    [[ -f $root/usr/share/doc/lumivar/$guide ]] || fail "the package does not carry /usr/share/doc/lumivar/$guide"
done

echo "package.sh: $deb is built, lintian-clean and its desktop entry, metainfo, man pages and guides validate"
