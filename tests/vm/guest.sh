#!/usr/bin/env bash
# guest.sh DIR CUBE: makes the virtual machine's guest in DIR: kernel, the newest Debian kernel
# in /boot, uncompressed where this machine has the tool for its compression (it boots about
# twice as fast under software emulation; uncompressed_kernel.py), and initramfs.cpio,
# busybox as /init's shell with the display's modules (virtio-gpu's, then bochs's), the built
# cube with the shared libraries it maps and libdrm, which it loads itself, users with and
# without the video group, and a monitor description (EDID) that offers 1280 x 1024 only.
set -euo pipefail
# The same guest for every user and PATH: the module tools live in sbin, out of users' PATH;
# files made here keep the modes the guest's users need. Whatever it cannot make, it says and
# fails: a guest without its display would only fail the cases later, for no clear reason.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C
umask 022

die() {
  echo "guest.sh: $*" >&2
  exit 1
}

[ $# = 2 ] || die "usage: guest.sh DIR CUBE"
dir=$1 cube=$2
here=$(cd "$(dirname "$0")" && pwd)
for tool in modprobe ldd cpio python3; do
  command -v "$tool" >/dev/null || die "no $tool on this machine"
done
[ -x "$cube" ] || die "no program at $cube"
[ -x /bin/busybox ] || die "no /bin/busybox: the guest's shell and tools (busybox-static)"
applets=$(/bin/busybox --list)
for applet in sh insmod setsid su stty; do
  grep -qx "$applet" <<<"$applets" || die "/bin/busybox has no $applet"
done
images=$(ls -1 /boot | sed -n 's/^vmlinuz-//p' | sort -V)
[ -n "$images" ] || die "no kernel in /boot (linux-image-amd64)"
version=${images##*$'\n'}
image=/boot/vmlinuz-$version
[ -r "$image" ] || die "$image is not readable"
[ -d "/lib/modules/$version" ] || die "no modules for the kernel $version in /lib/modules"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$dir"

python3 "$here/uncompressed_kernel.py" "$image" "$dir/kernel.new"
mv "$dir/kernel.new" "$dir/kernel"

mkdir -p "$root"/{bin,dev,etc,proc,sys,tmp,lib/modules,lib/firmware/edid,cube}
chmod 755 "$root"
chmod 1777 "$root/tmp"

# Each of the guest's programs with what the dynamic linker maps for it, at the same paths; a
# static program maps nothing.
install_program() {
  install -m 755 "$1" "$root$2"
  local libraries
  if ! libraries=$(ldd "$1" 2>&1); then
    [[ $libraries == *"not a dynamic executable"* ]] || die "ldd $1: $libraries"
    return 0
  fi
  for library in $(grep -o '/[^ ]*' <<<"$libraries"); do
    mkdir -p "$root$(dirname "$library")"
    cp -L "$library" "$root$library"
  done
}
install_program /bin/busybox /bin/busybox
ln -s busybox "$root/bin/sh"
install_program "$cube" /cube/cube
# The console display loads libdrm when it is tried: the one beside the C library cube maps.
libc=$(ldd "$cube" | grep -o '/[^ ]*/libc\.so\.6') || die "cube maps no C library"
libdrm=$(dirname "$libc")/libdrm.so.2
[ -e "$libdrm" ] || die "no $libdrm (libdrm2)"
cp -L "$libdrm" "$root$libdrm"

# The display's modules in the order they load, uncompressed, so that the guest's insmod and
# the module options on the kernel's command line know them by their plain names. A driver
# built into the kernel needs none. virtio-gpu's (with the virtio PCI bus) first, so that with
# both cards it is card0.
modules=
for driver in virtio_pci virtio_gpu bochs; do
  depends=$(modprobe -S "$version" --show-depends $driver 2>&1) ||
    die "modprobe -S $version --show-depends $driver: $depends"
  found=$(awk '$1 == "insmod" { print $2 }' <<<"$depends")
  [ -n "$found" ] || [[ $depends == *"builtin $driver"* ]] || die "no $driver module for $version"
  modules+=" $found"
done
touch "$root/lib/modules/order"
for module in $(tr ' ' '\n' <<<"$modules" | awk 'NF && !seen[$0]++'); do
  name=$(basename "$module")
  case $name in
    *.ko) cp "$module" "$root/lib/modules/$name" ;;
    *.ko.xz) xz -dc "$module" >"$root/lib/modules/${name%.xz}" ;;
    *.ko.zst) zstd -dcq "$module" >"$root/lib/modules/${name%.zst}" ;;
    *.ko.gz) gzip -dc "$module" >"$root/lib/modules/${name%.gz}" ;;
    *) die "a module of unknown compression: $module" ;;
  esac
  echo "${name%.ko*}.ko" >>"$root/lib/modules/order"
done

cat >"$root/etc/passwd" <<'END'
root:x:0:0:root:/tmp:/bin/sh
player:x:1000:1000:player:/tmp:/bin/sh
guest:x:1001:1001:guest:/tmp:/bin/sh
reader:x:1002:1002:reader:/tmp:/bin/sh
END
cat >"$root/etc/group" <<'END'
root:x:0:
tty:x:5:reader
video:x:44:player
player:x:1000:
guest:x:1001:
reader:x:1002:
END

# EDID 1.3 of a monitor whose one mode is 1280 x 1024 at 60 Hz (108 MHz): no established or
# standard timings, no range limits, so that nothing else is offered.
edid=(00 ff ff ff ff ff ff 00 0e a2 01 00 00 00 00 00 01 22 01 03 80 22 1b 78 0a
  ee 91 a3 54 4c 99 26 0f 50 54 00 00 00 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01
  30 2a 00 98 51 00 2a 40 30 70 13 00 52 0e 11 00 00 1e
  00 00 00 fc 00 63 75 62 65 20 74 65 73 74 0a 20 20 20
  00 00 00 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00
  00 00 00 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00)
sum=0
for byte in "${edid[@]}"; do sum=$((sum + 16#$byte)); done
edid+=("$(printf '%02x' $(((256 - sum % 256) % 256)))")
[ "${#edid[@]}" = 128 ] || { echo "EDID of ${#edid[@]} bytes" >&2; exit 1; }
printf "$(printf '\\x%s' "${edid[@]}")" >"$root/lib/firmware/edid/1280x1024.bin"

install -m 755 "$here/init.sh" "$root/init"
install -m 755 "$here/run_cube.sh" "$root/bin/run_cube"
(cd "$root" && find . | LC_ALL=C sort | cpio -o -H newc --quiet -R 0:0) >"$dir/initramfs.new"
mv "$dir/initramfs.new" "$dir/initramfs.cpio"
echo "initramfs: $(stat -c %s "$dir/initramfs.cpio") bytes; kernel: $(stat -c %s "$dir/kernel") bytes"
