#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs a package of another architecture with apt into a fresh minimal
# Debian root of that architecture, as on a bare Raspberry Pi or arm64 board,
# and runs it there through qemu-user: its version, a few steps on the virtual
# port about 300 ms apart, a GPIO error and a bad command line, and the
# message without a display. With SOURCE, the README's first command then runs
# in the same root on that source tree: install-deps, the build, and a few
# seconds on the virtual port.
# Usage: check-in-root.sh ARCH DEB TMPDIR [SOURCE]   (as root; the root goes in TMPDIR)
set -euo pipefail
arch=$1 deb=$2 tmp=$3 source=${4:-}
say() { echo "check-in-root: $*"; }
fail() {
    echo "check-in-root: $*" >&2
    exit 1
}
[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot)"
case $arch in arm64) qemu=aarch64 ;; armhf) qemu=arm ;; *) fail "no root for '$arch'" ;; esac
[ -e /proc/sys/fs/binfmt_misc/register ] || mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
[ -e "/proc/sys/fs/binfmt_misc/qemu-$qemu" ] || update-binfmts --enable "qemu-$qemu" >/dev/null 2>&1 || true
[ -e "/proc/sys/fs/binfmt_misc/qemu-$qemu" ] ||
    fail "cannot run $arch programs here: no qemu-$qemu handler (scripts/install-deps --cross $arch)"

suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
[ -n "$mirror" ] || mirror=$(awk '/^deb /{print $2; exit}' /etc/apt/sources.list 2>/dev/null)
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian
root=$tmp/root-$arch
mkdir "$root"
say "making a minimal $suite $arch root"
debootstrap --arch="$arch" --variant=minbase "$suite" "$root" "$mirror" >"$tmp/debootstrap.log" 2>&1 || {
    tail -n 20 "$tmp/debootstrap.log" >&2
    fail "debootstrap failed"
}
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
trap 'umount -R "$root/dev" "$root/proc" 2>/dev/null || umount -l "$root/dev" "$root/proc"' EXIT
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
in_root sh -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /tmp/$(basename "$deb")" \
    >"$tmp/apt.log" 2>&1 || {
    tail -n 20 "$tmp/apt.log" >&2
    fail "apt could not install the package"
}
[ ! -e "$root/usr/lib/modules-load.d/pupitre.conf" ] || fail "the package loads parallel-port drivers on $arch"

# As an ordinary user, from a home of its own.
mkdir -m 700 "$root/tmp/home"
chown 65534:65534 "$root/tmp/home"
as_user() {
    in_root setpriv --reuid=65534 --regid=65534 --clear-groups \
        env HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/home XDG_CONFIG_HOME=/tmp/home/.config "$@"
}

version=$(as_user pupitre --version)
[ "$version" = "pupitre $(dpkg-deb -f "$deb" Version)" ] || fail "--version says '$version'"

# Each line stamped here as it arrives, in milliseconds.
stamped=$(as_user env QT_QPA_PLATFORM=offscreen timeout 3 pupitre --port=- 2>"$tmp/err" |
    while IFS= read -r line; do echo "$(date +%s%3N) $line"; done) || true
bytes=$(awk '{print $3}' <<<"$stamped" | tr '\n' ' ')
case $bytes in
"0x01 0x02 0x04 0x01 0x02 "*) ;;
*) fail "the virtual port printed '$bytes' ($(cat "$tmp/err"))" ;;
esac
# The steps after the first, about 300 ms apart: a loose window, as emulation
# and a busy machine may delay one.
gaps=$(awk 'NR > 1 {print $1 - last} {last = $1}' <<<"$stamped" | tail -n +2 | sort -n)
median=$(awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}' <<<"$gaps")
[ "$median" -ge 250 ] && [ "$median" -le 400 ] ||
    fail "the steps are a median $median ms apart: $(tr '\n' ' ' <<<"$gaps")"
say "stepped on the virtual port: $bytes(median $median ms apart)"

status=0
said=$(as_user env QT_QPA_PLATFORM=offscreen pupitre --port=gpio:/dev/null:1,2,3 2>&1) || status=$?
[ "$status" -eq 1 ] && grep -q '/dev/null.*GPIO chip' <<<"$said" ||
    fail "a GPIO port that is no chip: status $status, '$said'"
status=0
said=$(as_user pupitre --port=gpio: 2>&1) || status=$?
[ "$status" -eq 2 ] && grep -q -- '--port=gpio:' <<<"$said" || fail "a bad --port: status $status, '$said'"
status=0
said=$(as_user env -u DISPLAY -u WAYLAND_DISPLAY pupitre --port=- 2>&1) || status=$?
[ "$status" -eq 1 ] && grep -q 'QT_QPA_PLATFORM=offscreen' <<<"$said" ||
    fail "without a display: status $status, '$said'"
say "installed with apt in a fresh $suite $arch root and ran there ($version), in ${SECONDS}s"

[ -n "$source" ] || exit 0
# The README's first command, as a new user of this architecture runs it.
mkdir "$root/tmp/project"
tar -C "$source" --exclude='./build*' --exclude=./.git -c . | tar -C "$root/tmp/project" -x
started=$SECONDS
status=0
in_root env HOME=/root sh -c 'cd /tmp/project && scripts/install-deps && cmake -S . -B build &&
    cmake --build build -j"$(nproc)" && QT_QPA_PLATFORM=offscreen timeout 4 build/src/pupitre --port=-' \
    >"$tmp/readme.log" 2>&1 || status=$?
# 124 is the timeout's: the program was still stepping.
if [ "$status" -ne 124 ] || ! grep -qx '0x378 0x02' "$tmp/readme.log"; then
    tail -n 30 "$tmp/readme.log" >&2
    fail "the README's first command failed on $arch (status $status)"
fi
say "the README's first command installed, built and ran on $arch in $((SECONDS - started))s"
