#!/usr/bin/env python3
"""Each room of the product includes only from itself and from the rooms below it.

The rooms from the top: the programs' own (each a folder under program/, peers that never
include one another), the export's writers and its page, the command line, the listing, the
index set, the name matching, the DOS model, the console, the code pages (which the console's
output is converted through), the disk images, the host. The images' room sits just above the
host's: it opens the image files that the library's own readers need (E01, VHD, VMDK) and reads
raw images through the host's calls. Under them all the bytes' room (the word and SSE2 tricks,
the digits, the integer writer, the bounded text copy) and what every program says of itself
(identity/), which include nothing of the project's. tests/, fuzz/ and bench/ stand outside and
may use any room.
"""
import pathlib
import re
import sys

ROOMS = ["program", "exporter", "cmdline", "listing", "index_set", "match", "dos", "console",
         "code_page", "image", "host", "bytes", "identity"]
# program/NAME/ is one program's room; an include names it by its first two folders.
INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:program/)?[a-z_]+)/', re.M)


def base(room):
    return room.split("/")[0]


def rank(room):
    return ROOMS.index(base(room))


def rooms(top):
    for room in ROOMS:
        if room == "program":
            yield from sorted("program/" + d.name for d in (top / room).iterdir() if d.is_dir())
        else:
            yield room


def main():
    top = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    faults = []
    for room in rooms(top):
        for source in sorted((top / room).rglob("*")):
            if source.suffix not in (".h", ".cpp", ".in", ".inc"):
                continue
            for included in INCLUDE.findall(source.read_text(encoding="utf-8")):
                if base(included) not in ROOMS or included == room:
                    continue
                # Two programs are peers: neither includes the other.
                peers = base(room) == base(included) == "program"
                if peers or rank(included) <= rank(room):
                    faults.append("%s includes %s/, which is not below %s/" % (
                        source.relative_to(top), included, room))
    for fault in faults:
        print(fault)
    if not faults:
        print("room order: every include runs downwards")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
