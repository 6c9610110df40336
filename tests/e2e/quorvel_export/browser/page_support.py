"""What the page's tests share: a DOS world with an index set, the export and the listing run
in it, and a headless Chromium driven through Selenium that opens the exported page."""

import csv
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile

# ctest's "skipped": only where there is no browser to test in.
SKIPPED = 77

READY_SECONDS = 60


def find_chromium():
    """Chromium from QUORVEL_CHROMIUM, else from PATH; None when there is none."""
    setting = os.environ.get("QUORVEL_CHROMIUM")
    if setting:
        return setting
    for name in ("chromium", "chromium-browser"):
        found = shutil.which(name)
        if found:
            return found
    return None


def axe_source(build):
    """axe-core's script, installed from npm into BUILD/browser-npm by the version that
    tests/e2e/quorvel_export/browser/npm/package-lock.json pins, once."""
    folder = os.path.join(build, "browser-npm")
    script = os.path.join(folder, "node_modules", "axe-core", "axe.min.js")
    if not os.path.exists(script):
        os.makedirs(folder, exist_ok=True)
        pinned = os.path.join(os.path.dirname(os.path.abspath(__file__)), "npm")
        for name in ("package.json", "package-lock.json"):
            shutil.copy(os.path.join(pinned, name), folder)
        npm = shutil.which("npm")
        if not npm:
            raise AssertionError("npm not found: install npm (tools/install-build-deps npm)")
        subprocess.run([npm, "ci", "--ignore-scripts", "--no-audit", "--no-fund"], cwd=folder,
                       check=True, capture_output=True)
    with open(script, encoding="utf-8") as source:
        return source.read()


def parse_csv(data):
    return list(csv.DictReader(io.StringIO(data.decode("utf-8"), newline="")))


class World:
    """A temporary DOS world: drive C is root/c and drive D root/d, the index set in C:\\VEX\\
    beside a link to the program, as a user would install it."""

    def __init__(self, build, description, code_page="437", folder_parts=("c", "VEX")):
        self.build = build
        self.root = tempfile.mkdtemp(prefix="quorvel-page-")
        self.code_page = code_page
        self.drive_c = os.path.join(self.root, "c")
        self.drive_d = os.path.join(self.root, "d")
        os.makedirs(self.drive_d)
        self.index_folder = os.path.join(self.root, *folder_parts)
        os.makedirs(self.index_folder)
        description_file = os.path.join(self.root, "index.txt")
        with open(description_file, "w", encoding="utf-8", newline="\n") as out:
            out.write(description)
        self._run([self._tool("make_index_set"), description_file, self.index_folder])
        program = os.path.join(self.drive_c, "VEX", "quorvel")
        os.makedirs(os.path.dirname(program), exist_ok=True)
        if not os.path.exists(program):
            os.symlink(self._tool("quorvel"), program)
        self.program = program

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def _tool(self, name):
        return os.path.join(self.build, name)

    def _environment(self):
        return {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "LANG": "C.UTF-8",
            "QUORVEL_CODEPAGE": self.code_page,
            "QUORVEL_DRIVE_C": self.drive_c,
            "QUORVEL_DRIVE_D": self.drive_d,
        }

    def _run(self, command, cwd=None):
        done = subprocess.run(command, cwd=cwd, env=self._environment(), capture_output=True)
        if done.returncode != 0:
            raise AssertionError("%s: status %d\n%s%s" % (
                " ".join(command), done.returncode, done.stdout.decode("utf-8", "replace"),
                done.stderr.decode("utf-8", "replace")))
        return done.stdout.decode("utf-8")

    def export(self, fmt, output, *options):
        """Runs quorvel-export on the index set; returns what it wrote to standard output."""
        command = [self._tool("quorvel-export"), "--quiet", "--format", fmt]
        if output:
            command += ["--output", output]
        return self._run(command + list(options) + [self.index_folder])

    def page(self, *options):
        path = os.path.join(self.root, "catalogue.html")
        self.export("html", path, *options)
        return path

    def csv(self, *options):
        """The CSV export's bytes, with the options of a selection."""
        command = [self._tool("quorvel-export"), "--quiet", "--format", "csv"]
        done = subprocess.run(command + list(options) + [self.index_folder],
                              env=self._environment(), capture_output=True)
        if done.returncode != 0:
            raise AssertionError("%s: status %d\n%s" % (" ".join(command + list(options)),
                                 done.returncode, done.stderr.decode("utf-8", "replace")))
        return done.stdout

    def rows(self, *options):
        """The records as the CSV export gives them, read by Python's csv module."""
        return parse_csv(self.csv(*options))

    def listing_totals(self, directory, subtree):
        """(files, bytes) of the listing's totals line for the directory, with /S or without."""
        arguments = [self.program, directory] + (["/S"] if subtree else [])
        output = self._run(arguments, cwd=self.drive_c)
        last = output.rstrip("\n").split("\n")[-1]
        if last == "File not found":
            return (0, 0)
        match = re.match(r"^\s*(\d+) file\(s\)\s+(-?\d+) bytes$", last)
        if not match:
            raise AssertionError("no totals in the listing of %s:\n%s" % (directory, output))
        return (int(match.group(1)), int(match.group(2)))


class Browser:
    """Headless Chromium, a fresh profile, no network of its own."""

    def __init__(self, chromium, screenshots):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service

        self.profile = tempfile.mkdtemp(prefix="quorvel-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for argument in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                         "--disable-background-networking", "--disable-component-update",
                         "--disable-sync", "--window-size=1400,1000",
                         "--user-data-dir=" + self.profile):
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium refuses root otherwise
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        driver_path = os.environ.get("QUORVEL_CHROMEDRIVER") or shutil.which("chromedriver")
        if not driver_path:
            raise AssertionError("chromedriver not found: install chromium-driver")
        self.driver = webdriver.Chrome(service=Service(driver_path), options=options)
        # Some scripts filter the page thousands of times; on a loaded machine that takes longer
        # than the driver's 30 seconds.
        self.driver.set_script_timeout(600)
        self.screenshots = screenshots
        self.downloads = os.path.join(self.profile, "downloads")
        os.makedirs(self.downloads)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": self.downloads})

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)

    def open(self, path):
        from selenium.webdriver.support.ui import WebDriverWait

        self.driver.get("file://" + path)
        WebDriverWait(self.driver, READY_SECONDS).until(
            lambda d: d.execute_script("return document.documentElement.dataset.ready"))

    def js(self, script, *arguments):
        return self.driver.execute_script(script, *arguments)

    def console_errors(self):
        return [entry for entry in self.driver.get_log("browser")
                if entry["level"] in ("SEVERE", "ERROR")]

    def alert_text(self):
        """The text of an open alert, or None."""
        from selenium.common.exceptions import NoAlertPresentException

        try:
            return self.driver.switch_to.alert.text
        except NoAlertPresentException:
            return None

    def screenshot(self, name):
        os.makedirs(self.screenshots, exist_ok=True)
        self.driver.save_screenshot(os.path.join(self.screenshots, name + ".png"))

    def download(self):
        """Clicks the page's download button; the downloaded file's bytes."""
        from selenium.webdriver.support.ui import WebDriverWait

        for name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, name))
        self.driver.find_element("id", "download").click()
        # Chromium may show the final name before its bytes are in it: done once no partial
        # file is left and the named one holds something (a download has its header at least).
        def done(_):
            names = os.listdir(self.downloads)
            if any(name.endswith(".crdownload") for name in names):
                return []
            return [name for name in names
                    if os.path.getsize(os.path.join(self.downloads, name)) > 0]
        WebDriverWait(self.driver, READY_SECONDS).until(done)
        name = done(None)[0]
        with open(os.path.join(self.downloads, name), "rb") as downloaded:
            return name, downloaded.read()

    def set_window(self, width, height):
        """The viewport of width x height CSS pixels."""
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        self.js("window.dispatchEvent(new Event('resize'))")
        self.next_frame()

    def next_frame(self):
        self.js("return new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));")

    def filter(self, text):
        """Types the text into the filter and applies it at once, as Enter does."""
        box = self.driver.find_element("id", "filter")
        self.js("arguments[0].value = arguments[1];"
                "arguments[0].dispatchEvent(new Event('change'));", box, text)

    def report(self):
        """The report's figures as the page shows them: sizes in bytes, counts as numbers."""
        from selenium.webdriver.support.ui import WebDriverWait

        WebDriverWait(self.driver, READY_SECONDS).until(
            lambda d: d.execute_script("return document.documentElement.dataset.report") == "ready")
        return self.js("""
            const value = (cell) => {
                const size = cell.querySelector('.size');
                if (size) return Number(size.dataset.bytes);
                return /^[0-9,]+$/.test(cell.textContent) ? Number(cell.textContent.replace(/,/g, ''))
                                                          : cell.textContent;
            };
            const rows = (id) => Array.from(document.querySelectorAll('#' + id + ' tbody tr'),
                (row) => Array.from(row.cells, value));
            const summary = (id) => {
                const text = document.getElementById(id);
                return [Number(text.dataset.files), Number(text.querySelector('.size').dataset.bytes)];
            };
            return {
                dates: Object.fromEntries(Array.from(document.querySelectorAll('#report-dates dt'),
                    (term) => [term.textContent, term.nextElementSibling.textContent])),
                years: rows('by-year-table'),
                extensions: rows('by-extension-table'),
                expiring: summary('expiring-summary'),
                expiring_rows: rows('expiring-table'),
                duplicates: summary('duplicates-summary'),
                duplicate_rows: rows('duplicates-table'),
            };""")

    # --- What the page shows --------------------------------------------------------------

    def tree(self):
        """Every directory of the tree, opened whole: its text and its four counts."""
        self.driver.find_element("id", "open-all").click()
        return self.js("""
            const number = (item, name) => {
                const shown = item.querySelector(':scope > .tree-row .' + name);
                return Number(shown.dataset.bytes || shown.textContent.replace(/,/g, ''));
            };
            return Array.from(document.querySelectorAll('#tree [role="treeitem"]'), (item) => ({
                key: item.querySelector(':scope > .tree-row .directory-name').title,
                own: [number(item, 'own-files'), number(item, 'own-bytes')],
                all: [number(item, 'all-files'), number(item, 'all-bytes')],
            }));""")

    def choose(self, directory):
        """Clicks the directory in the tree (opened whole)."""
        self.driver.find_element("id", "open-all").click()
        name = self.js("""
            return Array.from(document.querySelectorAll('#tree .directory-name'))
                .find((name) => name.title === arguments[0]);""", directory)
        if name is None:
            raise AssertionError("no %s in the tree" % directory)
        name.click()

    def drawn_rows(self):
        """The files table's rows in the document: [position, record, cells...]."""
        return self.js("""
            return Array.from(document.querySelectorAll('#files tbody tr[aria-rowindex]'),
                (row) => [Number(row.getAttribute('aria-rowindex')) - 2]
                    .concat(Array.from(row.cells, (cell) => cell.textContent)));""")

    def shown_count(self):
        return int(self.js("return document.getElementById('files').getAttribute('aria-rowcount')")) - 1

    def sort_by(self, label):
        button = self.js("""
            return Array.from(document.querySelectorAll('#files th button'))
                .find((button) => button.textContent === arguments[0]);""", label)
        button.click()

    def scroll_files_to(self, fraction):
        self.js("""
            const scroller = document.getElementById('files-scroll');
            scroller.scrollTop = (scroller.scrollHeight - scroller.clientHeight) * arguments[0];
            scroller.dispatchEvent(new Event('scroll'));""", fraction)
        # The table is drawn in the next frame.
        self.js("return new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));")


def main(test_module_name):
    """Runs the tests of the module with unittest: --build FOLDER first, then unittest's own
    arguments. Exits with SKIPPED when there is no Chromium."""
    import unittest

    arguments = sys.argv[1:]
    if len(arguments) < 2 or arguments[0] != "--build":
        print("usage: %s --build BUILD_FOLDER [unittest arguments...]" % sys.argv[0], file=sys.stderr)
        sys.exit(2)
    build = os.path.abspath(arguments[1])
    chromium = find_chromium()
    if chromium is None:
        print("No chromium on PATH (or QUORVEL_CHROMIUM): the page's browser tests are skipped.")
        sys.exit(SKIPPED)
    module = sys.modules[test_module_name]
    module.BUILD = build
    module.CHROMIUM = chromium
    module.SCREENSHOTS = os.path.join(build, "browser-screenshots")
    unittest.main(module=module, argv=[sys.argv[0]] + arguments[2:], verbosity=2)
