#!/bin/sh
# SPDX-License-Identifier: MIT
# The port is unbound from parport_pc while Pupitre runs, as the kernel does
# when a PCIe or ExpressCard port is removed: /dev/parport0 goes. $1: pupitre.
#   mark 1: the unbind; mark 2: the program has ended
. "$(dirname "$0")/parport-common.sh"
"$1" & p=$!
wait_open "$p"; sleep 1.5
watchdog 10 "$p"
mark 1
echo -n 00:00 > /sys/bus/pnp/drivers/parport_pc/unbind
wait "$p"; echo "after the unbind: status $?"
mark 2
[ -e /dev/parport0 ] || echo "/dev/parport0 is gone"
