#!/bin/sh
# SPDX-License-Identifier: MIT
# The port held in ways a user does not expect. $1: pupitre, $2: parport-hold.
#   exclusive: another program registered for the port alone (PPEXCL) and
#   released it; the port is there, and held.
#   asleep: another program sleeps in a plain PPCLAIM while Pupitre holds the
#   port; it holds ppdev's one lock meanwhile, so Pupitre's next write waits
#   inside the kernel. mark 1: the sleeper sleeps; mark 2: Pupitre has said
#   the board does not answer; mark 3: the sleeper is told to stop; mark 4:
#   Pupitre has ended.
. "$(dirname "$0")/parport-common.sh"
"$2" exclusive /dev/parport0 & h=$!
wait_open "$h"; sleep 0.3
"$1"; echo "held exclusively: status $?"
kill "$h"; wait "$h"

mkfifo /tmp/pupitre.err
(
    while read -r line; do
        case $line in *"does not answer"*) mark 2 ;; esac
        echo "$line"
    done
) < /tmp/pupitre.err & reader=$!
"$1" 2> /tmp/pupitre.err & p=$!
wait_open "$p"; sleep 1
"$2" claim /dev/parport0 & s=$!
wait_claiming "$s"; mark 1
sleep 3
[ -e "/proc/$p" ] && echo "Pupitre is still there"
mark 3
kill "$s"
wait "$p"; echo "Pupitre: status $?"
mark 4
wait "$s"; echo "the sleeper: status $?"
wait "$reader"
