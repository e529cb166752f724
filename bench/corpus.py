# SPDX-License-Identifier: MIT
# Corpus making for bench/compare.sh: the test signal for the encoder, and folders of N distinct
# tagged MP3s copied from a few tagged templates with a counter patched into their tag texts.
#
#   corpus.py signal OUT.raw SECONDS      two tones, 16-bit little-endian stereo at 44100 Hz
#   corpus.py fill TEMPLATE_DIR OUT_DIR N file i is template i mod T (templates sorted by name)
#                                         with every marker replaced by i in eight digits
import math
import os
import struct
import sys

# The marker that the templates carry in their titles and artists, as 8-bit text and as
# 16-bit text of either byte order.
MARKER = "@" * 8
FORMS = [("latin-1", MARKER.encode("latin-1")),
         ("utf-16-le", MARKER.encode("utf-16-le")),
         ("utf-16-be", MARKER.encode("utf-16-be"))]


def signal(path, seconds):
    rate = 44100
    frames = int(rate * seconds)
    out = bytearray()
    for i in range(frames):
        t = i / rate
        value = int(9000 * math.sin(2 * math.pi * 440 * t) + 4000 * math.sin(2 * math.pi * 1250 * t))
        out += struct.pack("<hh", value, value)
    with open(path, "wb") as f:
        f.write(out)


def pieces(template):
    """Splits a template at its markers: the parts between them and the encoding of each."""
    parts, kinds, at = [], [], 0
    while True:
        found = [(template.find(m, at), name, m) for name, m in FORMS]
        found = [f for f in found if f[0] >= 0]
        if not found:
            parts.append(template[at:])
            return parts, kinds
        where, name, marker = min(found)
        parts.append(template[at:where])
        kinds.append(name)
        at = where + len(marker)


def fill(template_dir, out_dir, count):
    names = sorted(n for n in os.listdir(template_dir) if n.endswith(".mp3"))
    templates = []
    for name in names:
        with open(os.path.join(template_dir, name), "rb") as f:
            templates.append(pieces(f.read()))
    os.makedirs(out_dir, exist_ok=True)
    for i in range(count):
        parts, kinds = templates[i % len(templates)]
        digits = "%08d" % i
        out = bytearray(parts[0])
        for kind, part in zip(kinds, parts[1:]):
            out += digits.encode(kind)
            out += part
        with open(os.path.join(out_dir, "track-%06d.mp3" % i), "wb") as f:
            f.write(out)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "signal":
        signal(sys.argv[2], float(sys.argv[3]))
    elif len(sys.argv) == 5 and sys.argv[1] == "fill":
        fill(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    else:
        sys.exit("usage: corpus.py signal OUT SECONDS | fill TEMPLATE_DIR OUT_DIR N")


if __name__ == "__main__":
    main()
