#!/bin/sh
# SPDX-License-Identifier: MIT
# Pupitre as the ordinary user pupi once pupi is no longer in the group lp, to
# which /dev/parport0 belongs (root:lp 0660). $1: pupitre.
sed -i 's/^lp:x:7:pupi$/lp:x:7:/' /etc/group
id pupi
ls -l /dev/parport0
mkdir -p /tmp/pupi-run && chown pupi:pupi /tmp/pupi-run && chmod 700 /tmp/pupi-run
su -p pupi -c "XDG_RUNTIME_DIR=/tmp/pupi-run exec '$1'"
status=$?
echo "without lp: status $status"
exit "$status"
