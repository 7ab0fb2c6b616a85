#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Builds the Windows packages on Debian:
#   - installs what they need (scripts/deps.sh --windows: MinGW-w64, Wine,
#     wixl, pandoc, Python with python3-yaml from debian/control, profile
#     pkg.lumivar.windows);
#   - builds lumivar.exe, lumivar.ENU, the guides, the MSI, the zip and the
#     manifests with the preset windows: where build-windows/ is configured
#     already (scripts/test.sh built it for the tests, with the same
#     LUMIVAR_WERROR), only those targets there, so that the MSI is built
#     once; else without the test suite, in a folder of its own,
#     build-windows-package/ (the packages need none of the tests, and
#     build-windows/ keeps its configuration);
#   - puts into out/windows/ (or $LUMIVAR_WINDOWS_DIR):
#       lumivar-VERSION-x64.msi          the installer
#       lumivar-VERSION-windows-x64.zip  lumivar-VERSION/ with lumivar.exe,
#                                        lumivar.ENU, LICENSE.txt, FONT-LICENSE.txt,
#                                        README.txt, guide.html, guide.de.html,
#                                        for use without installing
#       winget/Lumivar.Lumivar*.yaml     the winget manifests (version,
#                                        installer, defaultLocale) and
#       scoop/lumivar.json               the Scoop manifest of both files.
# VERSION is the project's, from CMake. The same tree gives the same bytes,
# dated from the release date (or SOURCE_DATE_EPOCH where it is set).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${LUMIVAR_WINDOWS_DIR:-out/windows}
build="build-windows-package"

fail() {
    echo "package-windows.sh: $*" >&2
    exit 1
}
case ${1:-} in
-h | --help)
    sed -n '4,23s/^# \{0,1\}//p' "$0"
    exit 0
    ;;
"") ;;
*) fail "unknown option $1 (try --help)" ;;
esac

bash scripts/deps.sh --windows

# Warnings as errors as scripts/build.sh makes them (LUMIVAR_WERROR=1: CI).
werror=OFF
[[ ${LUMIVAR_WERROR:-} == 1 ]] && werror=ON
tests_build="build-windows"
if grep -qx "LUMIVAR_WERROR:BOOL=$werror" "$tests_build/CMakeCache.txt" 2>/dev/null &&
    grep -q '^CMAKE_TOOLCHAIN_FILE:.*=.*/cmake/mingw-w64.cmake$' "$tests_build/CMakeCache.txt"; then
    build=$tests_build
    echo "package-windows.sh: the program, its module, the guides and the packages of $build (configured for its tests)"
    # No more in parallel than the machine has cores.
    cmake --build "$build" --parallel "$(nproc)" --target lumivar_win32 lumivar_enu lumivar_guide lumivar_msi lumivar_zip lumivar_manifests ||
        fail "building the packages' targets in $build failed"
else
    mkdir -p "$build"
    cmake --preset windows -B "$build" -DBUILD_TESTING=OFF -DLUMIVAR_WERROR="$werror" >"$build/configure.log" 2>&1 || {
        cat "$build/configure.log" >&2
        fail "configuring the preset windows in $build failed"
    }
    cmake --build "$build" --parallel "$(nproc)" || fail "building $build failed"
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || fail "no project version in $build/CMakeCache.txt"
msi=$build/lumivar-$version-x64.msi
zip=$build/lumivar-$version-windows-x64.zip
manifests=$build/manifests
for file in "$msi" "$zip" "$manifests/winget/Lumivar.Lumivar.yaml" "$manifests/scoop/lumivar.json"; do
    [[ -f $file ]] || fail "the build made no $file (see $build/configure.log)"
done

rm -rf "$out"
mkdir -p "$out"
cp "$msi" "$zip" "$out/"
cp -r "$manifests/winget" "$manifests/scoop" "$out/"

echo "package-windows.sh: built"
ls -lR "$out"
