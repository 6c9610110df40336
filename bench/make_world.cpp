// bench_world: the benchmark's DOS world at any size. Writes the index-set description for
// make_index_set to standard output, makes the world's directories under drive C's folder, and
// writes a zip and a tar with the same entries, so that other listers can be timed on the same
// names, paths and dates.
//
//     bench_world [--accented] RECORDS DRIVE_C_FOLDER ZIP_FILE TAR_FILE
//
// --accented draws the same world with letters above 0x7F, stored in code page 850: a third of
// the names and every description hold them, so that the listing's conversion to UTF-8 can be
// timed against the same listing left as bytes.
//
// Everything is drawn from fixed seeds: the same RECORDS gives the same world byte for byte.
// Each record has its own generator, so the zip's central directory is made by drawing the
// records again rather than by holding them all.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/world_layout.h"
#include "index_set/record.h"

using index_set::make_packed_date;
using index_set::make_packed_time;

namespace {

// Each seed starts a separate stream, so a change to how the tree is drawn leaves the placement
// and the records' own draws as they were. Changing a seed changes the world and makes earlier
// timings hard to compare.
constexpr std::uint64_t kTreeSeed = 0x7EE5EEDULL;
constexpr std::uint64_t kPlacementSeed = 0x91ACE5EEDULL;
constexpr std::uint64_t kRecordSeed = 0x5EC0D5EEDULL;
constexpr int kFirstYear = 1985;
constexpr int kLastYear = 2030;
// 1 MiB a stream: the records are written in small pieces, turn by turn to three files, and this
// gathers them into large writes.
constexpr std::size_t kStreamBuffer = 1 << 20;
constexpr int kUsageStatus = 2;
constexpr int kFailureStatus = 1;

// splitmix64: small, fast and the same on every host, unlike the standard distributions.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        // The state moves by a fixed odd step, and the lines below only mix a copy of it, so
        // neighbouring seeds still give unlike numbers.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 to bound - 1. The bound must be positive: zero would divide by zero.
    int below(int bound) { return static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }
    // Both ends are included: between(30, 100) has 71 possible results.
    int between(int low, int high) { return low + below(high - low + 1); }
    bool percent(int chance) { return below(100) < chance; }

  private:
    std::uint64_t state_;
};

// --- The directories ----------------------------------------------------------------------

// 100 top directories, 5 below each, 2 below each of those, and a fourth level under 2 in 5
// of the third: 2,000 in all.
constexpr int kTopDirectories = 100;
// With the constants here each top directory holds 1 + 5 + 10 + 4 = 20 directories, itself
// included, so the subtree job's records are spread over 20.
constexpr int kSecondLevel = 5;
constexpr int kThirdLevel = 2;
constexpr int kFourthLevelEvery = 5;
constexpr int kFourthLevelOf = 2;
const char* const kThirdLevelNames[] = {"DOCS", "LETTERS", "DATA",    "OLD",    "WORK",
                                        "TEMP", "REPORTS", "ARCHIVE", "BACKUP", "MAIL"};
constexpr int kThirdLevelNameCount = sizeof kThirdLevelNames / sizeof kThirdLevelNames[0];

// Paths are held once, and the lists below hold indexes into them, which stay good while the
// vector grows and moves its strings.
struct DirectoryTree {
    std::vector<std::string> paths;  // "C:\D0001\SUB02\"
    // Stays -1 until the path is met. draw_directory uses it as an index without a test, so the
    // layout's one directory must be one that make_tree makes.
    int one_directory = -1;
    std::vector<int> subtree;  // the subtree job's directories
    std::vector<int> others;   // every other directory
};

// The digits are a least width, filled with zeros: ("D", 1, 4) gives D0001, and a longer number
// keeps all its digits. Text beyond 15 characters is cut.
std::string numbered(const char* prefix, int number, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%0*d", prefix, digits, number);
    return text;
}

// Sorts each path into one of three groups as it is added. The one directory is matched whole, so
// the directories below it go to the others; the subtree is matched by its beginning, so it takes
// its top directory and all below it. The trailing backslash in the prefix keeps a longer name
// that starts alike from matching.
void add_directory(DirectoryTree* tree, const std::string& path) {
    const int index = static_cast<int>(tree->paths.size());
    tree->paths.push_back(path);
    if (path == bench_world::kOneDirectory) {
        tree->one_directory = index;
    } else if (path.compare(0, std::strlen(bench_world::kSubtree), bench_world::kSubtree) == 0) {
        tree->subtree.push_back(index);
    } else {
        tree->others.push_back(index);
    }
}

// Adds every directory before those below it, an order make_host_directories depends on.
DirectoryTree make_tree() {
    Rng rng(kTreeSeed);
    DirectoryTree tree;
    int third_level_count = 0;
    for (int top = 1; top <= kTopDirectories; ++top) {
        const std::string top_path = "C:\\" + numbered("D", top, 4) + "\\";
        add_directory(&tree, top_path);
        for (int second = 1; second <= kSecondLevel; ++second) {
            const std::string second_path = top_path + numbered("SUB", second, 2) + "\\";
            add_directory(&tree, second_path);
            // One draw picks the first name and the next in the list follows, wrapping at the end:
            // 9 gives MAIL, then DOCS. The two are thus different, as long as kThirdLevel is no
            // more than the number of names.
            const int first_name = rng.below(kThirdLevelNameCount);
            for (int third = 0; third < kThirdLevel; ++third) {
                const char* name = kThirdLevelNames[(first_name + third) % kThirdLevelNameCount];
                const std::string third_path = second_path + name + "\\";
                add_directory(&tree, third_path);
                // The count runs on through the whole tree: third-level directories 0, 1, 5, 6,
                // 10, 11 and so on get a year below them, which makes 400 out of 1,000.
                if (third_level_count++ % kFourthLevelEvery < kFourthLevelOf)
                    add_directory(
                        &tree,
                        third_path + numbered("Y", rng.between(kFirstYear, kLastYear), 4) + "\\");
            }
        }
    }
    return tree;
}

// C:\D0001\SUB02\ becomes FOLDER/D0001/SUB02.
bool make_host_directories(const DirectoryTree& tree, const std::string& drive_folder) {
    // A folder that is there already is accepted, so the program can run again over the same
    // drive. The folder's own parent must exist, as mkdir makes one level at a time.
    if (mkdir(drive_folder.c_str(), 0777) != 0 && errno != EEXIST) return false;
    for (const std::string& path : tree.paths) {
        const std::string host = drive_folder + "/" + bench_world::below_root(path);
        if (mkdir(host.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// --- Where each record goes ---------------------------------------------------------------

enum Group : std::uint8_t { kElsewhere, kInOneDirectory, kInSubtree };

// The fixed groups are scattered through the index, as files archived over the years are.
std::vector<std::uint8_t> make_placement(long long records) {
    // One byte a record, kept for the whole run: a record's group comes from a shuffle of all of
    // them and cannot be drawn again from its number alone.
    std::vector<std::uint8_t> groups(static_cast<std::size_t>(records), kElsewhere);
    // Exact counts are laid down first and then shuffled, so each fixed group has its promised
    // size at any RECORDS. The two fills need at least 3,500 elements; run() asks for 7,000.
    std::fill_n(groups.begin(), bench_world::kOneDirectoryRecords, kInOneDirectory);
    std::fill_n(groups.begin() + bench_world::kOneDirectoryRecords, bench_world::kSubtreeRecords,
                kInSubtree);
    Rng rng(kPlacementSeed);
    // A Fisher-Yates shuffle from the end: element i changes places with one of 0 to i, itself
    // included. The start at size - 1 needs a list that is not empty.
    for (std::size_t i = groups.size() - 1; i > 0; --i)
        std::swap(groups[i], groups[rng.next() % (i + 1)]);
    return groups;
}

// --- One record ---------------------------------------------------------------------------

// SMITH and SMYTHE share a sound key, README.TXT is RDM.TXT without vowels, TABLE and CABIN
// hold A before B, XBASIC holds X, B, C in order: every pattern job finds something.
const char* const kBases[] = {
    "REPORT",   "LETTER",   "MEMO",     "BUDGET",   "INVOICE", "SALES",   "README",  "NOTES",
    "SMITH",    "SMYTHE",   "JONES",    "CUSTOMER", "ORDERS",  "STOCK",   "CONFIG",  "PHOTO",
    "CHAPTER",  "DRAFT",    "MINUTES",  "AGENDA",   "TABLE",   "CABIN",   "PAYROLL", "LEDGER",
    "ACCOUNTS", "CONTRACT", "PROPOSAL", "SCHEDULE", "BACKUP",  "INSTALL", "SETUP",   "GAME",
    "SCORES",   "MAILING",  "LABELS",   "XBASIC",   "QUOTE",   "PRICES",  "THESIS",  "RECIPE"};
constexpr int kBaseCount = sizeof kBases / sizeof kBases[0];

// The weights add up to 100, to match a draw of 0 to 99 in draw_name. If one is raised, another
// must come down by as much, or the last entries lose their share.
struct Extension {
    const char* text;
    int weight;  // in hundredths
};
constexpr Extension kExtensions[] = {{"TXT", 25}, {"DOC", 20}, {"DAT", 6}, {"WK1", 4}, {"DBF", 4},
                                     {"XLS", 4},  {"EXE", 4},  {"COM", 2}, {"BAT", 3}, {"SYS", 2},
                                     {"INI", 3},  {"BAK", 4},  {"LOG", 4}, {"CSV", 3}, {"JPG", 3},
                                     {"PCX", 2},  {"ZIP", 2},  {"", 5}};

// A phrase may hold blanks, as accent_record looks for the last blank of the description, which
// stands before the number.
const char* const kPhrases[] = {
    "Draft for the board", "Letter to the bank", "Quarterly figures", "Customer list",
    "Old copy, keep",      "Minutes of meeting", "Price list",        "Notes from a call",
    "Second draft",        "Ledger backup",      "Stock count",       "Installer files",
    "Chapter text",        "Mailing labels",     "Game scores",       "Payroll run"};
constexpr int kPhraseCount = sizeof kPhrases / sizeof kPhrases[0];

// The accented world's names (at most eight letters, upper case as DOS keeps them) and
// descriptions; every letter is in code page 850.
const char* const kAccentedBases[] = {"RÉSUMÉ", "CAFÉ",   "ÄRGER",  "ÜBER",  "MÖBEL",
                                      "GRÜSSE", "FRANÇAIS", "SEÑOR", "NIÑO", "ÅRSBOK"};
constexpr int kAccentedBaseCount = sizeof kAccentedBases / sizeof kAccentedBases[0];
const char* const kAccentedPhrases[] = {
    "Entwürfe für den Vorstand", "Lettre à la banque", "Chiffres trimestriels, réévalués",
    "Liste des clients fidèles", "Notes de réunion",   "Größe und Maße",
    "Año fiscal, cuentas",       "Café crème à emporter"};
constexpr int kAccentedPhraseCount = sizeof kAccentedPhrases / sizeof kAccentedPhrases[0];
// Counted by record number, not drawn, so the accents use up no random numbers.
constexpr int kAccentedNameEvery = 3;
constexpr char kAccentedCodePage[] = "850";

constexpr int kDeletedPercent = 5;
constexpr int kExpiredPercent = 3;
constexpr int kExpiringPercent = 10;
constexpr int kMaxBaseLength = 8;
constexpr int kMaxSuffixDigits = 3;
constexpr int kSizeMagnitudes = 8;

struct Date {
    int year, month, day;
};
struct Time {
    int hour, minute, second;
};
// Kept as a kind and not as a date, because the description states expiry relative to the day, and
// the program need not read the clock.
enum class Expiry { kNone, kPast, kFuture };

struct Record {
    std::string name;
    // Points into the tree's paths, so the tree must outlive the record and must not grow
    // meanwhile. write_world holds it const for the whole run.
    const std::string* directory;
    bool deleted;
    Expiry expiry;
    Date date;
    Time time;
    Date archive_date;
    Time archive_time;
    std::uint32_t size;
    std::uint32_t compressed;
    std::string description;
};

// Makes a name that fits DOS's eight and three: a base, in about half the cases with digits where
// there is room, and an extension by weight.
std::string draw_name(Rng& rng) {
    std::string base = kBases[rng.below(kBaseCount)];
    const int room = kMaxBaseLength - static_cast<int>(base.size());
    // An eight-letter base such as CUSTOMER has no room, and then the chance is not drawn at all,
    // so later draws in that record come one step sooner. Swapping the two tests would change the
    // world.
    if (room > 0 && rng.percent(50)) {
        // One to three digits, and no more than fit: PAYROLL leaves room for one, MEMO for four
        // but gets at most three.
        const int digits = 1 + rng.below(room < kMaxSuffixDigits ? room : kMaxSuffixDigits);
        int limit = 1;
        for (int i = 0; i < digits; ++i) limit *= 10;
        // The width is the drawn number of digits, so with two digits a 7 becomes REPORT07 and not
        // REPORT7.
        base += numbered("", rng.below(limit), digits);
    }
    int pick = rng.below(100);
    for (const Extension& extension : kExtensions) {
        // Walks down the weights: a pick of 47 loses 25 for TXT and 20 for DOC, and the 2 that is
        // left is below DAT's 6. The empty extension leaves out the dot too.
        if (pick < extension.weight) return extension.text[0] ? base + "." + extension.text : base;
        pick -= extension.weight;
    }
    return base;
}

Date draw_date(Rng& rng, int first_year) {
    // February has 28 days in every year, so each draw is a real date with no test for leap years.
    static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    Date date;
    date.year = rng.between(first_year, kLastYear);
    date.month = rng.between(1, 12);
    date.day = rng.between(1, kMonthDays[date.month - 1]);
    return date;
}

// Files are archived after they were written.
Date later_of(const Date& first, const Date& second) {
    const auto key = [](const Date& date) {
        // The date as one number, 1994-03-07 as 19940307, so that a plain comparison puts days in
        // order.
        return (date.year * 100 + date.month) * 100 + date.day;
    };
    return key(second) < key(first) ? first : second;
}

Time draw_time(Rng& rng) {
    // Seconds are even, 0 to 58, because DOS packs them in units of two and an odd one would not
    // survive in the zip. The braces fix the order of the three draws as hour, minute, second.
    return Time{rng.below(24), rng.below(60), 2 * rng.below(30)};
}

// Sizes spread over eight orders of magnitude, from empty files to tens of megabytes.
std::uint32_t draw_size(Rng& rng) {
    std::uint32_t limit = 10;
    // Draws the magnitude first and then a size below it: 0 gives 0 to 9, 2 gives 0 to 999, 7
    // gives up to 99,999,999. A single draw over the whole range would hardly ever give a small
    // file. The largest limit, 10^8, fits 32 bits.
    for (int magnitude = rng.below(kSizeMagnitudes); magnitude > 0; --magnitude) limit *= 10;
    return static_cast<std::uint32_t>(rng.next() % limit);
}

// One pick decides both chances, so a record cannot be past and future at once: 0 to 2 is past, 3
// to 12 future, the rest none.
Expiry draw_expiry(Rng& rng) {
    const int pick = rng.below(100);
    if (pick < kExpiredPercent) return Expiry::kPast;
    if (pick < kExpiredPercent + kExpiringPercent) return Expiry::kFuture;
    return Expiry::kNone;
}

// Gives a reference into the tree, not a copy, because make_record keeps its address.
const std::string& draw_directory(Rng& rng, const DirectoryTree& tree, std::uint8_t group) {
    if (group == kInOneDirectory) return tree.paths[tree.one_directory];
    const std::vector<int>& pool = group == kInSubtree ? tree.subtree : tree.others;
    return tree.paths[pool[rng.next() % pool.size()]];
}

Record make_record(long long number, const DirectoryTree& tree, std::uint8_t group) {
    // The multiplier is odd, so different numbers give different seeds, and a record can be made
    // alone and in any order. The draws below follow one another in a single stream: one added or
    // moved changes every later field of the record.
    Rng rng(kRecordSeed ^ (static_cast<std::uint64_t>(number) * 0xD1B54A32D192ED03ULL));
    Record record;
    record.name = draw_name(rng);
    record.directory = &draw_directory(rng, tree, group);
    record.deleted = rng.percent(kDeletedPercent);
    record.expiry = draw_expiry(rng);
    record.date = draw_date(rng, kFirstYear);
    record.time = draw_time(rng);
    // The second date starts from the file's own year but may fall earlier in it. later_of then
    // takes the file's date, so the archive date is never before it.
    record.archive_date = later_of(record.date, draw_date(rng, record.date.year));
    record.archive_time = draw_time(rng);
    record.size = draw_size(rng);
    // 30 to 100 percent of the size, rounded down, so it is never larger than the size. The
    // product is made in 64 bits: 99,999,999 times 100 would overflow 32.
    record.compressed =
        static_cast<std::uint32_t>(std::uint64_t{record.size} * rng.between(30, 100) / 100);
    record.description =
        std::string(kPhrases[rng.below(kPhraseCount)]) + " " + numbered("", rng.below(100), 2);
    return record;
}

// The same record with accents: its base swapped for an accented one in every third record, its
// description for an accented phrase. The plain world's draws are left as they are.
void accent_record(long long number, Record* record) {
    const std::size_t dot = record->name.find('.');
    // Records 0, 3, 6 and so on take the bases in turn: record 33 gets number 11 % 10 = 1, CAFÉ.
    // The old base goes with its digits, and the extension stays with its dot: REPORT07.TXT
    // becomes CAFÉ.TXT.
    if (number % kAccentedNameEvery == 0) {
        const std::string extension = dot == std::string::npos ? "" : record->name.substr(dot);
        record->name = kAccentedBases[number / kAccentedNameEvery % kAccentedBaseCount] + extension;
    }
    // make_record ends each description with a blank and two digits, so a blank is found. The
    // number is kept with the blank before it: "Stock count 07" gives an accented phrase and "
    // 07".
    const std::size_t last_blank = record->description.rfind(' ');
    record->description = kAccentedPhrases[number % kAccentedPhraseCount] +
                          record->description.substr(last_blank);
}

// --- The description ----------------------------------------------------------------------

std::string date_text(const Date& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

std::string time_text(const Time& time) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.minute, time.second);
    return text;
}

// One record of the description. Status and expiry are written only where they apply; the other
// keys are in every block.
std::string description_block(const Record& record) {
    std::string block = "[record]\nname = " + record.name + "\n";
    if (record.deleted) block += "status = deleted\n";
    block += "date = " + date_text(record.date) + "\ntime = " + time_text(record.time) + "\n";
    block += "size = " + std::to_string(record.size) + "\n";
    block += "compressed = " + std::to_string(record.compressed) + "\n";
    block += "archive-date = " + date_text(record.archive_date) + "\n";
    block += "archive-time = " + time_text(record.archive_time) + "\n";
    // Left relative to today, so the text is the same on whatever day it is written.
    if (record.expiry == Expiry::kPast) block += "expiry = today-30\n";
    if (record.expiry == Expiry::kFuture) block += "expiry = today+30\n";
    block += "directory = " + *record.directory + "\n";
    block += "description = " + record.description + "\n";
    return block;
}

// --- The zip and the tar: empty stored entries with the records' paths and dates ---------

// "D0001/SUB02/REPORT07.TXT" for C:\D0001\SUB02\REPORT07.TXT.
std::string entry_path(const Record& record) {
    return bench_world::below_root(*record.directory) + record.name;
}

// Lowest byte first, as zip fields are stored, whatever the host's own order: 0x04034b50 in four
// bytes comes out as 50 4B 03 04. Bits above the given width are dropped, so callers must keep
// values in range.
void append_le(std::string* out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

constexpr std::uint32_t kZipLocalSignature = 0x04034b50;
constexpr std::uint32_t kZipCentralSignature = 0x02014b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZipEndSignature = 0x06054b50;
constexpr int kZipVersionNeeded = 10;
constexpr int kZip64Version = 45;
// The high byte of this field names the system that made the entry, and 0 there is MS-DOS. Readers
// therefore take the external attributes as DOS ones.
constexpr int kZipMadeByDos = 20;
constexpr std::uint32_t kDosArchiveAttribute = 0x20;
// The highest value of a field is kept by the format as a sign to look in the zip64 records.
constexpr std::uint64_t kZip16Limit = 0xFFFF;
constexpr std::uint64_t kZip32Limit = 0xFFFFFFFF;

// The fields a local header and a central entry share: version, flags, method (stored),
// DOS time and date, CRC and both sizes, all zero but the stamp.
void append_zip_entry_middle(std::string* out, const Record& record, std::size_t name_size) {
    append_le(out, kZipVersionNeeded, 2);
    append_le(out, 0, 2);
    append_le(out, 0, 2);
    append_le(out, make_packed_time(record.time.hour, record.time.minute, record.time.second), 2);
    append_le(out, make_packed_date(record.date.year, record.date.month, record.date.day), 2);
    append_le(out, 0, 12);
    // The name's length in bytes, which must match the path appended after the header, or a reader
    // loses its place. The zero after it is the length of an extra field, which no entry has.
    append_le(out, name_size, 2);
    append_le(out, 0, 2);
}

// The header and the path are the whole entry, as an empty file has no data to follow: 30 bytes
// and 24 for D0001/SUB02/REPORT07.TXT make 54.
std::string zip_local_header(const Record& record) {
    const std::string path = entry_path(record);
    std::string out;
    append_le(&out, kZipLocalSignature, 4);
    append_zip_entry_middle(&out, record, path.size());
    return out + path;
}

// The offset must be where this record's local header starts, and the path, time and date must be
// those written there, so the record has to be drawn and accented just as in the first pass.
std::string zip_central_entry(const Record& record, std::uint64_t local_offset) {
    const std::string path = entry_path(record);
    std::string out;
    append_le(&out, kZipCentralSignature, 4);
    append_le(&out, kZipMadeByDos, 2);
    append_zip_entry_middle(&out, record, path.size());
    append_le(&out, 0, 6);  // comment length, disk, internal attributes
    append_le(&out, kDosArchiveAttribute, 4);
    append_le(&out, local_offset, 4);
    return out + path;
}

// More than 65,535 entries need the zip64 end records; the offsets stay below 4 GiB (checked).
std::string zip_end(std::uint64_t entries, std::uint64_t directory_start,
                    std::uint64_t directory_end) {
    const std::uint64_t directory_size = directory_end - directory_start;
    std::string out;
    // 65,535 itself counts as too many, since that value in the short field is the sign for zip64.
    if (entries >= kZip16Limit) {
        append_le(&out, kZip64EndSignature, 4);
        // It leaves out the signature and this field: two versions of 2 bytes and five fields of 8
        // make 44.
        append_le(&out, 44, 8);  // the size of the rest of this record
        append_le(&out, kZip64Version, 2);
        append_le(&out, kZip64Version, 2);
        append_le(&out, 0, 8);  // this disk, the directory's disk
        append_le(&out, entries, 8);
        append_le(&out, entries, 8);
        append_le(&out, directory_size, 8);
        append_le(&out, directory_start, 8);
        append_le(&out, kZip64LocatorSignature, 4);
        append_le(&out, 0, 4);
        // The locator says where the zip64 end record starts, and that is right behind the central
        // directory. Nothing may be written between the two.
        append_le(&out, directory_end, 8);
        append_le(&out, 1, 4);
    }
    // Held at 65,535 where the count does not fit, which sends readers to the zip64 record for the
    // true one.
    const std::uint64_t shown_entries = entries < kZip16Limit ? entries : kZip16Limit;
    append_le(&out, kZipEndSignature, 4);
    append_le(&out, 0, 4);
    append_le(&out, shown_entries, 2);
    append_le(&out, shown_entries, 2);
    append_le(&out, directory_size, 4);
    append_le(&out, directory_start, 4);
    append_le(&out, 0, 2);
    return out;
}

constexpr std::size_t kTarBlock = 512;
constexpr std::size_t kTarRecord = 20 * kTarBlock;
constexpr std::size_t kTarNameSize = 100;
// The ustar header's fields that are filled in, by their offsets in the block.
enum TarField : std::size_t {
    kTarMode = 100,
    kTarOwner = 108,
    kTarGroup = 116,
    kTarSize = 124,
    kTarTime = 136,
    kTarChecksum = 148,
    kTarType = 156,
    kTarMagic = 257,
    kTarVersion = 263,
    kTarOwnerName = 265,
    kTarGroupName = 297,
};
constexpr std::size_t kTarNumberSize = 8;
constexpr std::size_t kTarLongNumberSize = 12;
constexpr long long kSecondsPerDay = 86400;

// Days from 1970-01-01 to a Gregorian date, for the tar's modification times.
long long days_from_civil(int year, int month, int day) {
    // Counts years from March, so that the leap day falls at the end of a year. January and
    // February belong to the year before.
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long year_of_era = year - era * 400;
    // Months from March run 31, 30, 31, 30, 31 days, 153 in five, and the division spreads them
    // without a table: January, ten months after March, gives 1532 / 5 = 306.
    const long long day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // 400 years are 146,097 days, and 719,468 lie between 0000-03-01 and 1970-01-01. For
    // 1985-01-01 that is 4 * 146097 + 140559 - 719468 = 5479.
    return era * 146097 + day_of_era - 719468;
}

void put_octal(char* field, std::size_t size, unsigned long long value) {
    // Fills all but the last byte with digits, zeros first, and snprintf ends them with a zero
    // byte: 0644 in eight bytes is "0000644".
    std::snprintf(field, size, "%0*llo", static_cast<int>(size - 1), value);
}

std::string tar_header(const Record& record) {
    // All zeros from the start, so the name and the owners end in a zero byte and the fields not
    // set here are empty.
    char header[kTarBlock] = {};
    const std::string path = entry_path(record);
    // Paths here are four directories deep at most and under 40 bytes, well inside the field.
    std::memcpy(header, path.data(), path.size() < kTarNameSize ? path.size() : kTarNameSize);
    put_octal(header + kTarMode, kTarNumberSize, 0644);
    put_octal(header + kTarOwner, kTarNumberSize, 0);
    put_octal(header + kTarGroup, kTarNumberSize, 0);
    put_octal(header + kTarSize, kTarLongNumberSize, 0);
    const long long seconds =
        days_from_civil(record.date.year, record.date.month, record.date.day) * kSecondsPerDay +
        record.time.hour * 3600 + record.time.minute * 60 + record.time.second;
    put_octal(header + kTarTime, kTarLongNumberSize, static_cast<unsigned long long>(seconds));
    header[kTarType] = '0';
    // Six bytes take in the zero that ends "ustar"; the version after it is two characters with no
    // end mark.
    std::memcpy(header + kTarMagic, "ustar", 6);
    std::memcpy(header + kTarVersion, "00", 2);
    std::memcpy(header + kTarOwnerName, "dos", 3);
    std::memcpy(header + kTarGroupName, "dos", 3);
    // The checksum is defined with its own field read as blanks, so they go in before the sum, and
    // every other field must be filled by then. A later change to the header would make readers
    // reject it.
    std::memset(header + kTarChecksum, ' ', kTarNumberSize);
    unsigned sum = 0;
    // Summed as unsigned bytes: with a signed char, accented letters in the path would count as
    // negative.
    for (unsigned char c : header) sum += c;
    // Six digits and a zero byte, with the last blank left standing, the usual form of this field.
    // The largest possible sum, 512 * 255, still fits six octal digits.
    std::snprintf(header + kTarChecksum, kTarNumberSize, "%06o", sum);
    return std::string(header, sizeof header);
}

// Two zero blocks end the archive; tar's own output is padded to whole records.
std::string tar_end(std::uint64_t written) {
    std::uint64_t total = written + 2 * kTarBlock;
    // The outer remainder keeps an exact multiple from gaining a whole record more. For 7,000
    // entries, 3,584,000 bytes and the two blocks are 1,024 past a multiple of 10,240, so 9,216
    // are added and the function returns 10,240 zeros.
    total += (kTarRecord - total % kTarRecord) % kTarRecord;
    return std::string(total - written, '\0');
}

// --- Output -------------------------------------------------------------------------------

class Output {
  public:
    explicit Output(const std::string& path)
        : path_(path), file_(path == "-" ? stdout : std::fopen(path.c_str(), "wb")) {
        // Must come before the first write, as a stream's buffer can be set only while it is
        // unused.
        if (file_) std::setvbuf(file_, nullptr, _IOFBF, kStreamBuffer);
    }
    bool opened() const { return file_ != nullptr; }
    // Needs an opened file. A failed write is not reported here: the stream remembers it, and
    // close() tells.
    void write(const std::string& bytes) {
        std::fwrite(bytes.data(), 1, bytes.size(), file_);
        // Counts bytes handed over, which the zip's offsets and the tar's padding are worked out
        // from, with no need to ask the file for its position.
        written_ += bytes.size();
    }
    std::uint64_t written() const { return written_; }
    bool close() {
        // Read before the file is closed, since the stream may not be touched afterwards. Bytes
        // still in the buffer are written only by the flush or close below, so a full disk may
        // show up only there, and both results count.
        const bool good = !std::ferror(file_);
        return (file_ == stdout ? std::fflush(file_) : std::fclose(file_)) == 0 && good;
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::FILE* file_;
    std::uint64_t written_ = 0;
};

// Returns false so that a caller can report and give up in one statement.
bool fail(const std::string& message) {
    std::fprintf(stderr, "bench_world: %s\n", message.c_str());
    return false;
}

bool write_world(long long records, bool accented, const std::string& drive_folder,
                 Output& description, Output& zip, Output& tar) {
    // Made once and shared by both passes, whose records point into it.
    const DirectoryTree tree = make_tree();
    if (!make_host_directories(tree, drive_folder))
        return fail("cannot make the directories under " + drive_folder);
    const std::vector<std::uint8_t> groups = make_placement(records);
    description.write("# The benchmark's world: " + std::to_string(records) +
                      " records, drawn by bench_world.\n");
    if (accented) description.write(std::string("codepage = ") + kAccentedCodePage + "\n");
    for (long long number = 0; number < records; ++number) {
        Record record = make_record(number, tree, groups[number]);
        // Must be done in both passes alike: an accented letter takes two bytes in UTF-8, so a
        // changed name also changes the length of its entry.
        if (accented) accent_record(number, &record);
        description.write(description_block(record));
        zip.write(zip_local_header(record));
        tar.write(tar_header(record));
    }
    // The last local header ends here and the central directory begins. Nothing else may go to the
    // zip in between.
    const std::uint64_t directory_start = zip.written();
    std::uint64_t local_offset = 0;
    for (long long number = 0; number < records; ++number) {
        Record record = make_record(number, tree, groups[number]);
        if (accented) accent_record(number, &record);
        zip.write(zip_central_entry(record, local_offset));
        // Builds the local header again just for its length, so the offset follows whatever
        // zip_local_header writes and no table of offsets is held.
        local_offset += zip_local_header(record).size();
    }
    // Tested once the central directory is out and before the end records: each offset stored is
    // below this total, so if it fits 32 bits they all do.
    if (zip.written() > kZip32Limit) return fail("the zip would need zip64 offsets");
    // written() is read before the end records are added, so it is the directory's end.
    zip.write(zip_end(static_cast<std::uint64_t>(records), directory_start, zip.written()));
    tar.write(tar_end(tar.written()));
    for (Output* output : {&description, &zip, &tar})
        if (!output->close()) return fail("cannot write " + output->path());
    return true;
}

int run(int argc, char** argv) {
    const bool accented = argc > 1 && std::strcmp(argv[1], "--accented") == 0;
    // Drops the option, so that RECORDS is argv[1] from here on with or without it.
    if (accented) {
        --argc;
        ++argv;
    }
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: bench_world [--accented] RECORDS DRIVE_C_FOLDER ZIP_FILE TAR_FILE\n");
        return kUsageStatus;
    }
    char* end = nullptr;
    const long long records = std::strtoll(argv[1], &end, 10);
    // Text after the number is refused, and an empty argument reads as 0, which is too small. The
    // least number also leaves records for the other directories and keeps make_placement's fills
    // in bounds.
    if (*end != '\0' || records < bench_world::kMinRecords) {
        std::fprintf(stderr, "bench_world: RECORDS must be a number of at least %lld\n",
                     bench_world::kMinRecords);
        return kUsageStatus;
    }
    // Opened only after the arguments are checked, because opening the zip and the tar empties
    // files that are there already.
    Output description("-");
    Output zip(argv[3]);
    Output tar(argv[4]);
    if (!zip.opened() || !tar.opened()) {
        fail(std::string("cannot create ") + (zip.opened() ? argv[4] : argv[3]));
        return kFailureStatus;
    }
    return write_world(records, accented, argv[2], description, zip, tar) ? 0 : kFailureStatus;
}

}  // namespace

int main(int argc, char** argv) {
    return run(argc, argv);
}
