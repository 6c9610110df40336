// The export held against the listing: the rows that --directory, --subtree, --pattern and
// --status select are the records that quorvel lists for the same directory, pattern and
// switches, with the same names, sizes, dates, times, statuses and texts, and the database's
// sums are the listing's totals. Once over the demo world and once over a generated one.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/export_world.h"
#include "tests/support/quorvel_world.h"

using support::Environment;
using support::RunResult;

namespace {

// Both programs read the archive in code page 850 and speak UTF-8, in the same time zone.
const Environment kEnvironment = {{"LANG", "C.UTF-8"}, {"QUORVEL_CODEPAGE", "850"}, {"TZ", "UTC0"}};

std::string demo_description() {
    std::ifstream in(QUORVEL_SOURCE_DIR "/demo/demo-index.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Records spread over both drives and nested directories (one deeper than the listing's
// 30 columns show), names with and without a dot, in both cases and in code page 850, every
// status, expiry dates around today, stamps over the whole range of the packed date.
std::string generated_description() {
    const char* const kDirectories[] = {"C:\\",
                                        "C:\\WP\\",
                                        "C:\\WP\\SUB\\",
                                        "C:\\WPX\\",
                                        "C:\\MÜLLER\\",
                                        "C:\\MÜLLER\\BRIEFE\\",
                                        "C:\\DATA\\2024\\QUARTERLY\\REPORTS\\FINAL\\",
                                        "D:\\",
                                        "D:\\DATA\\",
                                        "D:\\DATA\\ÄLTER\\"};
    const char* const kLetters[] = {"A", "B", "C", "D", "E", "K", "O", "R",
                                    "T", "X", "1", "9", "_", "Ü", "Ø", "é"};
    // Names that the patterns below find.
    const char* const kNames[] = {"REPORT.DOC", "README",   "BUDGET.WK1", "MEMO.TXT",
                                  "CONFIG.SYS", "ÜBER.DOC", "notes.txt",  "A.B"};
    const char* const kWords[] = {"letter",    "to",   "the",   "bank",   "Smørrebrød", "report,",
                                  "\"draft\"", "über", "final", "budget", "1994"};
    std::mt19937 random(15);
    auto pick = [&](int most) { return static_cast<int>(random() % static_cast<unsigned>(most)); };
    auto text = [&](int parts, const char* const* from, int count, const char* between) {
        std::string made;
        for (int i = 0; i < parts; ++i)
            made += (i > 0 ? between : "") + std::string(from[pick(count)]);
        return made;
    };
    auto stamp = [&](const char* date_key, const char* time_key) {
        char line[96];
        std::snprintf(line, sizeof line, "%s = %04d-%02d-%02d\n%s = %02d:%02d:%02d\n", date_key,
                      1980 + pick(128), 1 + pick(12), 1 + pick(28), time_key, pick(24), pick(60),
                      2 * pick(30));
        return std::string(line);
    };
    std::string description = "codepage = 850\n";
    for (int n = 0; n < 300; ++n) {
        std::string name = text(1 + pick(8), kLetters, 16, "");
        if (pick(4) == 0 && name[0] >= 'A' && name[0] <= 'Z')
            name[0] = static_cast<char>(name[0] | 0x20);
        if (pick(5) > 0) name += "." + text(pick(4), kLetters, 10, "");
        if (pick(3) == 0) name = kNames[pick(8)];
        const int size = pick(50) == 0 ? -pick(1000) : pick(5000000);
        description += "[record]\nname = " + name + "\n" + stamp("date", "time") +
                       stamp("archive-date", "archive-time") + "size = " + std::to_string(size) +
                       "\n" + "compressed = " + std::to_string(size / 3) + "\n" +
                       "directory = " + kDirectories[pick(10)] + "\n" +
                       "description = " + text(pick(8), kWords, 11, " ") + "\n";
        if (pick(5) == 0) description += "status = deleted\n";
        const int expiry = pick(8);
        if (expiry == 0) description += "expiry = today\n";
        if (expiry == 1 || expiry == 2)
            description += "expiry = today-" + std::to_string(1 + pick(400)) + "\n";
        if (expiry == 3) description += "expiry = today+" + std::to_string(pick(400)) + "\n";
    }
    return description;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class ExportAgainstListing : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        world_.make_index_set(std::string(GetParam()) == "demo" ? demo_description()
                                                                : generated_description());
    }
    std::string folder() { return world_.files().path("c/VEX"); }

    // The listing run from C:\WP\ with `listing`, and its banner and lines as the rows the
    // export selects with `selection` say they must be, in `layout`. Both take the same
    // today, taken again if the day changed while they ran. The listing's output, returned.
    std::string expect_same(const std::string& directory, const std::vector<std::string>& listing,
                            const std::vector<std::string>& selection, const char* layout) {
        const std::string json = world_.files().path("selected.json");
        RunResult listed;
        RunResult exported;
        for (std::string today; today != support::today_iso();) {
            today = support::today_iso();
            listed = world_.run(listing, "c/WP", kEnvironment);
            std::vector<std::string> arguments = {"--format", "json",    "--output",
                                                  json,       "--today", today};
            arguments.insert(arguments.end(), selection.begin(), selection.end());
            arguments.push_back(folder());
            exported = support::run_export(arguments, kEnvironment);
        }
        EXPECT_EQ(exported.status, 0) << exported.errors;
        EXPECT_EQ(listed.status, 0);
        EXPECT_EQ(listed.output, support::banner(directory) + support::listing_view(layout, json));
        return listed.output;
    }

    // Every directory of the index set with its record count and file-size sum, as the
    // database of the whole export has them.
    std::vector<std::vector<std::string>> directory_totals() {
        const std::string database = world_.files().path("all.sqlite");
        const RunResult made = support::run_export(
            {"--format", "sqlite", "--output", database, folder()}, kEnvironment);
        EXPECT_EQ(made.status, 0) << made.errors;
        EXPECT_EQ(support::sqlite_query(database, "PRAGMA integrity_check;"), "ok\n");
        std::vector<std::vector<std::string>> totals;
        for (const std::string& line : lines_of(support::sqlite_query(
                 database,
                 // The listing sums the sizes as it shows them, signed.
                 "SELECT directory, count(*), sum(file_size - (file_size >> 31 << 32)) FROM files "
                 "GROUP BY directory ORDER BY directory;"))) {
            std::vector<std::string> fields;
            std::istringstream parts(line);
            for (std::string field; std::getline(parts, field, '|');) fields.push_back(field);
            totals.push_back(fields);
        }
        return totals;
    }

    support::QuorvelWorld world_;
};

TEST_P(ExportAgainstListing, EachDirectoryAloneAndWithItsSubtreeWithTheDatabasesTotals) {
    const auto totals = directory_totals();
    ASSERT_GE(totals.size(), 5u);
    for (const auto& fields : totals) {
        ASSERT_EQ(fields.size(), 3u);
        const std::string& directory = fields[0];
        SCOPED_TRACE(directory);
        const std::string listed =
            expect_same(directory, {directory}, {"--directory", directory}, "plain");
        char line[64];
        std::snprintf(line, sizeof line, "     %s file(s) %8s bytes", fields[1].c_str(),
                      fields[2].c_str());
        EXPECT_EQ(lines_of(listed).back(), line);
        // Given as a user types it: lower case, no closing backslash.
        std::string typed =
            directory.size() > 3 ? directory.substr(0, directory.size() - 1) : directory;
        for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        expect_same(directory, {directory, "/S"}, {"--directory", typed, "--subtree"}, "plain");
    }
}

TEST_P(ExportAgainstListing, EveryLayoutFromEachRootWithTheSubtree) {
    struct Layout {
        const char* name;
        std::vector<std::string> switches;
    };
    const Layout layouts[] = {{"plain", {}}, {"description", {"/D"}}, {"archive", {"/A"}}};
    for (const char* root : {"C:\\", "D:\\"}) {
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(std::string(root) + " " + layout.name);
            std::vector<std::string> listing = {root, "/S"};
            listing.insert(listing.end(), layout.switches.begin(), layout.switches.end());
            expect_same(root, listing, {"--directory", root, "--subtree"}, layout.name);
        }
    }
}

TEST_P(ExportAgainstListing, EachPatternFormSelectsWhatTheListingShows) {
    // Wildcards, a name, key, vowel-less, in-order and combined forms, and lower case, which
    // both upper-case.
    const char* const kPatterns[] = {"*.DOC",  "R*",      "*.",      "?????.*",   "M??O.T*",
                                     "README", "~REPORT", ";RPRT.*", ";BDGT.WK1", "!RT",
                                     "!A?",    "^BDGT",   "^CNFG",   "*.doc",     "Ü*.*"};
    for (const char* pattern : kPatterns) {
        SCOPED_TRACE(pattern);
        expect_same("C:\\", {std::string("C:\\") + pattern, "/S"},
                    {"--directory", "C:\\", "--subtree", "--pattern", pattern}, "plain");
    }
}

TEST_P(ExportAgainstListing, EachUnionOfStatusesIsTheListingsSwitches) {
    struct Statuses {
        const char* list;
        std::vector<std::string> switches;
    };
    const Statuses cases[] = {
        {"active", {"/C"}},
        {"deleted", {"/L"}},
        {"expired", {"/X"}},
        {"active,deleted", {"/C", "/L"}},
        {"expired,active", {"/C", "/X"}},
        {"deleted,expired", {"/L", "/X"}},
        {"active,deleted,expired", {"/C", "/L", "/X"}},
    };
    for (const Statuses& statuses : cases) {
        SCOPED_TRACE(statuses.list);
        std::vector<std::string> listing = {"C:\\", "/S"};
        listing.insert(listing.end(), statuses.switches.begin(), statuses.switches.end());
        expect_same("C:\\", listing,
                    {"--directory", "C:\\", "--subtree", "--status", statuses.list}, "plain");
    }
}

INSTANTIATE_TEST_SUITE_P(Worlds, ExportAgainstListing, ::testing::Values("demo", "generated"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
