#!/bin/sh
# SPDX-License-Identifier: MIT
# Pupitre as the ordinary user pupi, who is in the group lp, on a
# /dev/parport0 whose owner and mode keep that group out. $1: pupitre,
# $2: the node's owner:group, $3: its mode.
id pupi
chown "$2" /dev/parport0 && chmod "$3" /dev/parport0
ls -l /dev/parport0
mkdir -p /tmp/pupi-run && chown pupi:pupi /tmp/pupi-run && chmod 700 /tmp/pupi-run
su -p pupi -c "XDG_RUNTIME_DIR=/tmp/pupi-run exec '$1'"
status=$?
echo "kept out: status $status"
exit "$status"
