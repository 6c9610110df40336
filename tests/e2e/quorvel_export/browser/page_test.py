"""The page of `quorvel-export --format html`, opened from a file in headless Chromium: its
tree against the listing's totals, sorting and filtering against the CSV export, hostile
texts kept inert, the keyboard, print and a long list (PageTest); its report and its
downloaded CSV against the export's CSV of the same view, its name matching against
--pattern, the view in the address, the layout at two widths and axe-core's checks
(ReportTest). Each test leaves a screenshot in BUILD/browser-screenshots.

    page_test.py --build BUILD_FOLDER [unittest arguments, e.g. PageTest.test_demo_world]
"""

import os
import random
import shutil
import subprocess
import sys
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_support  # noqa: E402
from page_support import Browser, World  # noqa: E402

BUILD = CHROMIUM = SCREENSHOTS = None
SOURCE = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), *[os.pardir] * 4))


def demo_description():
    with open(os.path.join(SOURCE, "demo", "demo-index.txt"), encoding="utf-8") as description:
        return description.read()


def record(name, directory, **fields):
    lines = ["[record]", "name = " + name, "directory = " + directory]
    lines += ["%s = %s" % (key.replace("_", "-"), value) for key, value in fields.items()]
    return "\n".join(lines) + "\n"


def generated_description(records, seed=19, directories=40, long_texts=False):
    """A world drawn from a fixed seed: nested directories on C: and D:, files in the roots,
    every status, sizes at the ends of their range, names in either case; with long_texts,
    deep directories of long names and long descriptions."""
    rng = random.Random(seed)
    tree = ["C:\\", "D:\\"]
    while len(tree) < directories:
        parent = rng.choice(tree)
        if parent.count("\\") < (9 if long_texts else 5):
            tree.append(parent + ("LONGDI%02d\\" if long_texts else "D%02d\\") % len(tree))
    words = ["letter", "report", "Budget", "draft", "old", "Copy", "final", "notes", "misc"]
    sizes = [0, 1, -1, 2147483647, 4096]
    text = "codepage = 437\n"
    for number in range(records):
        name = "".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ") for _ in range(rng.randint(1, 8)))
        name += "." + rng.choice(["DOC", "TXT", "EXE", "LTR", "DAT"])
        if rng.random() < 0.05:
            name = name.lower()
        fields = {
            "size": rng.choice(sizes) if rng.random() < 0.1 else rng.randint(0, 900000),
            "compressed": rng.randint(0, 500000),
            "date": "%04d-%02d-%02d" % (rng.randint(1980, 2030), rng.randint(1, 12), rng.randint(1, 28)),
            "time": "%02d:%02d:%02d" % (rng.randint(0, 23), rng.randint(0, 59), 2 * rng.randint(0, 29)),
            "archive_date": "%04d-%02d-%02d" % (rng.randint(1980, 2030), rng.randint(1, 12), rng.randint(1, 28)),
            "description": " ".join(rng.choice(words) for _ in range(
                rng.randint(0, 4) + (30 if long_texts else 0))),
        }
        if rng.random() < 0.2:
            fields["status"] = "deleted"
        if rng.random() < 0.3:
            fields["expiry"] = "today%+d" % rng.randint(-900, 900)
        text += record(name, rng.choice(tree), **fields)
    return text


# The name matcher's cases worth a look, as names and as patterns.
PATTERN_EDGE_NAMES = ["README.TXT", "README", "AB", "AB.", "A.TXT", "ABCD", "ABC", "XAB", "ABXAB",
                      "ABX.TXT", "ABX", "ABC.TXT", "readme.txt", "A", "~TMP.DAT", "AUDIO.EXE",
                      "IOU.EXE", "AEIOU", "BC.", "XAYBZC", "CBA", "abc", "A.B", "AXXB",
                      "ABCDEFGH.TXT", "X.DOC", "ABC.DOC", "XBC.DOC", "SMITH.TXT", "SMYTHE.TXT"]
PATTERN_EDGE_PATTERNS = ["*.*", "*.TXT", "READ*", "*", "AB.", "AB.*", "A*.", "A??", "A??.TXT", "A?",
                         "ABC.TXT", "A*.TXT", "*AB", "*E.TXT", "*?.TXT", "*?", "ABC.T*", "ABC*.TXT",
                         "README.TXT", "~TMP.DAT", "?TMP.DAT", ";RDM.TXT", ";README.TXT", ";RDM*",
                         ";RDM*.*", ";D.X", ";.X", ";X", ";XYZ", ";", ";AEIOU", ";BC.", ";BC", "!ABC",
                         "!", "!A.B", "!A??", "!AB", "!HT", "~ABC.TXT", "^ABC.TXT", "^XBC", "^RDM.TXT",
                         "^", "~SMITH", "~SMYTHE.TXT", "~", "~.", "^.*"]


def raw_record(name_field, directory=b"C:\\", description=b""):
    """A record whose name field is the 13 bytes given, its texts the bytes given."""
    body = bytearray(74)
    body[10:23] = name_field
    date = (14 << 9) | (3 << 5) | 15
    time = (10 << 11) | (30 << 5)
    body[24:28] = (date | time << 16).to_bytes(4, "little")
    body[42:46] = (date | time << 16).to_bytes(4, "little")
    body += directory + b"\0" + description + b"\0"
    body[0:2] = (len(body) - 2).to_bytes(2, "little")
    return bytes(body)


def expected_report(rows, today):
    """The page's report of these CSV rows, as a Python model of it."""
    def when(text):
        return text.replace("T", " ") if text else None
    file_times = [row["file_time"] for row in rows if row["file_time"]]
    archive_times = [row["archive_time"] for row in rows if row["archive_time"]]
    dates = {
        "First file date": when(min(file_times)) if file_times else "none",
        "Last file date": when(max(file_times)) if file_times else "none",
        "First archive date": when(min(archive_times)) if archive_times else "none",
        "Last archive date": when(max(archive_times)) if archive_times else "none",
    }
    years = {}
    for row in rows:
        for place, key in ((0, "file_time"), (2, "archive_time")):
            year = row[key][:4] or "No date"
            figures = years.setdefault(year, [0, 0, 0, 0])
            figures[place] += 1
            figures[place + 1] += int(row["file_size"])
    year_rows = [[year if year == "No date" else int(year)] + years[year]
                 for year in sorted(years, key=lambda y: (y == "No date", y))]
    extensions = {}
    for row in rows:
        name = row["name"]
        extension = name.split(".", 1)[1] if "." in name else ""
        extension = "".join(c.upper() if "a" <= c <= "z" else c for c in extension)
        figures = extensions.setdefault(extension, [0, 0])
        figures[0] += 1
        figures[1] += int(row["file_size"])
    ordered = sorted(extensions.items(), key=lambda e: (-e[1][1], -e[1][0], e[0]))
    extension_rows = [[text or "(none)", files, size] for text, (files, size) in ordered[:20]]
    if len(ordered) > 20:
        rest = ordered[20:]
        extension_rows.append(["Other %d extension%s" % (len(rest), "" if len(rest) == 1 else "s"),
                               sum(e[1][0] for e in rest), sum(e[1][1] for e in rest)])
    import datetime
    day = datetime.date.fromisoformat(today)

    def packed(d):
        return (d.year - 1980) << 9 | d.month << 5 | d.day
    first, last = packed(day), packed(day + datetime.timedelta(days=30))
    expiring = sorted((row for row in rows if int(row["expiry_stamp"]) != 0 and
                       first <= int(row["expiry_stamp"]) <= last),
                      key=lambda row: (int(row["expiry_stamp"]), int(row["record"])))
    groups = {}
    for row in rows:
        group = groups.setdefault((row["name"], int(row["file_size"])), [0, 0, []])
        group[0] += 1
        group[1] += int(row["file_size"])
        if row["directory"] not in group[2]:
            group[2].append(row["directory"])
    duplicates = sorted(((key, group) for key, group in groups.items() if len(group[2]) > 1),
                        key=lambda item: (-item[1][1], item[0][0], item[0][1]))
    return {
        "dates": dates,
        "years": year_rows,
        "extensions": extension_rows,
        "expiring": [len(expiring), sum(int(row["file_size"]) for row in expiring)],
        "expiring_rows": [[row["expiry_date"], row["name"], row["directory"], int(row["file_size"])]
                          for row in expiring[:100]],
        "duplicates": [sum(g[0] for _, g in duplicates), sum(g[1] for _, g in duplicates)],
        "duplicate_rows": [[name, size, group[0], "; ".join(group[2])]
                           for (name, size), group in duplicates[:100]],
    }


def case_blind(value):
    return value.lower()


# How the CSV's rows sort by each of the table's columns. ISO texts compare in time order, and
# no date ('') comes first.
SORT_KEYS = {
    "Record": lambda row: int(row["record"]),
    "Name": lambda row: case_blind(row["name"]),
    "Directory": lambda row: case_blind(row["directory"]),
    "Size": lambda row: int(row["file_size"]),
    "Compressed": lambda row: int(row["compressed_size"]),
    "File date": lambda row: row["file_time"],
    "Archived": lambda row: row["archive_time"],
    "Expires": lambda row: row["expiry_date"],
    "Status": lambda row: case_blind(row["status"]),
    "Description": lambda row: case_blind(row["description"]),
}


class PageCase(unittest.TestCase):
    """What the page's tests share: a world opened in a browser, and checks of what it shows."""

    def open_world(self, description, code_page="437", folder_parts=("c", "VEX"), options=()):
        world = World(BUILD, description, code_page, folder_parts)
        self.addCleanup(world.close)
        browser = Browser(CHROMIUM, SCREENSHOTS)
        self.addCleanup(browser.close)
        browser.open(world.page(*options))
        # The screenshot shows the page as the test left it.
        self.addCleanup(browser.screenshot, self.id().split(".")[-1])
        return world, browser

    def assert_quiet(self, browser):
        self.assertIsNone(browser.alert_text())
        self.assertEqual(browser.console_errors(), [])

    def assert_tree_is_the_listing(self, world, browser):
        tree = browser.tree()
        root, directories = tree[0], tree[1:]
        rows = world.rows()
        self.assertEqual(root["all"], [len(rows), sum(int(row["file_size"]) for row in rows)])
        stored = {row["directory"] for row in rows}
        self.assertTrue(stored <= {d["key"] for d in directories})
        for directory in directories:
            with self.subTest(directory=directory["key"]):
                # The page sums the sizes unsigned, the listing signed, as DOS shows them:
                # the same sums in their low 32 bits.
                for totals, subtree in ((directory["own"], False), (directory["all"], True)):
                    files, size = world.listing_totals(directory["key"], subtree)
                    self.assertEqual([totals[0], totals[1] % 2**32], [files, size % 2**32])

    def assert_drawn_rows_are(self, browser, expected):
        """The drawn rows are those at their places in the expected list of records."""
        drawn = browser.drawn_rows()
        self.assertGreater(len(drawn), 0)
        self.assertEqual(browser.shown_count(), len(expected))
        self.assertEqual([(place, int(cells[0])) for place, *cells in drawn],
                         [(place, expected[place]) for place, *_ in drawn])


class PageTest(PageCase):
    """The tree, the table, hostile texts, the keyboard, print and long lists."""

    def test_demo_world(self):
        world, browser = self.open_world(demo_description(), code_page="850")
        self.assert_quiet(browser)
        facts = browser.js("""
            return Array.from(document.querySelectorAll('#facts dt'),
                (term) => [term.textContent, term.nextElementSibling.textContent]);""")
        rows = world.rows()
        self.assertEqual(dict(facts)["Index set"], "VEX")
        self.assertEqual(dict(facts)["Code page"], "850")
        self.assertEqual(dict(facts)["Records"], str(len(rows)))
        self.assertEqual(dict(facts)["Folder"], world.index_folder)
        self.assert_tree_is_the_listing(world, browser)
        # The code page's letters reach the tree as they are.
        self.assertIn("C:\\MÜLLER\\", [d["key"] for d in browser.tree()])
        self.assert_quiet(browser)

    def test_a_selection_is_named_in_the_head(self):
        world, browser = self.open_world(demo_description(), code_page="850",
                                         options=("--status", "deleted"))
        deleted = [row for row in world.rows() if row["status"] == "Deleted"]
        facts = dict(browser.js("""
            return Array.from(document.querySelectorAll('#facts dt'),
                (term) => [term.textContent, term.nextElementSibling.textContent]);"""))
        self.assertEqual(facts["Records"], "%d of %d in the file index" % (len(deleted), len(world.rows())))
        self.assertEqual(facts["Selection"], "status deleted")
        self.assertEqual(browser.tree()[0]["all"],
                         [len(deleted), sum(int(row["file_size"]) for row in deleted)])
        self.assert_quiet(browser)

    def test_generated_world(self):
        world, browser = self.open_world(generated_description(600))
        self.assert_tree_is_the_listing(world, browser)
        self.assert_quiet(browser)

    def test_tree_by_size_and_the_chart_leads_into_it(self):
        world, browser = self.open_world(generated_description(600))
        from selenium.webdriver.support.ui import Select

        rows = world.rows()

        def subtree_bytes(key):
            return sum(int(row["file_size"]) for row in rows if row["directory"].startswith(key))

        Select(browser.driver.find_element("id", "tree-order")).select_by_value("size")
        keys = [d["key"] for d in browser.tree()[1:]]
        below_c = [key for key in keys if key.startswith("C:\\") and key.count("\\") == 2]
        shown = browser.js("""
            return Array.from(document.querySelectorAll('#tree .directory-name'),
                (name) => name.title).filter((key) => arguments[0].includes(key));""", below_c)
        self.assertEqual(shown, sorted(below_c, key=lambda key: (-subtree_bytes(key), key.lower())))

        own = {}
        for row in rows:
            own[row["directory"]] = own.get(row["directory"], 0) + int(row["file_size"])
        largest = max(own, key=lambda key: own[key])
        browser.driver.find_element("id", "close-all").click()
        link = browser.driver.find_element("css selector", "#chart a")
        self.assertEqual(link.text, largest)
        link.click()
        self.assertEqual(browser.js("""
            const item = document.activeElement;
            return [item.getAttribute('aria-selected'), item.querySelector('.directory-name').title,
                    document.getElementById('files-title').textContent];"""),
            ["true", largest, "Files of %s and below" % largest])
        self.assert_quiet(browser)

    def test_sorting_by_every_column(self):
        world, browser = self.open_world(generated_description(600))
        rows = world.rows()
        for label, key in SORT_KEYS.items():
            for descending in (False, True):
                with self.subTest(column=label, descending=descending):
                    browser.sort_by(label)
                    expected = [int(row["record"])
                                for row in sorted(rows, key=key, reverse=descending)]
                    self.assert_drawn_rows_are(browser, expected)
                    browser.scroll_files_to(1)
                    self.assert_drawn_rows_are(browser, expected)
                    self.assertEqual(browser.drawn_rows()[-1][0], len(expected) - 1)
                    browser.scroll_files_to(0)
        self.assert_quiet(browser)

    def test_filter_status_and_directory(self):
        world, browser = self.open_world(generated_description(600))
        rows = world.rows()

        def fits(row, text, statuses):
            return row["status"] in statuses and (
                text in row["name"].lower() or text in row["description"].lower())

        filter_box = browser.driver.find_element("id", "filter")
        filter_box.send_keys("LeTTer")
        browser.js("return new Promise((done) => setTimeout(done, 400));")
        everything = {"Active", "Deleted", "Expired"}
        self.assert_drawn_rows_are(
            browser, [int(row["record"]) for row in rows if fits(row, "letter", everything)])

        browser.js("""
            Array.from(document.querySelectorAll('#status-filter label'))
                .find((label) => label.textContent.trim() === 'Active').click();""")
        self.assert_drawn_rows_are(browser, [int(row["record"]) for row in rows
                                             if fits(row, "letter", {"Deleted", "Expired"})])

        filter_box.clear()
        filter_box.send_keys("\b")
        browser.js("return new Promise((done) => setTimeout(done, 400));")
        directory = max({row["directory"] for row in rows}, key=lambda d: d.count("\\"))
        browser.choose(directory)
        self.assert_drawn_rows_are(browser, [
            int(row["record"]) for row in rows
            if row["directory"].startswith(directory) and row["status"] != "Active"])
        browser.driver.find_element("id", "subtree").click()
        self.assert_drawn_rows_are(browser, [
            int(row["record"]) for row in rows
            if row["directory"] == directory and row["status"] != "Active"])
        self.assert_quiet(browser)

    def test_hostile_texts_stay_text(self):
        hostile = [
            "</script><script>alert(1)</script>",
            "<img src=x onerror=alert(1)>",
            "<!-- <script>alert(1)",
            "&lt;b&gt; & \"quotes\" 'single' \\",
            "\x1b[31mred\x07",
        ]
        description = "codepage = 437\n" + "".join(
            record("F%d.TXT" % n, "C:\\<!--\\" if n % 2 else "C:\\<IMG SRC=X ONERROR=ALERT(1)>\\",
                   description=text)
            for n, text in enumerate(hostile))
        description += record("<SCRIPT>", "C:\\<SCRIPT>\\", description="]]></script>")
        # The folder's path holds what the stored texts cannot: the line and paragraph
        # separators, and a whole </script>, across the folders it names.
        folder = ("c", "VEX\u2028\u2029<", "script><script>alert(2)<", "script>")
        world, browser = self.open_world(description, folder_parts=folder)
        self.assert_quiet(browser)
        self.assertEqual(browser.js("return document.scripts.length"), 4)
        self.assertEqual(browser.js("return document.images.length"), 0)
        facts = dict(browser.js("""
            return Array.from(document.querySelectorAll('#facts dt'),
                (term) => [term.textContent, term.nextElementSibling.textContent]);"""))
        self.assertEqual(facts["Folder"], world.index_folder)
        shown = {cells[-1] for _, *cells in browser.drawn_rows()}
        self.assertEqual(shown, set(hostile) | {"]]></script>"})
        names = {cells[1] for _, *cells in browser.drawn_rows()}
        self.assertIn("<SCRIPT>", names)
        keys = {d["key"] for d in browser.tree()}
        self.assertTrue({"C:\\<!--\\", "C:\\<IMG SRC=X ONERROR=ALERT(1)>\\", "C:\\<SCRIPT>\\"} <= keys)
        browser.choose("C:\\<SCRIPT>\\")
        self.assertEqual(browser.js("return document.getElementById('files-title').textContent"),
                         "Files of C:\\<SCRIPT>\\ and below")
        self.assert_quiet(browser)
        # A script that got into the page anyway would not run: the policy allows only the
        # page's own.
        browser.js("""
            const script = document.createElement('script');
            script.textContent = 'window.ran = true;';
            document.body.append(script);""")
        self.assertIsNone(browser.js("return window.ran"))
        errors = browser.console_errors()
        self.assertEqual(len(errors), 1)
        self.assertIn("Content Security Policy", errors[0]["message"])

    def test_keyboard_and_labels(self):
        world, browser = self.open_world(demo_description(), code_page="850")
        from selenium.webdriver.common.keys import Keys

        unlabelled = browser.js("""
            return Array.from(document.querySelectorAll('input, select'))
                .filter((control) => control.labels.length === 0).map((control) => control.id);""")
        self.assertEqual(unlabelled, [])
        self.assertEqual(browser.js("""
            return Array.from(document.querySelectorAll('#files th'))
                .every((cell) => cell.scope === 'col' && cell.querySelector('button'));"""), True)

        browser.js("document.querySelector('#tree [role=\"treeitem\"]').focus()")
        active = browser.driver.switch_to.active_element
        # Down to C:\, open it, down to its first directory (C:\DATA\), choose it.
        active.send_keys(Keys.ARROW_DOWN)
        browser.driver.switch_to.active_element.send_keys(Keys.ARROW_RIGHT)
        browser.driver.switch_to.active_element.send_keys(Keys.ARROW_DOWN)
        browser.driver.switch_to.active_element.send_keys(Keys.ENTER)
        state = browser.js("""
            const item = document.activeElement;
            return [item.getAttribute('role'), item.getAttribute('aria-selected'),
                    item.querySelector('.directory-name').title,
                    document.getElementById('files-title').textContent,
                    document.querySelector('#tree [role="treeitem"] [role="treeitem"]')
                        .getAttribute('aria-expanded')];""")
        self.assertEqual(state, ["treeitem", "true", "C:\\DATA\\", "Files of C:\\DATA\\ and below", "true"])
        # Left goes back up to C:\, and Left again closes it.
        browser.driver.switch_to.active_element.send_keys(Keys.ARROW_LEFT)
        browser.driver.switch_to.active_element.send_keys(Keys.ARROW_LEFT)
        self.assertEqual(browser.js("""
            const item = document.activeElement;
            return [item.querySelector('.directory-name').title, item.getAttribute('aria-expanded')];"""),
            ["C:\\", "false"])

        size_button = browser.js("""
            return Array.from(document.querySelectorAll('#files th button'))
                .find((button) => button.textContent === 'Size');""")
        size_button.send_keys(Keys.ENTER)
        size_button.send_keys(Keys.ENTER)
        self.assertEqual(browser.js("return document.querySelector('#files th.column-file_size')"
                                    ".getAttribute('aria-sort')"), "descending")
        rows = [row for row in world.rows() if row["directory"].startswith("C:\\DATA\\")]
        self.assert_drawn_rows_are(browser, [
            int(row["record"]) for row in sorted(rows, key=SORT_KEYS["Size"], reverse=True)])
        self.assert_quiet(browser)

    def test_print_shows_every_chosen_row(self):
        world, browser = self.open_world(generated_description(300))
        browser.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
        browser.js("window.dispatchEvent(new Event('beforeprint'))")
        self.assertEqual(len(browser.drawn_rows()), 300)
        self.assertEqual(browser.js("""
            return Array.from(document.querySelectorAll('.controls'))
                .every((controls) => getComputedStyle(controls).display === 'none');"""), True)
        pdf = browser.driver.execute_cdp_cmd("Page.printToPDF", {})
        self.assertGreater(len(pdf["data"]), 1000)
        browser.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})
        browser.js("window.dispatchEvent(new Event('afterprint'))")
        self.assertLess(len(browser.drawn_rows()), 100)
        self.assert_quiet(browser)

    def test_more_directories_than_the_export_numbers(self):
        # The export numbers the first 16,384 directories and writes any later one as its
        # text each time: both kinds, met again, are still the same directory.
        many = 16384 + 500
        description = "".join(record("F.TXT", "C:\\D%05d\\" % n, size=n) for n in range(many))
        description += "".join(record("AGAIN.TXT", "C:\\D%05d\\" % n, size=1)
                               for n in (0, 16383, 16384, many - 1))
        world, browser = self.open_world(description)
        expected = {}
        for row in world.rows():
            files, size = expected.get(row["directory"], (0, 0))
            expected[row["directory"]] = (files + 1, size + int(row["file_size"]))
        tree = {d["key"]: tuple(d["own"]) for d in browser.tree()[2:]}
        self.assertEqual(tree, expected)
        self.assert_quiet(browser)

    def test_a_long_list_draws_only_the_rows_in_view(self):
        world, browser = self.open_world(generated_description(20000, directories=12))
        self.assertEqual(browser.shown_count(), 20000)
        self.assertLess(len(browser.drawn_rows()), 100)
        browser.scroll_files_to(0.5)
        self.assertLess(len(browser.drawn_rows()), 100)
        browser.scroll_files_to(1)
        drawn = browser.drawn_rows()
        self.assertEqual(drawn[-1][0], 19999)
        self.assertEqual(int(drawn[-1][1]), 19999)
        self.assert_quiet(browser)



class ReportTest(PageCase):
    """The report, the CSV of the rows in view, the view in the address, patterns, sizes, the
    layout at two widths, accessibility, sources and what travels with the page."""


    def open_report_world(self):
        description = generated_description(500)
        # The same name and size in three directories, and twice in one (not a duplicate);
        # expiry around the window of 30 days.
        for directory in ("C:\\", "D:\\", "C:\\D02\\"):
            description += record("TWIN.DOC", directory, size=4096, description="twin")
        description += record("SOLO.DAT", "C:\\", size=77) + record("SOLO.DAT", "C:\\", size=77)
        for days in (-1, 0, 17, 30, 31):
            description += record("EXP%d.TXT" % (days + 1), "D:\\", size=days + 2,
                                  expiry="today%+d" % days)
        description += record("NODATE.TXT", "C:\\", date="1990-02-30", size=5)
        world, browser = self.open_world(description)
        today = dict(browser.js("""
            return Array.from(document.querySelectorAll('#facts dt'),
                (term) => [term.textContent, term.nextElementSibling.textContent]);"""))["Statuses as of"]
        return world, browser, today

    def assert_report_is(self, browser, rows, today):
        shown = browser.report()
        expected = expected_report(rows, today)
        for part in expected:
            with self.subTest(part=part):
                self.assertEqual(shown[part], expected[part])

    def test_report_and_download_follow_the_view(self):
        world, browser, today = self.open_report_world()
        base = ["--today", today]
        directory = "C:\\"
        views = [
            ("every file", lambda: None, []),
            ("a subtree, not active", lambda: (
                browser.choose(directory),
                browser.js("""
                    Array.from(document.querySelectorAll('#status-filter label'))
                        .find((label) => label.textContent.trim() === 'Active').click();""")),
             ["--directory", directory, "--subtree", "--status", "deleted,expired"]),
            ("one directory, not active", lambda: browser.driver.find_element("id", "subtree").click(),
             ["--directory", directory, "--status", "deleted,expired"]),
            ("a pattern, every status", lambda: (
                browser.driver.find_element("id", "subtree").click(),
                browser.js("""
                    Array.from(document.querySelectorAll('#status-filter label'))
                        .find((label) => label.textContent.trim() === 'Active').click();"""),
                browser.filter("*.DOC")),
             ["--directory", directory, "--subtree", "--pattern", "*.DOC"]),
            ("only expired", lambda: (
                browser.filter(""),
                browser.js("""
                    for (const label of document.querySelectorAll('#status-filter label')) {
                        if (label.textContent.trim() !== 'Expired') label.click();
                    }""")),
             ["--directory", directory, "--subtree", "--status", "expired"]),
        ]
        for name, act, options in views:
            with self.subTest(view=name):
                act()
                exported = world.csv(*(base + options))
                self.assert_report_is(browser, page_support.parse_csv(exported), today)
                file_name, downloaded = browser.download()
                self.assertEqual(file_name, "catalogue.csv")
                self.assertEqual(downloaded, exported)
        # A text search has no option of the export: its rows are the export's, chosen by text.
        browser.js("""
            for (const box of document.querySelectorAll('#status-filter input')) {
                if (!box.checked) box.click();
            }""")
        browser.filter("twin")
        rows = [row for row in world.rows(*base, "--directory", directory, "--subtree")
                if any("twin" in row[key].lower() for key in ("name", "directory", "description"))]
        self.assertGreater(len(rows), 1)
        self.assert_report_is(browser, rows, today)
        self.assertEqual(page_support.parse_csv(browser.download()[1]), rows)
        self.assert_quiet(browser)

    def test_download_keeps_the_export_quoting(self):
        texts = ["comma, inside", 'a "quote"', "tab\there", "\x1b[31m", "Ü,", "plain",
                 "\\backslash\\", "\x7f", ""]
        description = "codepage = 850\n" + "".join(
            record("Q%d.TXT" % n, "C:\\A,B\\" if n % 2 else "C:\\Q\"D\\", description=text)
            for n, text in enumerate(texts))
        description += record('Q"XXXXXX.TXT', "C:\\WPWPWP\\")
        # Line ends, which a description file cannot hold, and a byte that 850 makes a letter.
        for n, text in enumerate([b"line\r\nend", b"cr\ronly", b"lf\nonly, too", b"\x9a"]):
            name = ("L%d.TXT" % n).encode().ljust(13, b"\0")
            description += "[raw]\nhex = %s\n" % raw_record(name, b"C:\\L\\", text).hex(" ")
        world, browser = self.open_world(description, code_page="850")
        self.assertEqual(browser.download()[1], world.csv())
        browser.driver.find_element("css selector", "#files th.column-name button").click()
        self.assertEqual(page_support.parse_csv(browser.download()[1]),
                         sorted(world.rows(), key=lambda row: row["name"].lower()))
        self.assert_quiet(browser)

    def test_the_view_lives_in_the_address(self):
        world, browser = self.open_world(generated_description(300))
        start = browser.driver.current_url
        directory = "C:\\"
        browser.choose(directory)
        browser.driver.find_element("id", "subtree").click()
        browser.filter("*.TXT")
        browser.sort_by("Size")
        browser.sort_by("Size")
        browser.driver.find_element("id", "exact-bytes").click()
        address = browser.driver.current_url
        self.assertIn("#", address)

        def view():
            return browser.js("""
                return {
                    title: document.getElementById('files-title').textContent,
                    subtree: document.getElementById('subtree').checked,
                    filter: document.getElementById('filter').value,
                    sort: document.querySelector('#files th[aria-sort="descending"]')?.className,
                    exact: document.getElementById('exact-bytes').checked,
                    size: document.querySelector('#files-summary .size').textContent,
                    rows: Number(document.getElementById('files').getAttribute('aria-rowcount')),
                    selected: document.querySelector('#tree [aria-selected="true"] .directory-name')
                        ?.textContent,
                };""")

        wanted = view()
        expected = [row for row in world.rows("--directory", directory, "--pattern", "*.TXT")]
        self.assertEqual(wanted["rows"] - 1, len(expected))
        self.assertEqual(wanted["title"], "Files of C:\\")
        self.assertTrue(wanted["size"].endswith("bytes"))
        # A fresh browser given the address shows the same view.
        other = Browser(CHROMIUM, SCREENSHOTS)
        self.addCleanup(other.close)
        other.driver.get(address)
        from selenium.webdriver.support.ui import WebDriverWait
        WebDriverWait(other.driver, page_support.READY_SECONDS).until(
            lambda d: d.execute_script("return document.documentElement.dataset.ready"))
        browser, mine = other, browser
        self.assertEqual(view(), wanted)
        self.assert_drawn_rows_are(other, [int(row["record"]) for row in sorted(
            expected, key=SORT_KEYS["Size"], reverse=True)])
        # Back and forward step through the views.
        browser = mine
        steps = []
        for _ in range(6):
            browser.driver.back()
            browser.next_frame()
            steps.append(view())
        self.assertEqual(steps[-1]["rows"], 301)
        self.assertEqual(browser.driver.current_url, start)
        self.assertEqual([step["filter"] for step in steps[:3]], ["*.TXT", "*.TXT", "*.TXT"])
        self.assertFalse(steps[2]["subtree"])
        self.assertEqual(steps[3]["filter"], "")
        browser.driver.forward()
        browser.next_frame()
        self.assertEqual(view(), steps[-2])
        self.assert_quiet(browser)

    def test_sizes_are_human_with_the_exact_bytes_at_hand(self):
        description = "codepage = 437\n" + record("BIG.DAT", "C:\\", size=2147483647) + \
            record("SMALL.TXT", "C:\\", size=1023) + record("KILO.TXT", "C:\\", size=1536, expiry="none")
        world, browser = self.open_world(description)
        cells = {cells[1]: cells for _, *cells in browser.drawn_rows()}
        self.assertEqual(cells["BIG.DAT"][3], "2.0 GiB")
        self.assertEqual(cells["SMALL.TXT"][3], "1023 B")
        self.assertEqual(cells["KILO.TXT"][3], "1.5 KiB")
        # A file without expiry has an empty Expires cell.
        self.assertEqual(cells["KILO.TXT"][7], "")
        self.assertEqual(browser.js("""
            return document.querySelector('#files tbody tr[aria-rowindex] td.column-file_size').title"""),
            "2,147,483,647 bytes")
        total = browser.driver.find_element("css selector", "#files-summary .size")
        self.assertEqual(total.get_attribute("title"), "2,147,486,206 bytes")
        total.click()  # focusable: the style shows the exact bytes beside it
        self.assertEqual(browser.js("return getComputedStyle(document.activeElement, '::after').content"),
                         '" (2,147,486,206 bytes)"')
        browser.driver.find_element("id", "exact-bytes").click()
        cells = {cells[1]: cells for _, *cells in browser.drawn_rows()}
        self.assertEqual(cells["BIG.DAT"][3], "2,147,483,647 bytes")
        self.assertEqual(browser.tree()[0]["all"], [3, 2147486206])
        self.assertTrue(browser.js("""
            return Array.from(document.querySelectorAll('.size'))
                .every((size) => size.textContent.endsWith('bytes'));"""))
        self.assert_quiet(browser)

    def test_the_filter_takes_dos_patterns(self):
        names = ["README.TXT", "README", "ABC.TXT", "A.C", "AXC.DOC", "LETTER.DOC", "SMITH.LTR",
                 "SMYTHE.LTR", "XAYBZC", "readme.txt", "(PAREN).TXT"]
        description = "codepage = 437\n" + "".join(
            record(name, "C:\\", description="about %s" % name.lower()) for name in names)
        world, browser = self.open_world(description)
        for text in ["*.TXT", "READ*", "*.doc", "~SMITH.LTR", ";RDM.TXT", "!ABC", "^RDM.TXT", "a?c.*"]:
            with self.subTest(pattern=text):
                browser.filter(text)
                self.assert_drawn_rows_are(browser, [int(row["record"])
                                                     for row in world.rows("--pattern", text)])
        # Other texts are found in names, directories and descriptions, as texts.
        for text, found in [("A.C", ["A.C"]), ("(", ["(PAREN).TXT"]), ("readme", ["README.TXT", "README", "readme.txt"]),
                            ("C:\\", names)]:
            with self.subTest(text=text):
                browser.filter(text)
                self.assertEqual(sorted(cells[1] for _, *cells in browser.drawn_rows()), sorted(found))
        # Typing, key by key, raises nothing either.
        browser.filter("")
        box = browser.driver.find_element("id", "filter")
        box.send_keys("([{*\\")
        browser.js("return new Promise((done) => setTimeout(done, 400));")
        browser.filter("*.TXTTTTTTTTT")
        self.assertEqual(browser.shown_count(), 0)
        self.assertIn("at most 12 characters",
                      browser.driver.find_element("id", "files-summary").text)
        self.assert_quiet(browser)

    def test_page_matching_is_the_exports(self):
        rng = random.Random(26)
        alphabet = "ABCDEIOUXYZHW019.~;!^*?-_ab"
        names = set(PATTERN_EDGE_NAMES)
        while len(names) < 400:
            base = "".join(rng.choice(alphabet.replace(".", "")) for _ in range(rng.randint(0, 8)))
            extension = "".join(rng.choice(alphabet.replace(".", "")) for _ in range(rng.randint(0, 3)))
            name = base + ("." + extension if rng.random() < 0.7 else "")
            if name and len(name) <= 12:
                names.add(name)
        names = sorted(names)
        description = "codepage = 437\n" + "".join(record(name, "C:\\") for name in names)
        # Names with bytes after their end in the field, and one with no end in it: the
        # records after the others, and their tails as the page holds them.
        tails = {len(names) + n: tail for n, tail in enumerate(["CDEFGHIJKL", "\0\0C", "B", ""])}
        for name, tail in [("AB", b"CDEFGHIJKL"), ("AB", b"\0\0C"), ("A", b"B\0"), ("ABCDEFGHIJKLM", b"")]:
            field = (name.encode() + b"\0" + tail).ljust(13, b"\0")[:13]
            description += "[raw]\nhex = %s\n" % raw_record(field).hex(" ")
        world = World(BUILD, description)
        self.addCleanup(world.close)
        patterns = set(PATTERN_EDGE_PATTERNS)
        while len(patterns) < 2000:
            mode = rng.choice(["", "", "~", ";", "!", "^"])
            body = "".join(rng.choice(alphabet) for _ in range(rng.randint(0, 11 - len(mode) + 1)))
            pattern = (mode + body)[:12]
            if pattern:
                patterns.add(pattern)
        patterns = sorted(patterns)
        from concurrent.futures import ThreadPoolExecutor
        with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
            exported = list(pool.map(lambda p: [int(row["record"]) for row in world.rows("--pattern", p)],
                                     patterns))
        browser = Browser(CHROMIUM, SCREENSHOTS)
        self.addCleanup(browser.close)
        browser.open(world.page())
        matched = browser.js("""
            const [patterns, records] = arguments;
            return patterns.map((pattern) => {
                const filter = document.getElementById('filter');
                filter.value = pattern;
                filter.dispatchEvent(new Event('change'));
                return Number(document.getElementById('files').getAttribute('aria-rowcount')) - 1;
            });""", patterns, None)
        # Only these are patterns to the filter; others are texts to find.
        as_pattern = [n for n, p in enumerate(patterns) if "*" in p or "?" in p or p[0] in "~;!^"]
        self.assertGreater(len(as_pattern), 1500)
        self.assertEqual({patterns[n]: matched[n] for n in as_pattern},
                         {patterns[n]: len(exported[n]) for n in as_pattern})
        # And row by row, through the page's matcher itself.
        rows = world.rows()
        fields = browser.js("""
            const [patterns, rows] = arguments;
            return patterns.map((pattern) => {
                const prepared = dosMatch.prepare(pattern);
                return rows.filter((row) => dosMatch.fits(prepared, row[0], row[1])).map((row) => row[2]);
            });""", patterns, [[row["name"], tails.get(int(row["record"]), ""), int(row["record"])]
                               for row in rows])
        mismatched = [(p, got, want) for p, got, want in zip(patterns, fields, exported) if got != want]
        self.assertEqual(mismatched[:5], [])
        self.assert_quiet(browser)

    def test_readable_at_1280_and_400(self):
        world, browser = self.open_world(generated_description(300, long_texts=True))
        for width in (1280, 400):
            with self.subTest(width=width):
                browser.set_window(width, 800)
                browser.js("document.getElementById('files-title').scrollIntoView()")
                browser.screenshot("layout-%d" % width)
                boxes = browser.js("""
                    const box = (element) => element.getBoundingClientRect();
                    const scroller = document.getElementById('files-scroll');
                    const cells = Array.from(document.querySelectorAll(
                        '#files thead th, #files tbody tr[aria-rowindex] td'));
                    return {
                        page: document.documentElement.scrollWidth,
                        view: document.documentElement.clientWidth,
                        table: [scroller.scrollWidth, scroller.clientWidth],
                        outside: cells.filter((cell) => box(cell).right > box(scroller).right + 1 ||
                            box(cell).left < box(scroller).left - 1).length,
                        wrapped: Array.from(document.querySelectorAll('#files thead button'))
                            .filter((button) => button.getBoundingClientRect().height > 40).length,
                        box: box(scroller).height,
                        rows: document.querySelectorAll('#files tbody tr[aria-rowindex]').length,
                    };""")
                self.assertLessEqual(boxes["page"], boxes["view"])
                self.assertLessEqual(boxes["table"][0], boxes["table"][1])
                self.assertEqual(boxes["outside"], 0)
                self.assertEqual(boxes["wrapped"], 0)
        # The box is as tall as a few rows need.
        browser.set_window(1280, 800)
        browser.filter("*.EXE")
        small = browser.js("return document.getElementById('files-scroll').getBoundingClientRect().height")
        self.assertLess(small, 0.6 * boxes["box"] + 200)
        # A long text is cut in its cell and whole in the file's details, a click away.
        browser.js("document.querySelector('#files tbody tr[aria-rowindex] button').click()")
        details = browser.js("return document.getElementById('details').hidden ? null :"
                             " document.getElementById('details-list').textContent")
        self.assertIn(world.rows("--pattern", "*.EXE")[0]["description"], details)
        self.assert_quiet(browser)

    def test_accessible_in_light_and_dark(self):
        world, browser = self.open_world(demo_description(), code_page="850")
        axe = page_support.axe_source(BUILD)
        for scheme in ("light", "dark"):
            with self.subTest(scheme=scheme):
                browser.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                    "features": [{"name": "prefers-color-scheme", "value": scheme}]})
                browser.report()
                browser.screenshot("axe-" + scheme)
                found = browser.driver.execute_async_script(axe + """
                    const done = arguments[arguments.length - 1];
                    axe.run(document, {resultTypes: ['violations']}).then((results) => done(
                        results.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
                            .map((v) => [v.id, v.impact, v.nodes.slice(0, 3).map((n) => n.target.join(' '))])));""")
                self.assertEqual(found, [])
        # Every control has a label and is reached by the keyboard.
        unlabelled = browser.js("""
            return Array.from(document.querySelectorAll('input, select, button'))
                .filter((control) => control.labels?.length === 0 && !control.textContent.trim())
                .map((control) => control.id);""")
        self.assertEqual(unlabelled, [])

    def test_several_sources_each_the_top_of_its_tree(self):
        world = World(BUILD, generated_description(200))
        self.addCleanup(world.close)
        other = os.path.join(world.root, "second")
        shutil.copytree(world.index_folder, other)
        page = os.path.join(world.root, "both.html")
        done = subprocess.run([os.path.join(BUILD, "quorvel-export"), "-q", "-f", "html", "-o", page,
                               world.index_folder, other], capture_output=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        exported = subprocess.run([os.path.join(BUILD, "quorvel-export"), "-q", "-f", "csv",
                                   world.index_folder, other], capture_output=True).stdout
        browser = Browser(CHROMIUM, SCREENSHOTS)
        self.addCleanup(browser.close)
        browser.open(page)
        rows = page_support.parse_csv(exported)
        tops = browser.js("""
            return Array.from(document.querySelectorAll('#tree > li > ul > li'), (item) =>
                [item.querySelector('.directory-name').textContent,
                 Number(item.querySelector('.all-files').textContent.replace(/,/g, '')),
                 Number(item.querySelector('.all-bytes').dataset.bytes)]);""")
        self.assertEqual(tops, [[source, sum(1 for row in rows if row["source"] == source),
                                 sum(int(row["file_size"]) for row in rows if row["source"] == source)]
                                for source in (world.index_folder, other)])
        self.assertEqual(browser.tree()[0]["all"], [len(rows), sum(int(row["file_size"]) for row in rows)])
        self.assertEqual(browser.download()[1], exported)
        self.assert_quiet(browser)

    def test_title_and_the_folder_as_given(self):
        world = World(BUILD, demo_description(), code_page="850")
        self.addCleanup(world.close)
        page = os.path.join(world.root, "page.html")
        database = os.path.join(world.root, "catalogue.db")
        relative = os.path.relpath(world.index_folder, world.root)
        for fmt, output, options in (("html", page, ["--title", "Müller's <b>disks</b>"]),
                                     ("sqlite", database, [])):
            done = subprocess.run([os.path.join(BUILD, "quorvel-export"), "-q", "-f", fmt, "-o", output]
                                  + options + [relative], cwd=world.root, capture_output=True)
            self.assertEqual(done.returncode, 0, done.stderr)
        import sqlite3
        with sqlite3.connect(database) as connection:
            self.assertEqual(connection.execute("SELECT folder FROM index_set").fetchall(), [(relative,)])
        browser = Browser(CHROMIUM, SCREENSHOTS)
        self.addCleanup(browser.close)
        browser.open(page)
        self.assertEqual(browser.js("return [document.title, document.querySelector('h1').textContent,"
                                    " document.querySelector('#facts dd').textContent,"
                                    " document.querySelectorAll('b').length]"),
                         ["Müller's <b>disks</b>", "Müller's <b>disks</b>", relative, 0])
        self.assert_quiet(browser)


if __name__ == "__main__":
    page_support.main(__name__)
