#!/bin/sh
# SPDX-License-Identifier: MIT
# SIGTERM while a second Pupitre waits for the port the first holds, and the
# holder lets go at once: the second must end with nothing written, not take
# the port it was told to leave. $1: pupitre.
#   mark 1: SIGTERM to the second, then to the holder; mark 2: the second has ended
. "$(dirname "$0")/parport-common.sh"
"$1" & a=$!
wait_open "$a"; sleep 1
"$1" & b=$!
wait_open "$b"; usleep 300000
watchdog 10 "$b"
kill -TERM "$b"; mark 1
kill -TERM "$a"
wait "$b"; echo "the waiting one: status $?"
mark 2
wait "$a"; echo "the holder: status $?"
sleep 1
