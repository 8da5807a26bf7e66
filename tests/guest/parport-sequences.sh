#!/bin/sh
# SPDX-License-Identifier: MIT
# Starts, refusals and exits in turn on one port; none may upset the kernel
# (run-in-guest ends with status 5 on an oops). $1: pupitre.
. "$(dirname "$0")/parport-common.sh"

"$1" & a=$!
wait_open "$a"; sleep 1
mark 1
"$1"; echo "B while A holds the port: status $?"
"$1" --port=/dev/parport0; echo "C while A holds the port: status $?"
mark 2
kill "$a"; wait "$a"; echo "A closed: status $?"

# A released port is free again.
"$1" & b=$!
wait_open "$b"; sleep 1
mark 3

# The holder goes while another instance waits for the port: that one gets it.
"$1" & d=$!
wait_open "$d"
mark 4
kill "$b"; wait "$b"; echo "B closed while D waited: status $?"
sleep 1.5
kill -0 "$d" && echo "D runs"
mark 5

# While D holds the port, the kernel's record of its holder is made to say
# "none", so that E's claim sleeps in PPCLAIM, as in the race in which the
# port is taken between the look and the claim. A stop request then comes
# while E is asleep in the kernel: E ends at once with nothing written, and
# its claim, cut short, leaves the kernel sound.
active=/proc/sys/dev/parport/parport0/devices/active
echo none > /tmp/none
mount -o bind /tmp/none "$active" && echo "the holder's record says: $(cat "$active")"
"$1" & e=$!
wait_claiming "$e" && echo "E asleep in its claim"
kill -TERM "$e"
wait "$e"; echo "E stopped while asleep in its claim: status $?"
umount "$active"
mark 6
kill "$d"; wait "$d"; echo "D closed: status $?"

# After all that the port can still be claimed and driven.
"$1" & f=$!
wait_open "$f"
mark 7
sleep 2
kill "$f"; wait "$f"; echo "F closed: status $?"
