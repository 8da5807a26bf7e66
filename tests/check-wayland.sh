#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The built program in a Wayland session: a headless weston of its own, Qt's
# Wayland platform, the virtual port. Checks that the compositor gets a window
# named after the desktop entry and draws it, that the light steps, and that
# SIGTERM closes the program with status 0.
# Usage: check-wayland.sh PROGRAM DESKTOP_ENTRY QT_PLUGIN_DIR WORK_DIR
# Exits 77 (skipped) when weston or Qt's Wayland platform is missing, except
# in CI (CI=true), where both must be there.
set -euo pipefail
program=$1 entry=$2 plugins=$3 work=$4
fail() {
    echo "check-wayland: $*" >&2
    exit 1
}

missing=()
command -v weston >/dev/null || missing+=("weston (Debian package weston)")
compgen -G "$plugins/platforms/libqwayland-*.so" >/dev/null ||
    missing+=("Qt's Wayland platform (Debian package qt6-wayland)")
if [ "${#missing[@]}" -gt 0 ]; then
    [ "${CI:-}" != true ] || fail "missing: ${missing[*]}"
    echo "check-wayland: skipped, missing: ${missing[*]}"
    exit 77
fi

# Everything the compositor, Qt and fontconfig write stays in here.
mkdir -p "$work"
run=$(realpath "$(mktemp -d "$work/wayland.XXXXXX")") # the runtime folder must be absolute
chmod 700 "$run"
weston_pid="" program_pid=""
cleanup() {
    [ -z "$program_pid" ] || kill -KILL "$program_pid" 2>/dev/null || true
    [ -z "$weston_pid" ] || { kill -TERM "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null; } || true
    rm -rf "$run"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$run HOME=$run XDG_CONFIG_HOME=$run/config XDG_CACHE_HOME=$run/cache
unset DISPLAY WAYLAND_SOCKET
socket=pupitre-check

weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
    --log="$run/weston.log" </dev/null >/dev/null 2>&1 &
weston_pid=$!
for _ in $(seq 200); do # a hang guard, 20 s
    [ -S "$run/$socket" ] && break
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.1
done
[ -S "$run/$socket" ] || fail "weston did not start: $(cat "$run/weston.log" 2>/dev/null)"

# WAYLAND_DEBUG=client logs every request and event of the program's
# connection on standard error: what the compositor was asked and answered.
# Under AddressSanitizer, leak checking is left to the offscreen runs: Qt's
# Wayland client and Mesa keep allocations until exit that are theirs.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
    "$program" --port=- >"$run/out" 2>"$run/err" </dev/null &
program_pid=$!
# An object is shown as interface@id by libwayland up to 1.21, as
# interface#id since, and an event line may name its queue in braces.
object='[@#][0-9]+'
drawn() { grep -Eq "wl_surface$object\.attach\(wl_buffer$object" "$run/err"; }
for _ in $(seq 300); do # a hang guard, 30 s
    [ "$(wc -l <"$run/out")" -ge 4 ] && drawn && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
kill -TERM "$program_pid" 2>/dev/null || true
status=0
wait "$program_pid" || status=$?
program_pid=""

show() {
    echo "--- standard output:"
    head -n 20 "$run/out"
    echo "--- standard error (without the protocol):"
    grep -v '^\[' "$run/err" | head -n 40 || true
} >&2
steps=$(head -n 3 "$run/out" | tr '\n' ' ')
[ "$steps" = "0x378 0x01 0x378 0x02 0x378 0x04 " ] || { show; fail "the first steps were: $steps"; }
id=$(basename "$entry" .desktop)
for expected in "-> xdg_toplevel$object\.set_title\(\"Pupitre\"\)" \
    "-> xdg_toplevel$object\.set_app_id\(\"${id//./\\.}\"\)" \
    "^\[[0-9. ]*\]( \{[^}]*\})? xdg_surface$object\.configure\(" \
    "-> wl_surface$object\.attach\(wl_buffer$object"; do
    grep -Eq -e "$expected" "$run/err" || { show; fail "the program's connection has no $expected"; }
done
[ "$status" -eq 0 ] || { show; fail "SIGTERM ended the program with status $status"; }
echo "check-wayland: window $id shown and drawn under weston, $(wc -l <"$run/out") steps, status 0 on SIGTERM"
