#!/usr/bin/env python3
"""Each room of the product includes only from itself and from the rooms below it.

The rooms from the top: the two programs' own, the command line, the listing, the index set,
the name matching, the DOS model, the console, the disk images, the host. The images' room
sits just above the host's: it opens the image files that the library's own readers need
(E01, VHD, VMDK) and reads raw images through the host's calls. tests/, fuzz/, bench/ and tools/ stand
outside and may use any room.
"""
import pathlib
import re
import sys

ROOMS = ["program", "exporter", "cmdline", "listing", "index_set", "match", "dos", "console", "image", "host"]
# Side by side, neither above the other.
PEERS = {frozenset({"program", "exporter"})}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/', re.M)


def rank(room):
    # The two programs share the top.
    return 0 if room in ("program", "exporter") else ROOMS.index(room)


def main():
    top = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    faults = []
    for room in ROOMS:
        for source in sorted((top / room).rglob("*")):
            if source.suffix not in (".h", ".cpp", ".in", ".inc"):
                continue
            for included in INCLUDE.findall(source.read_text(encoding="utf-8")):
                if included not in ROOMS or included == room:
                    continue
                if frozenset({room, included}) in PEERS or rank(included) <= rank(room):
                    faults.append("%s includes %s/, which is not below %s/" % (
                        source.relative_to(top), included, room))
    for fault in faults:
        print(fault)
    if not faults:
        print("room order: every include runs downwards")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
