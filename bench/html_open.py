#!/usr/bin/env python3
"""How long the page of `quorvel-export --format html` takes to open in headless Chromium.

Builds Release binaries into build-bench/ (as bench/run does), makes the benchmark's world at
each size once (build-bench/html-world-N/, kept), exports it as a page, then opens the page
from its file R times in a fresh browser each time and prints the medians: from the start of
the navigation to the page being usable (its data parsed, tree, chart and first rows drawn)
and to its report being there too, and then a sort of every file by name and a filter over
all of them. In the first round the report's figures are checked against the CSV export.

    /usr/bin/python3 bench/html_open.py [--records N ...] [--rounds R]

Debian's python3 is the one with python3-selenium; chromium and chromium-driver are needed.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(REPO, "build-bench")
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(REPO, "tests", "browser"))
from page_support import Browser, find_chromium, parse_csv  # noqa: E402
from page_test import expected_report  # noqa: E402


def quietly(command, **options):
    done = subprocess.run(command, capture_output=True, **options)
    if done.returncode != 0:
        sys.stdout.write(done.stdout.decode("utf-8", "replace") + done.stderr.decode("utf-8", "replace"))
        sys.exit(1)


def build_tools():
    quietly(["bash", os.path.join(REPO, "tools", "install-build-deps")])
    quietly(["cmake", "-S", REPO, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release",
             "-DQUORVEL_TESTS=OFF", "-DQUORVEL_BENCH=ON"])
    quietly(["cmake", "--build", BUILD, "-j", str(os.cpu_count() or 2), "--target",
             "quorvel_export_program", "make_index_set", "bench_world"])


def make_world(records):
    """The benchmark's world of `records` records; kept while it is there."""
    world = os.path.join(BUILD, "html-world-%d" % records)
    index_folder = os.path.join(world, "c", "VEX")
    if os.path.exists(os.path.join(world, "done")):
        return index_folder
    print("Making the world of %d records in %s (kept for later runs)..." %
          (records, os.path.relpath(world, REPO)), flush=True)
    shutil.rmtree(world, ignore_errors=True)
    os.makedirs(index_folder)
    generator = subprocess.Popen(
        [os.path.join(BUILD, "bench_world"), str(records), os.path.join(world, "c"),
         os.path.join(world, "entries.zip"), os.path.join(world, "entries.tar")],
        stdout=subprocess.PIPE)
    quietly([os.path.join(BUILD, "make_index_set"), "/dev/stdin", index_folder],
            stdin=generator.stdout)
    generator.stdout.close()
    if generator.wait() != 0:
        sys.exit(1)
    open(os.path.join(world, "done"), "w").close()
    return index_folder


def export_page(index_folder, page):
    started = time.monotonic()
    quietly([os.path.join(BUILD, "quorvel-export"), "--quiet", "--format", "html", "--output",
             page, index_folder])
    return time.monotonic() - started


def check_report(browser, index_folder):
    """The page's report of every file against the CSV export's rows, as the tests check it."""
    today = dict(browser.js("""
        return Array.from(document.querySelectorAll('#facts dt'),
            (term) => [term.textContent, term.nextElementSibling.textContent]);"""))["Statuses as of"]
    done = subprocess.run([os.path.join(BUILD, "quorvel-export"), "--quiet", "--today", today,
                           index_folder], capture_output=True, check=True)
    shown = browser.report()
    expected = expected_report(parse_csv(done.stdout), today)
    wrong = [part for part in expected if shown[part] != expected[part]]
    if wrong:
        print("the page's report differs from the CSV's in: %s" % ", ".join(wrong))
        sys.exit(1)


def open_once(chromium, page, index_folder, check):
    """Seconds to usable, to the report, to sort by name and to filter, in a fresh browser."""
    browser = Browser(chromium, tempfile.gettempdir())
    try:
        browser.open(page)
        usable = browser.js(
            "return performance.getEntriesByName('catalogue-ready')[0].startTime") / 1000
        browser.report()
        reported = browser.js(
            "return performance.getEntriesByName('catalogue-report')[0].startTime") / 1000
        if check:
            check_report(browser, index_folder)
        # A change's cost: from the click to the table drawn again, in the page's own clock.
        measure = """
            const started = performance.now();
            %s
            return new Promise((done) => requestAnimationFrame(
                () => done((performance.now() - started) / 1000)));"""
        sort = browser.js(measure % """
            Array.from(document.querySelectorAll('#files th button'))
                .find((button) => button.textContent === 'Name').click();""")
        # The filter waits for a pause in the typing first; that pause is in the figure.
        filtered = browser.js("""
            const box = document.getElementById('filter');
            const summary = document.getElementById('files-summary');
            return new Promise((done) => {
              const started = performance.now();
              new MutationObserver(() => requestAnimationFrame(
                  () => done((performance.now() - started) / 1000)))
                  .observe(summary, {childList: true, characterData: true, subtree: true});
              box.value = 'report';
              box.dispatchEvent(new Event('input'));
            });""")
        errors = browser.console_errors()
        if errors:
            print("console errors: %s" % errors)
            sys.exit(1)
        return usable, reported, sort, filtered
    finally:
        browser.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--records", type=int, nargs="+", default=[100000, 1000000])
    parser.add_argument("--rounds", type=int, default=5)
    arguments = parser.parse_args()
    chromium = find_chromium()
    if chromium is None:
        print("No chromium on PATH (or QUORVEL_CHROMIUM).")
        sys.exit(1)
    build_tools()
    commit = subprocess.run(["git", "-C", REPO, "rev-parse", "--short", "HEAD"],
                            capture_output=True, text=True).stdout.strip() or "?"
    version = subprocess.run([chromium, "--version"], capture_output=True, text=True).stdout.strip()
    print("Page benchmark at %s, %d cores, %s" % (commit, os.cpu_count() or 0, version))
    print("%10s %10s %10s %10s %10s %10s %10s" % ("records", "page MB", "export s", "usable s",
                                                   "report s", "sort s", "filter s"))
    for records in arguments.records:
        index_folder = make_world(records)
        page = os.path.join(BUILD, "html-world-%d" % records, "catalogue.html")
        exported = export_page(index_folder, page)
        runs = [open_once(chromium, page, index_folder, check=round == 0)
                for round in range(arguments.rounds)]
        medians = [statistics.median(run[k] for run in runs) for k in range(4)]
        print("%10d %10.1f %10.2f %10.2f %10.2f %10.2f %10.2f" % (
            records, os.path.getsize(page) / 1e6, exported, *medians), flush=True)


if __name__ == "__main__":
    main()
