#!/usr/bin/env python3
"""uncompressed_kernel.py IMAGE OUT: writes to OUT the ELF kernel inside the x86 boot image
IMAGE (bzImage), whatever compressed it, for QEMU to boot through its PVH entry: about twice
as fast under software emulation as the compressed image. Where it cannot be had (no tool for
the compression on this machine), OUT is IMAGE itself, and standard output says why. An IMAGE that is no kernel is an error.

The setup header names the compressed payload (boot protocol 2.08 and later); the kernel's
build appends the uncompressed size to it as four bytes, which some tools take for a stream
of their own."""
import bz2
import lzma
import shutil
import struct
import subprocess
import sys
import zlib

IMAGE, OUT = sys.argv[1:3]
ELF = b"\x7fELF"


def payload(image):
    if (len(image) < 0x250 or image[0x202:0x206] != b"HdrS"
            or struct.unpack_from("<H", image, 0x206)[0] < 0x208):
        sys.exit(f"{IMAGE}: no x86 boot image of protocol 2.08 or later")
    setup_sectors = image[0x1F1] or 4
    offset, length = struct.unpack_from("<II", image, 0x248)
    start = (setup_sectors + 1) * 512 + offset
    if length < 8 or start + length > len(image):
        sys.exit(f"{IMAGE}: a payload of {length} bytes at {start}, outside the image")
    return image[start:start + length]


def in_process(decompressor, data):
    out = decompressor.decompress(data)
    if not decompressor.eof:
        raise ValueError("the compressed stream ends early")
    return out


def with_tool(command, data):
    if shutil.which(command[0]) is None:
        raise ValueError(f"{command[0]} is not installed")
    for stream in (data[:-4], data):  # without the appended size, then as it is
        result = subprocess.run(command, input=stream, capture_output=True, check=False)
        if result.returncode == 0:
            return result.stdout
    raise ValueError(f"{command[0]}: {result.stderr.decode(errors='replace').strip()}")


FORMATS = [  # magic, name, decompress
    (b"\x1f\x8b", "gzip", lambda d: in_process(zlib.decompressobj(wbits=31), d)),
    (b"\xfd7zXZ\x00", "xz", lambda d: in_process(lzma.LZMADecompressor(lzma.FORMAT_XZ), d)),
    (b"\x5d\x00\x00", "lzma", lambda d: in_process(lzma.LZMADecompressor(lzma.FORMAT_ALONE), d)),
    (b"BZh", "bzip2", lambda d: in_process(bz2.BZ2Decompressor(), d)),
    (b"\x28\xb5\x2f\xfd", "zstd", lambda d: with_tool(["zstd", "-dcq"], d)),
    (b"\x02\x21\x4c\x18", "lz4", lambda d: with_tool(["lz4", "-dcq"], d)),
    (b"\x89LZO", "lzo", lambda d: with_tool(["lzop", "-dcq"], d)),
]


def uncompressed(image):
    if image.startswith(ELF):
        return image, "ELF already"
    data = payload(image)
    for magic, name, decompress in FORMATS:
        if data.startswith(magic):
            kernel = decompress(data)
            if not kernel.startswith(ELF):
                raise ValueError(f"the {name} stream holds no ELF file")
            return kernel, f"ELF, from {name}"
    raise ValueError(f"a payload of unknown compression ({data[:4].hex()})")


def main():
    with open(IMAGE, "rb") as f:
        image = f.read()
    try:
        kernel, how = uncompressed(image)
    except (ValueError, OSError, lzma.LZMAError, zlib.error) as why:
        kernel, how = image, f"compressed as it is ({why}): it boots about half as fast"
    with open(OUT, "wb") as f:
        f.write(kernel)
    print(f"kernel: {how}")


if __name__ == "__main__":
    main()
