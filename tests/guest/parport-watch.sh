#!/bin/sh
# SPDX-License-Identifier: MIT
# The same unbind under parport-watch, which writes once and then waits on the
# port's presence watch alone: no step can notice the loss for it. $1: parport-watch.
#   mark 1: the unbind; mark 2: the probe has ended
. "$(dirname "$0")/parport-common.sh"
"$1" /dev/parport0 20 & p=$!
wait_open "$p"; sleep 1
mark 1
echo -n 00:00 > /sys/bus/pnp/drivers/parport_pc/unbind
wait "$p"; echo "after the unbind: status $?"
mark 2
