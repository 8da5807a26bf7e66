#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop and a
# user find there: the binary, the menu entry, the icons, the manual page.
# Usage: check-install.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

[ -x "$prefix/bin/pupitre" ] || fail "no binary"
desktop="$prefix/share/applications/pupitre.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
desktop-file-validate "$desktop" || fail "desktop entry does not validate"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 16 32; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png"
    [ -f "$png" ] || fail "no ${size}px icon"
    # The PNG header holds width and height at bytes 16-23.
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $4 "x" $8}')
    [ "$dims" = "${size}x${size}" ] || fail "the ${size}px icon is $dims"
done
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon"
[ -f "$prefix/lib/modules-load.d/pupitre.conf" ] || fail "no modules-load.d entry"
for doc in README.md LICENSE; do
    [ -f "$prefix/share/doc/pupitre/$doc" ] || fail "no $doc"
done

manpage="$prefix/share/man/man1/pupitre.1"
[ -f "$manpage" ] || fail "no manual page"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manpage" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$manpage" 2>/dev/null | grep -q -- '--port=PORT' ||
    fail "the manual page has no synopsis"

"$prefix/bin/pupitre" --version | grep -q '^pupitre [0-9]' || fail "--version"
"$prefix/bin/pupitre" --help | grep -q -- '--port=PORT' || fail "--help"
echo "check-install: the installed tree is complete"
