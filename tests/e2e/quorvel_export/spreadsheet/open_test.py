#!/usr/bin/env python3
"""The --spreadsheet CSV and TSV opened as a user opens them: in LibreOffice Calc (headless,
converted to xlsx, as its text import with the Unicode (UTF-8) character set reads them) and
in Gnumeric (ssconvert, which finds the character set itself). Every name keeps its accents,
no text is run as a formula, the numbers stay numbers; the plain CSV beside it, whose formula
LibreOffice does run, shows that the test would see one.

    open_test.py --build BUILD_FOLDER

Status 77 (skipped) only when neither soffice nor ssconvert is installed; a missing one of the
two is named and its half skipped.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile
from xml.etree import ElementTree

SKIPPED = 77
MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"

# The records: directory, name, size and description, each a text a spreadsheet may mistake.
EXPECTED = [
    ("C:\\MÜLLER\\", "ÜBERSICH.DOC", 23552, "Übersicht für Frau Müller"),
    ("C:\\WP\\", "LINK.TXT", 1, '=HYPERLINK("http://x.example/","click")'),
    ("C:\\WP\\", "SUM.TXT", 2, "+1+2"),
    ("C:\\WP\\", "MINUS.TXT", 3, "-1+2"),
    ("C:\\WP\\", "AT.TXT", 4, "@SUM(1;2)"),
    ("C:\\WP\\", "SEMI.TXT", 5, "a;=1+1, b"),
]
DESCRIPTION = "codepage = 850\n" + "".join(
    "\n[record]\nname = %s\nsize = %d\ndate = 1993-08-16\ntime = 09:40\ndirectory = %s\n"
    "description = %s\n" % (name, size, directory, description)
    for directory, name, size, description in EXPECTED)
COLUMNS = "directory,name,file_size,description"

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def column_number(reference):
    letters = re.match(r"[A-Z]+", reference).group(0)
    number = 0
    for letter in letters:
        number = number * 26 + ord(letter) - ord("A") + 1
    return number - 1


def read_xlsx(path):
    """The first sheet's rows, each a list of (value, is_formula); a number as a float."""
    with zipfile.ZipFile(path) as book:
        shared = []
        if "xl/sharedStrings.xml" in book.namelist():
            for item in ElementTree.fromstring(book.read("xl/sharedStrings.xml")).iter(MAIN + "si"):
                shared.append("".join(t.text or "" for t in item.iter(MAIN + "t")))
        sheet = ElementTree.fromstring(book.read("xl/worksheets/sheet1.xml"))
    rows = []
    for row in sheet.iter(MAIN + "row"):
        cells = []
        for cell in row.iter(MAIN + "c"):
            at = column_number(cell.get("r"))
            cells += [("", False)] * (at + 1 - len(cells))
            kind = cell.get("t", "n")
            value = cell.find(MAIN + "v")
            text = value.text if value is not None else ""
            if kind == "s":
                text = shared[int(text)]
            elif kind == "inlineStr":
                text = "".join(t.text or "" for t in cell.iter(MAIN + "t"))
            elif kind == "n" and text:
                text = float(text)
            cells[at] = (text, cell.find(MAIN + "f") is not None)
        rows.append(cells)
    return rows


def check_sheet(program, name, rows):
    where = "%s, %s" % (program, name)
    check(len(rows) == 1 + len(EXPECTED), "%s: %d rows" % (where, len(rows)))
    check([value for value, _ in rows[0]] == COLUMNS.split(","),
          "%s: the header is %r (a byte-order mark read as text?)" % (where, rows[0]))
    for row, expected in zip(rows[1:], EXPECTED):
        check(not any(formula for _, formula in row), "%s: a formula in %r" % (where, row))
        directory, file_name, size, description = (value for value, _ in row[:4])
        check((directory, file_name) == expected[:2],
              "%s: %r, expected %r" % (where, (directory, file_name), expected[:2]))
        check(size == expected[2], "%s: the size %r is no number %d" % (where, size, expected[2]))
        # An apostrophe made the formula inert: LibreOffice shows it, Gnumeric takes it away.
        inert = expected[3][0] in "=+-@"
        check(description == expected[3] or (inert and description == "'" + expected[3]),
              "%s: the description %r, expected %r" % (where, description, expected[3]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    build = os.path.abspath(parser.parse_args().build)
    soffice = shutil.which("soffice")
    ssconvert = shutil.which("ssconvert")
    if not soffice and not ssconvert:
        print("skipped: neither LibreOffice (soffice) nor Gnumeric (ssconvert) is installed "
              "(libreoffice-calc-nogui, gnumeric)")
        return SKIPPED
    with tempfile.TemporaryDirectory(prefix="quorvel-spreadsheet-") as work:
        with open(os.path.join(work, "index.txt"), "w", encoding="utf-8") as out:
            out.write(DESCRIPTION)
        subprocess.run([os.path.join(build, "make_index_set"), os.path.join(work, "index.txt"),
                        os.path.join(work, "VEX")], check=True)
        exports = {"sheet.csv": ["--spreadsheet"], "sheet.tsv": ["--spreadsheet", "-f", "tsv"],
                   "plain.csv": []}
        for name, options in exports.items():
            subprocess.run([os.path.join(build, "quorvel-export"), "-q", "--codepage", "850",
                            "--columns", COLUMNS, "-o", os.path.join(work, name)] + options +
                           [os.path.join(work, "VEX")], check=True)
        environment = dict(os.environ, HOME=work, LC_ALL="C")
        if soffice:
            # One start of LibreOffice for both CSV files (it starts slowly), with a profile of
            # its own; comma-separated, quoted, in UTF-8.
            subprocess.run([soffice, "--headless", "--norestore",
                            "-env:UserInstallation=file://" + os.path.join(work, "profile"),
                            "--infilter=CSV:44,34,76", "--convert-to", "xlsx", "--outdir",
                            os.path.join(work, "calc"), os.path.join(work, "sheet.csv"),
                            os.path.join(work, "plain.csv")],
                           env=environment, check=True, capture_output=True, timeout=300)
            check_sheet("LibreOffice", "sheet.csv", read_xlsx(os.path.join(work, "calc", "sheet.xlsx")))
            plain = read_xlsx(os.path.join(work, "calc", "plain.xlsx"))
            check(plain[2][3][1], "LibreOffice ran no formula of the plain CSV: the test sees none")
        else:
            print("LibreOffice (soffice) is not installed: its half is skipped")
        if ssconvert:
            for name in ("sheet.csv", "sheet.tsv"):
                converted = os.path.join(work, name + ".xlsx")
                subprocess.run([ssconvert, os.path.join(work, name), converted], env=environment,
                               check=True, capture_output=True, timeout=300)
                check_sheet("Gnumeric", name, read_xlsx(converted))
        else:
            print("Gnumeric (ssconvert) is not installed: its half is skipped")
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
