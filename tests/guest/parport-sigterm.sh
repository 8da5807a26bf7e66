#!/bin/sh
# SPDX-License-Identifier: MIT
# SIGTERM while Pupitre steps: it closes with status 0 and writes nothing more.
# $1: pupitre. mark 1: right after the signal; mark 2: the program has ended.
. "$(dirname "$0")/parport-common.sh"
"$1" & p=$!
wait_open "$p"; sleep 2
watchdog 10 "$p"
kill -TERM "$p"; mark 1
wait "$p"; echo "after SIGTERM: status $?"
mark 2
sleep 1
