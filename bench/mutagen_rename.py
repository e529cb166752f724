# SPDX-License-Identifier: MIT
# The renaming pass written with mutagen, for bench/compare.sh: each MP3 of a folder whose ID3
# tag (ID3v2, or ID3v1 when there is none) gives a title or an artist becomes
# "Artist - Title.mp3" in the same folder, the nine characters that names cannot hold blanked.
#
#   mutagen_rename.py FOLDER
import os
import sys

from mutagen.id3 import ID3, ID3NoHeaderError

FORBIDDEN = str.maketrans({c: " " for c in '\\/:*?"<>|'})


def first(tag, key):
    frame = tag.get(key)
    return str(frame.text[0]) if frame is not None and frame.text else ""


def main():
    folder = sys.argv[1]
    renamed = 0
    for name in sorted(os.listdir(folder)):
        if name.startswith(".") or not name.lower().endswith(".mp3"):
            continue
        path = os.path.join(folder, name)
        try:
            tag = ID3(path)
        except ID3NoHeaderError:
            continue
        except Exception:
            continue
        title = first(tag, "TIT2").translate(FORBIDDEN)
        artist = first(tag, "TPE1").translate(FORBIDDEN)
        if not title and not artist:
            continue
        target = os.path.join(folder, artist + " - " + title + os.path.splitext(name)[1])
        if os.path.lexists(target):
            continue
        try:
            os.rename(path, target)
            renamed += 1
        except OSError:
            pass
    print(renamed)


if __name__ == "__main__":
    main()
