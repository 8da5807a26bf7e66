# SPDX-License-Identifier: MIT
# Sourced by the guest scripts of tst_parport_guest (busybox sh, as root).

# mark N: a marker byte N (1-255, not 0x5a) on the first port's base+7. It shows
# on run-in-guest's stderr as "<seconds> MARK 0x<NN>", on the time base of the
# port's data writes.
mark() {
    printf "\\$(printf %03o "$1")" |
        dd of=/dev/port bs=1 seek="$MARKPORT" count=1 conv=notrunc 2>/dev/null
}

# wait_open PID: until PID holds /dev/parport0 open (10 s at most).
wait_open() {
    n=0
    until ls -l "/proc/$1/fd" 2>/dev/null | grep -q '/dev/parport0'; do
        n=$((n + 1))
        [ "$n" -lt 1000 ] || { echo "pid $1 never opened /dev/parport0"; return 1; }
        usleep 10000
    done
}

# wait_claiming PID: until a thread of PID (the port's own thread) sleeps in
# PPCLAIM, waiting for a held port (10 s at most).
wait_claiming() {
    n=0
    until cat /proc/"$1"/task/*/wchan 2>/dev/null | grep -q parport_claim_or_block; do
        n=$((n + 1))
        [ "$n" -lt 1000 ] || { echo "pid $1 never waited for the port"; return 1; }
        usleep 10000
    done
}

# watchdog SECONDS PID: SIGKILL for PID if it is still there after SECONDS, so
# that a program which fails to end cannot hang the guest.
watchdog() {
    ( sleep "$1"; kill -9 "$2" 2>/dev/null && echo "watchdog: killed pid $2" ) &
}
