#!/usr/bin/env python3
"""Writes the program's icon set from the product mark drawn for the page:
PNGs at 32, 128 and 256 pixels, an ICO with six sizes and an ICNS."""
import struct
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "web" / "assets"))
from make_logos import render, zelvora  # noqa: E402


def ico(images):
    """ICO container holding PNG images; `images` maps size to PNG bytes."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images.items():
        dim = 0 if size >= 256 else size  # 0 means 256 in the directory entry
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        blobs += data
        offset += len(data)
    return header + entries + blobs


def icns(images):
    """ICNS container; `images` maps the four-letter type to PNG bytes."""
    body = b"".join(kind + struct.pack(">I", len(data) + 8) + data for kind, data in images.items())
    return b"icns" + struct.pack(">I", len(body) + 8) + body


if __name__ == "__main__":
    sizes = {n: render(zelvora, n) for n in (16, 24, 32, 48, 64, 128, 256)}
    (HERE / "32x32.png").write_bytes(sizes[32])
    (HERE / "128x128.png").write_bytes(sizes[128])
    (HERE / "128x128@2x.png").write_bytes(sizes[256])
    (HERE / "icon.ico").write_bytes(ico({n: sizes[n] for n in (16, 24, 32, 48, 64, 256)}))
    (HERE / "icon.icns").write_bytes(icns({b"icp5": sizes[32], b"ic07": sizes[128], b"ic08": sizes[256]}))
