#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The rows of tst_realtime that need a root with every capability, which the
# root of a container may lack (CAP_SYS_RESOURCE, to give the program an
# RLIMIT_RTPRIO as limits.conf would), run as root in a qemu guest of the GPIO
# harness on Debian's own kernel. None of them may be skipped there.
# Usage: check-realtime-guest.sh HARNESS TEST_PROGRAM PUPITRE
# Exits 77 (skipped) when the harness is not there, unless
# PUPITRE_REQUIRE_GUEST=1.
set -euo pipefail
harness=$1 test=$2 program=$3
if [ ! -x "$harness" ]; then
    if [ "${PUPITRE_REQUIRE_GUEST:-}" = 1 ]; then
        echo "check-realtime-guest: no guest harness at $harness" >&2
        exit 1
    fi
    echo "check-realtime-guest: skipped, no guest harness at $harness (set PUPITRE_GPIOGUEST)"
    exit 77
fi

mkdir -p "${TMPDIR:-/tmp}"
status=0
out=$("$harness" --qt --timeout 400 --file "$test" --file "$program" --env PUPITRE_BINARY="$program" \
    -- "$test" \
    "atStartUp:root: granted by the kernel" \
    "atStartUp:user with RLIMIT_RTPRIO 10 (limits.conf): granted" \
    "atStartUp:user with RLIMIT_RTPRIO 1: granted at 1" \
    "atStartUp:user with RLIMIT_RTPRIO 0 and no rtkit: refused" \
    aThreadThatStopsSleepingIsSteppedBack 2>&1) || status=$?
echo "$out"
[ "$status" -eq 0 ] || { echo "check-realtime-guest: the guest run ended with status $status" >&2; exit 1; }
if grep -q 'SKIP   :' <<<"$out"; then
    echo "check-realtime-guest: a row was skipped in the guest" >&2
    exit 1
fi
