#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Builds the page for the browser on Debian:
#   - installs what it needs (scripts/deps.sh --web: Emscripten and node from
#     debian/control, profile pkg.lumivar.web);
#   - builds the preset web without its tests, in a folder of its own,
#     build-web-package/ (the tests, `ctest --preset web`, run in build-web/);
#   - puts into out/web/ (or $LUMIVAR_WEB_OUT) the static files of the page,
#     index.html at the top: copy the folder to any static web host, or serve
#     it with `python3 -m http.server -d out/web`.
# The version is the project's, from CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${LUMIVAR_WEB_OUT:-out/web}
build="build-web-package"

fail() {
    echo "package-web.sh: $*" >&2
    exit 1
}
case ${1:-} in
-h | --help)
    sed -n '4,12s/^# \{0,1\}//p' "$0"
    exit 0
    ;;
"") ;;
*) fail "unknown option $1 (try --help)" ;;
esac

bash scripts/deps.sh --web

# Emscripten's JavaScript optimiser needs Debian's node modules (acorn); a
# node that is not Debian's does not look there by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

mkdir -p "$build"
# Warnings as errors as scripts/build.sh makes them (LUMIVAR_WERROR=1: CI).
werror=OFF
[[ ${LUMIVAR_WERROR:-} == 1 ]] && werror=ON
cmake --preset web -B "$build" -DBUILD_TESTING=OFF -DLUMIVAR_WERROR="$werror" >"$build/configure.log" 2>&1 || {
    cat "$build/configure.log" >&2
    fail "configuring the preset web in $build failed"
}
cmake --build "$build" --parallel "$(nproc)" || fail "building $build failed"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || fail "no project version in $build/CMakeCache.txt"
site=$build/web
for file in index.html lumivar.js lumivar-core.js lumivar-core.wasm lumivar.ENU sw.js manifest.webmanifest; do
    [[ -s $site/$file ]] || fail "the build made no $site/$file"
done
grep -q "Lumivar $version" "$site/index.html" || fail "$site/index.html does not carry the version $version"

rm -rf "$out"
mkdir -p "$(dirname "$out")"
cp -r "$site" "$out"
echo "package-web.sh: Lumivar $version for the browser in $out/ ($(find "$out" -type f | wc -l) files," \
    "$(du -sk "$out" | cut -f1) KiB); try it: python3 -m http.server -b 127.0.0.1 -d $out"
