#!/bin/sh
# SPDX-License-Identifier: MIT
# A second Pupitre on the port the first holds: refused within about a second
# while the first goes on stepping; the first's exit afterwards must leave the
# kernel sound. $1: pupitre.
#   mark 1: the second starts; mark 2: it has opened the port's device (its
#   start-up is over and its wait for the port begins); mark 3: its message
#   has come; mark 4: it has ended; mark 5: the first is closed
. "$(dirname "$0")/parport-common.sh"
"$1" & first=$!
wait_open "$first"
sleep 1
mkfifo /tmp/second.err
(
    while read -r line; do
        case $line in *"in use by another program"*) mark 3 ;; esac
        echo "$line"
    done
) < /tmp/second.err & reader=$!
mark 1
"$1" 2> /tmp/second.err & second=$!
wait_open "$second"; mark 2
wait "$second"; echo "second: status $?"; mark 4
wait "$reader"
sleep 1.5
mark 5; kill "$first"; wait "$first"; echo "first: status $?"
