#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks what a desktop, a software centre and a user find in an installed
# tree: the binary, the menu entry and its AppStream description under one id,
# the icons at every theme size, the manual page, the copyright and changelog.
# Usage: check-install.sh BUILD_DIR      installs the build into a temporary prefix
#        check-install.sh --tree PREFIX  a tree laid out already (an unpacked package's usr)
set -euo pipefail
fail() { echo "check-install: $*" >&2; exit 1; }
unpacked=0
if [ "${1:-}" = --tree ]; then
    prefix=$2
    unpacked=1
else
    build=$1
    prefix=$(mktemp -d)
    trap 'rm -rf "$prefix"' EXIT
    cmake --install "$build" --prefix "$prefix" >/dev/null
fi
share=$prefix/share

[ -x "$prefix/bin/pupitre" ] || fail "no binary"

# One id names the software centres' entry, the menu entry it launches, and
# (through Qt's desktop file name) the window, so that a desktop ties the three.
metainfo=("$share"/metainfo/*.metainfo.xml)
[ "${#metainfo[@]}" -eq 1 ] && [ -f "${metainfo[0]}" ] || fail "not one AppStream file: ${metainfo[*]}"
metainfo=${metainfo[0]}
id=$(basename "$metainfo" .metainfo.xml)
grep -q "<id>$id</id>" "$metainfo" || fail "$metainfo does not carry the id $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "$metainfo does not launch $id.desktop"
# Software centres show no program without an age rating, and a screenshot.
grep -q '<content_rating type="oars-' "$metainfo" || fail "$metainfo has no OARS content rating"
grep -q '<screenshot type="default">' "$metainfo" || fail "$metainfo has no default screenshot"
appstreamcli validate --no-net "$metainfo" >/dev/null || {
    appstreamcli validate --no-net --explain "$metainfo" >&2 || true
    fail "the AppStream file does not validate"
}
# Pedantic too, but for two notes: the id's capitals, which it shares with
# the desktop file and the Wayland app id (reverse-DNS, as is the rule for
# those), and, from AppStream before 1.0 (Debian 12), the <developer> tag
# that 1.0 asks for in place of <developer_name>.
notes=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1 |
    awk '/^[EWIP]: / {tag = $3; if (tag == "unknown-tag") tag = tag " " $4; print tag}' |
    grep -vx -e 'cid-contains-uppercase-letter' -e 'unknown-tag developer' || true)
[ -z "$notes" ] || fail "appstreamcli validate --pedantic: $(tr '\n' ' ' <<<"$notes")"
# What the software centres ask of a screenshot: at least 624 x 351, a caption
# under 50 characters; the picture installed with the documents is the one.
read -r width height < <(sed -n 's/.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)".*/\1 \2/p' "$metainfo")
[ "${width:-0}" -ge 624 ] && [ "${height:-0}" -ge 351 ] || fail "the screenshot is ${width}x${height}, under 624x351"
shot=$share/doc/pupitre/docs/pupitre.png
dims=$(od -An -tu1 -j16 -N8 "$shot" |
    awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 "x" $5 * 16777216 + $6 * 65536 + $7 * 256 + $8}')
[ "$dims" = "${width}x$height" ] || fail "the screenshot is $dims, the AppStream file says ${width}x$height"
while IFS= read -r caption; do
    [ "${#caption}" -lt 50 ] || fail "the caption '$caption' is ${#caption} characters"
done < <(sed -n 's/.*<caption[^>]*>\(.*\)<\/caption>.*/\1/p' "$metainfo")
grep -q '<p xml:lang="es">' "$metainfo" || fail "no Spanish description"
for link in homepage bugtracker vcs-browser; do
    grep -q "<url type=\"$link\">" "$metainfo" || fail "no $link link"
done
appstreamcli validate-tree --no-net "$prefix" >/dev/null || {
    appstreamcli validate-tree --no-net --explain "$prefix" >&2 || true
    fail "the AppStream file does not validate with the tree"
}

desktop="$share/applications/$id.desktop"
[ -f "$desktop" ] || fail "no desktop entry $id.desktop"
# Its hints and warnings count too.
said=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$said" ] || fail "the desktop entry does not validate: $said"
grep -qx 'StartupNotify=true' "$desktop" || fail "the desktop entry expects no startup notification"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 16 22 24 32 48 64 128 256; do
    png="$share/icons/hicolor/${size}x${size}/apps/$icon.png"
    [ -f "$png" ] || fail "no ${size}px icon"
    # The PNG header holds width and height at bytes 16-23, big-endian.
    dims=$(od -An -tu1 -j16 -N8 "$png" |
        awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 "x" $5 * 16777216 + $6 * 65536 + $7 * 256 + $8}')
    [ "$dims" = "${size}x${size}" ] || fail "the ${size}px icon is $dims"
done
grep -q '<svg ' "$share/icons/hicolor/scalable/apps/$icon.svg" 2>/dev/null || fail "no scalable icon"
# The parallel port's drivers are loaded at boot on PCs alone, the only
# machines whose kernels have them.
machine=$(LC_ALL=C readelf -hW "$prefix/bin/pupitre" | sed -n 's/^ *Machine: *//p')
case $machine in
*X86-64* | *80386*)
    [ -f "$prefix/lib/modules-load.d/pupitre.conf" ] || fail "no modules-load.d entry on $machine" ;;
*)
    [ ! -e "$prefix/lib/modules-load.d" ] || fail "a modules-load.d entry on $machine, which has no parallel port" ;;
esac

docs=$share/doc/pupitre
[ -f "$docs/README.md" ] || fail "no README.md"
[ ! -e "$docs/LICENSE" ] || fail "a LICENSE beside the copyright file, which carries it"
copyright=$docs/copyright
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
    fail "the copyright file is not in Debian's machine-readable form"
grep -q '^ Permission is hereby granted' "$copyright" || fail "the copyright file has no licence text"
gzip -t "$docs/changelog.gz" || fail "changelog.gz is no gzip file"

# Each language's page, as lintian renders it: no preprocessor but those the
# page asks for; and its synopsis, in its own words.
for page in "man1 PORT" "es/man1 PUERTO"; do
    read -r section synopsis <<<"$page"
    manpage="$share/man/$section/pupitre.1.gz"
    [ -f "$manpage" ] || fail "no gzipped manual page $manpage"
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$manpage" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "the manual page $manpage renders with warnings: $warnings"
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$manpage" 2>/dev/null | grep -q -- "--port=$synopsis" ||
        fail "the manual page $manpage has no synopsis"
done

# The binary runs wherever its libraries are (an unpacked package may lack them).
# One built for another architecture runs only through an emulator with that
# architecture's libraries (scripts/install-deps --cross); its real run is in
# a root of its own (check-in-root.sh).
host_machine=$(LC_ALL=C readelf -hW /bin/sh | sed -n 's/^ *Machine: *//p')
if [ "$unpacked" -eq 1 ] && [ "$machine" != "$host_machine" ] &&
    ! "$prefix/bin/pupitre" --version >/dev/null 2>&1; then
    echo "check-install: not running $prefix/bin/pupitre: it is built for $machine, which this machine cannot run"
elif [ "$unpacked" -eq 1 ] && [ "$machine" = "$host_machine" ] &&
    LC_ALL=C ldd "$prefix/bin/pupitre" | grep -q 'not found'; then
    echo "check-install: not running $prefix/bin/pupitre: its libraries are not installed"
else
    "$prefix/bin/pupitre" --help | grep -q -- '--port=PORT' || fail "--help"
    # The program, the changelog and the software centres name one version.
    version=$("$prefix/bin/pupitre" --version | sed -n 's/^pupitre \([0-9][0-9.]*\)$/\1/p')
    [ -n "$version" ] || fail "--version"
    logged=$(zcat "$docs/changelog.gz" | dpkg-parsechangelog -l - -S Version)
    [ "$logged" = "$version" ] || fail "the changelog's latest version is $logged, the program's $version"
    released=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
    [ "$released" = "$version" ] ||
        fail "the AppStream file's latest release is $released, the program's $version"
fi
echo "check-install: the installed tree is complete (id $id)"
