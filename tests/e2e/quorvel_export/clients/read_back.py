#!/usr/bin/env python3
"""Reads an export back with a real client and prints its rows in one form for every format.

    read_back.py CLIENT FILE

CLIENT: csv (Python's csv module), sqlite3-csv (the sqlite3 command's .import --csv), tsv
(the tab-separated lines, their escapes undone), jsonl (Python's json, a line at a time), jq
(jq, then Python's json over what jq printed), json (Python's json, one array), sqlite (the
sqlite3 command over the database's files table).

Each row is printed as one JSON object with sorted keys, in UTF-8, typed as the export's
columns are typed: what a text format can only give as text is turned back into integers,
booleans and nulls, and what a typed format gives is checked for its type instead. Any
value that is not as its column says ends the script with status 1 and the reason.
"""

import csv
import io
import json
import re
import subprocess
import sys

INTEGERS = {"record", "file_size", "compressed_size", "file_stamp", "archive_stamp",
            "expiry_stamp"}
BOOLEANS = {"deleted"}
NULLABLE = {"file_time", "archive_time", "expiry_date"}
TSV_ESCAPES = {"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}


def fail(reason):
    sys.stderr.write("read_back: %s\n" % reason)
    sys.exit(1)


def from_text(column, value):
    """A value that a text format wrote, as its column's type."""
    if column in INTEGERS:
        if not re.fullmatch(r"-?(0|[1-9][0-9]*)", value):
            fail("%s: %r is no integer" % (column, value))
        return int(value)
    if column in BOOLEANS:
        if value not in ("true", "false"):
            fail("%s: %r is no boolean" % (column, value))
        return value == "true"
    if column in NULLABLE and value == "":
        return None
    return value


def checked(column, value):
    """A value that a typed format gave, which must have its column's type."""
    if column in INTEGERS:
        ok = isinstance(value, int) and not isinstance(value, bool)
    elif column in BOOLEANS:
        ok = isinstance(value, bool)
    elif column in NULLABLE:
        ok = value is None or isinstance(value, str)
    else:
        ok = isinstance(value, str)
    if not ok:
        fail("%s: %r is not of the column's type" % (column, value))
    return value


def text_rows(header, lines):
    return [{c: from_text(c, v) for c, v in zip(header, line)} for line in lines]


def typed_rows(objects):
    return [{c: checked(c, v) for c, v in o.items()} for o in objects]


def read_csv(path):
    with open(path, encoding="utf-8", newline="") as f:
        lines = list(csv.reader(f, strict=True))
    return text_rows(lines[0], lines[1:])


def read_sqlite3_csv(path):
    script = ".import --csv '%s' files\n.mode json\nSELECT * FROM files;\n" % path
    out = subprocess.run(["sqlite3", ":memory:"], input=script.encode(), capture_output=True,
                         check=True).stdout.decode("utf-8")
    objects = json.loads(out) if out.strip() else []
    return text_rows(list(objects[0]) if objects else [], [list(o.values()) for o in objects])


def tsv_field(text):
    """A backslash before t, n, r, a backslash or uXXXX starts an escape; any other stands
    for itself, as the backslashes of a DOS path do."""
    def undo(match):
        escape = match.group(1)
        if escape == "u":
            fail("%r holds a \\u that is no escape" % text)
        return TSV_ESCAPES.get(escape) or chr(int(escape[1:], 16))
    return re.sub(r"\\(u[0-9a-f]{4}|[tnr\\]|u)", undo, text)


def read_tsv(path):
    with open(path, "rb") as f:
        data = f.read().decode("utf-8")
    if "\r" in data or not data.endswith("\n"):
        fail("a TSV line end is LF alone, after every line")
    lines = [[tsv_field(field) for field in line.split("\t")]
             for line in data[:-1].split("\n")]
    if any(len(line) != len(lines[0]) for line in lines):
        fail("a TSV line has another number of fields than the header")
    return text_rows(lines[0], lines[1:])


def read_jsonl(path):
    with open(path, "rb") as f:
        data = f.read().decode("utf-8")
    return typed_rows(json.loads(line) for line in data.splitlines())


def read_jq(path):
    out = subprocess.run(["jq", "-c", ".", path], capture_output=True, check=True).stdout
    return typed_rows(json.loads(line) for line in out.decode("utf-8").splitlines())


def read_json(path):
    with open(path, "rb") as f:
        return typed_rows(json.loads(f.read().decode("utf-8")))


def read_sqlite(path):
    out = subprocess.run(["sqlite3", "-json", "file:%s?mode=ro" % path,
                          "SELECT * FROM files ORDER BY record;"],
                         capture_output=True, check=True).stdout.decode("utf-8")
    objects = json.loads(out) if out.strip() else []
    for o in objects:
        if o.get("deleted") not in (0, 1):
            fail("deleted: %r is neither 0 nor 1" % o.get("deleted"))
        o["deleted"] = o["deleted"] == 1
    return typed_rows(objects)


CLIENTS = {"csv": read_csv, "sqlite3-csv": read_sqlite3_csv, "tsv": read_tsv,
           "jsonl": read_jsonl, "jq": read_jq, "json": read_json, "sqlite": read_sqlite}


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in CLIENTS:
        fail("usage: read_back.py %s FILE" % "|".join(CLIENTS))
    try:
        rows = CLIENTS[sys.argv[1]](sys.argv[2])
    except (ValueError, csv.Error, subprocess.CalledProcessError) as error:
        fail(str(error))
    out = io.TextIOWrapper(sys.stdout.buffer, encoding="utf-8", newline="\n")
    for row in rows:
        out.write(json.dumps(row, sort_keys=True, ensure_ascii=False) + "\n")
    out.flush()


if __name__ == "__main__":
    main()
