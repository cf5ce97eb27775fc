#!/usr/bin/env bash
# guest.sh DIR CUBE: makes the virtual machine's guest in DIR: kernel, the newest Debian kernel
# uncompressed (it boots about twice as fast under software emulation), and initramfs.cpio,
# busybox as /init's shell with the display's modules (bochs), the built cube with the shared
# libraries it maps, users with and without the video group, and a monitor description (EDID)
# that offers 1280 x 1024 only.
set -euo pipefail

dir=$1 cube=$2
here=$(cd "$(dirname "$0")" && pwd)
image=$(ls /boot/vmlinuz-* | sort -V | tail -n 1)
version=${image#/boot/vmlinuz-}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$dir"

# The kernel: the xz stream inside the compressed image, decompressed.
offset=$(LC_ALL=C grep -obUaP '\xfd7zXZ\x00' "$image" | head -n 1 | cut -d: -f1)
if [ -n "$offset" ] &&
  xz -dc --single-stream <(tail -c +"$((offset + 1))" "$image") >"$dir/kernel.new" 2>/dev/null &&
  [ "$(head -c 4 "$dir/kernel.new" | od -An -c | tr -d ' ')" = '177ELF' ]; then
  mv "$dir/kernel.new" "$dir/kernel"
else
  rm -f "$dir/kernel.new"
  cp "$image" "$dir/kernel"
fi

mkdir -p "$root"/{bin,dev,etc,proc,sys,tmp,lib/modules,lib/firmware/edid,cube}
chmod 755 "$root"
chmod 1777 "$root/tmp"
cp /bin/busybox "$root/bin/busybox"
ln -s busybox "$root/bin/sh"
for module in $(modprobe -S "$version" --show-depends bochs | awk '$1 == "insmod" { print $2 }'); do
  cp "$module" "$root/lib/modules/"
  basename "$module" >>"$root/lib/modules/order"
done

# cube and what the dynamic linker maps for it, at the same paths.
cp "$cube" "$root/cube/cube"
for library in $(ldd "$cube" | grep -o '/[^ ]*'); do
  mkdir -p "$root$(dirname "$library")"
  cp -L "$library" "$root$library"
done

cat >"$root/etc/passwd" <<'END'
root:x:0:0:root:/tmp:/bin/sh
player:x:1000:1000:player:/tmp:/bin/sh
guest:x:1001:1001:guest:/tmp:/bin/sh
END
cat >"$root/etc/group" <<'END'
root:x:0:
video:x:44:player
player:x:1000:
guest:x:1001:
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
