"""The page of `quorvel-export --format html`, opened from a file in headless Chromium: its
tree against the listing's totals, sorting and filtering against the CSV export, hostile
texts kept inert, the keyboard, print and a long list. Each test leaves a screenshot in
BUILD/browser-screenshots.

    page_test.py --build BUILD_FOLDER [unittest arguments, e.g. PageTest.test_demo_world]
"""

import os
import random
import sys
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_support  # noqa: E402
from page_support import Browser, World  # noqa: E402

BUILD = CHROMIUM = SCREENSHOTS = None
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def demo_description():
    with open(os.path.join(SOURCE, "demo", "demo-index.txt"), encoding="utf-8") as description:
        return description.read()


def record(name, directory, **fields):
    lines = ["[record]", "name = " + name, "directory = " + directory]
    lines += ["%s = %s" % (key.replace("_", "-"), value) for key, value in fields.items()]
    return "\n".join(lines) + "\n"


def generated_description(records, seed=19, directories=40):
    """A world drawn from a fixed seed: nested directories on C: and D:, files in the roots,
    every status, sizes at the ends of their range, names in either case."""
    rng = random.Random(seed)
    tree = ["C:\\", "D:\\"]
    while len(tree) < directories:
        parent = rng.choice(tree)
        if parent.count("\\") < 5:
            tree.append(parent + "D%02d\\" % len(tree))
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
            "description": " ".join(rng.choice(words) for _ in range(rng.randint(0, 4))),
        }
        if rng.random() < 0.2:
            fields["status"] = "deleted"
        if rng.random() < 0.3:
            fields["expiry"] = "today%+d" % rng.randint(-900, 900)
        text += record(name, rng.choice(tree), **fields)
    return text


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


class PageTest(unittest.TestCase):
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


if __name__ == "__main__":
    page_support.main(__name__)
