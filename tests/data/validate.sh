#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Validates one of the files a desktop needs besides the program:
#
#   validate.sh desktop  FILE            desktop-file-validate: no errors
#   validate.sh metainfo FILE            appstreamcli validate --no-net: no errors or warnings
#   validate.sh manpage  FILE VERSION    groff -ww and man --warnings: no warnings, and the
#                                        page names "Lumivar VERSION" (FILE may be gzipped)
#
# The test suite runs it on the build tree's files (tests/data), scripts/package.sh
# on what the package ships.
set -euo pipefail

fail() {
    echo "validate.sh: $*" >&2
    exit 1
}
(($# >= 2)) || fail "usage: validate.sh desktop|metainfo|manpage FILE [VERSION]"
kind=$1 file=$2
[[ -f $file ]] || fail "$file does not exist"

case $kind in
desktop)
    desktop-file-validate "$file" || fail "the desktop entry $file does not validate"
    ;;
metainfo)
    report=$(appstreamcli validate --no-net --explain "$file" 2>&1) ||
        { echo "$report" >&2; fail "the metainfo $file does not validate"; }
    echo "$report"
    if grep -Eq '^[EW]:' <<<"$report"; then fail "the metainfo $file has errors or warnings"; fi
    ;;
manpage)
    (($# == 3)) || fail "usage: validate.sh manpage FILE VERSION"
    version=$3
    export LC_ALL=C.UTF-8 MANWIDTH=80
    # man reads gzipped and plain pages alike; groff only plain ones.
    warnings=$( { gzip -dcf "$file" | groff -ww -z -t -man; } 2>&1)
    [[ -z $warnings ]] || { echo "$warnings" >&2; fail "groff warns about the man page $file"; }
    warnings=$(man --warnings -l "$file" 2>&1 >/dev/null)
    [[ -z $warnings ]] || { echo "$warnings" >&2; fail "man warns about the man page $file"; }
    man -l "$file" 2>/dev/null | grep -q "Lumivar $version" ||
        fail "the man page $file does not name version $version"
    ;;
*)
    fail "unknown kind $kind (desktop, metainfo or manpage)"
    ;;
esac
echo "validate.sh: $file is valid ($kind)"
