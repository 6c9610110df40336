#!/usr/bin/env python3
"""Prints the rows of a JSON export as the DOS listing would show them, after its banner.

    listing_view.py plain|description|archive EXPORT.json

The lines of the plain, description (/D) or archive (/A) layout, then the totals line, so
that a test can hold the whole listing against what the export says of the same records.
The dates are the ISO texts turned into MM-DD-YY, the times into the 12-hour form; a stamp
the export gives as null cannot be shown, and ends the script with status 1.
"""

import io
import json
import sys

ARCHIVE_HEADER = "Name             CSize ArcDate  ArcTime  Status\n"


def fail(reason):
    sys.stderr.write("listing_view: %s\n" % reason)
    sys.exit(1)


def name_column(name):
    if "." not in name:
        return name
    base, extension = name.split(".", 1)
    return "%-8s %-3s" % (base, extension)


def signed(size):
    """The export's unsigned size as the listing shows it, in 32 signed bits."""
    return (size + 2**31) % 2**32 - 2**31


def date_and_time(iso):
    if iso is None:
        fail("a stamp that is no date and time")
    year, month, day = iso[0:4], iso[5:7], iso[8:10]
    hour, minute = int(iso[11:13]), iso[14:16]
    suffix = "p" if hour >= 12 else "a"
    hour = hour - 12 if hour > 12 else (12 if hour == 0 else hour)
    return "%s-%s-%s" % (month, day, year[2:]), "%2d:%s%s" % (hour, minute, suffix)


def line(layout, row):
    if layout == "archive":
        date, time = date_and_time(row["archive_time"])
        return "%-14s %7d %7s %6s %8s\n" % (name_column(row["name"]),
                                            signed(row["compressed_size"]), date, time,
                                            row["status"])
    date, time = date_and_time(row["file_time"])
    start = "%-14s %7d %7s %6s %8s" % (name_column(row["name"]), signed(row["file_size"]), date,
                                      time, row["status"])
    if layout == "description":
        return start + "  %.30s\n" % row["description"]
    return start + " %.30s\n" % row["directory"]


def totals(rows):
    if not rows:
        return "File not found\n"
    # The listing sums the sizes as it shows them, signed, in 64 bits.
    total = sum(signed(row["file_size"]) for row in rows)
    return "     %d file(s) %8d bytes\n" % (len(rows), total)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("plain", "description", "archive"):
        fail("usage: listing_view.py plain|description|archive EXPORT.json")
    layout = sys.argv[1]
    with open(sys.argv[2], "rb") as f:
        rows = json.loads(f.read().decode("utf-8"))
    out = io.TextIOWrapper(sys.stdout.buffer, encoding="utf-8", newline="\n")
    if layout == "archive":
        out.write(ARCHIVE_HEADER)
    for row in rows:
        out.write(line(layout, row))
    out.write(totals(rows))
    out.flush()


if __name__ == "__main__":
    main()
