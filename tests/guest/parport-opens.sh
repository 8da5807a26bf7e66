#!/bin/sh
# SPDX-License-Identifier: MIT
# Devices whose open has an effect of its own, named with --port: Pupitre must
# refuse them without opening them. $1: pupitre.
#   /dev/watchdog (softdog): opening it would arm it; its state must stay inactive.
#   /dev/lp0 while another Pupitre holds the port: lp's open would claim the
#   port; nothing may change hands. mark 1: the holder has the port; mark 2:
#   the second has ended.
. "$(dirname "$0")/parport-common.sh"
state=/sys/class/watchdog/watchdog0/state
echo "watchdog before: $(cat "$state")"
"$1" --port=/dev/watchdog; echo "/dev/watchdog: status $?"
echo "watchdog after: $(cat "$state")"

"$1" & a=$!
wait_open "$a"; sleep 1
watchdog 20 "$a"
mark 1
"$1" --port=/dev/lp0; echo "/dev/lp0 while held: status $?"
mark 2
sleep 0.5
kill "$a"; wait "$a"; echo "the holder: status $?"
echo "the port's holder afterwards: $(cat /proc/sys/dev/parport/parport0/devices/active)"
dmesg | grep -q "when not owner" && echo "the kernel: lp released a port it did not own"
"$1" & c=$!
wait_open "$c"; sleep 1
kill "$c"; wait "$c"; echo "the next: status $?"
