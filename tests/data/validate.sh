#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Validates one of the files a desktop needs besides the program:
#
#   validate.sh desktop  FILE            desktop-file-validate: no errors
#   validate.sh metainfo FILE            appstreamcli validate --no-net: no errors or warnings
#   validate.sh manpage  FILE VERSION    groff -ww and man --warnings: no warnings, and the
#                                        page names "Lumivar VERSION" (FILE may be gzipped)
#   validate.sh manlocale MANDIR         man finds the German page of lumivar under MANDIR
#                                        in a German locale, the English one otherwise
#
# The test suite runs it on the build tree's files (tests/data), scripts/package.sh
# on what the package ships.
set -euo pipefail

fail() {
    echo "validate.sh: $*" >&2
    exit 1
}
(($# >= 2)) || fail "usage: validate.sh desktop|metainfo|manpage|manlocale FILE [VERSION]"
kind=$1 file=$2
[[ -e $file ]] || fail "$file does not exist"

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
manlocale)
    # man-db looks for a translated page in MANDIR/LANGUAGE/man1, where the
    # locale names the language: man/de/man1 for de_DE, de_AT, ...
    locale -a | grep -qix 'de_DE.utf-\?8' || fail "the locale de_DE.UTF-8 is not generated"
    for lang in de_DE.UTF-8 C.UTF-8; do
        want=$file/man1/lumivar.1
        [[ $lang == de_* ]] && want=$file/de/man1/lumivar.1
        found=$(env -u LANGUAGE -u LC_MESSAGES LC_ALL="$lang" MANPATH="$file" man -w lumivar 2>&1 | head -n 1)
        [[ $found == "$want"* ]] || fail "man -w lumivar with LC_ALL=$lang finds $found, not $want"
    done
    ;;
*)
    fail "unknown kind $kind (desktop, metainfo, manpage or manlocale)"
    ;;
esac
echo "validate.sh: $file is valid ($kind)"
