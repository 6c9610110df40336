/*
 * Turns the text description of an index set into the fields and the file index bytes that it asks
 * for, and builds the bytes of an options file. The text is split into lines for one reader
 * object, which looks up a key in the table of the current block; the table's entry converts the
 * value and stores it in a field. Keys before the first block describe the set, a [record] block
 * gathers one record, and a [raw] block appends its bytes to the file index at once. A record is
 * checked and turned into bytes when its block ends, because its keys may come in any order. The
 * first error stops the reading and carries the line and key it is about.
 */
#include "program/make_index_set/index_set_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "index_set/index_set.h"
#include "index_set/record.h"
#include "code_page/code_page.h"
#include "dos/dos_limits.h"

using index_set::make_packed_date;
using index_set::make_packed_stamp;
using index_set::make_packed_time;
using index_set::put_u16;
using index_set::put_u32;
using dos::dos_upper;

namespace program::make_index_set {
namespace {

namespace layout = index_set::record_layout;

// The archiver's own mark for a file that is not deleted is unknown; any byte but 'D' will do.
constexpr unsigned char kActiveStatus = 'A';
constexpr std::size_t kLongestName = layout::kNameSize - 1;  // room for the NUL
// Directory and description with their NULs, in a record of the greatest length.
constexpr std::size_t kTextsCapacity = layout::kRecordSize - layout::kDirectory;  // 504
constexpr int kFirstYear = index_set::kFirstPackedYear;
constexpr int kLastYear = index_set::kLastPackedYear;
// Bounds the arithmetic of today+N and today-N. The years 1980-2107 span fewer than 47,000 days,
// so a greater offset could not give a date that packs anyway.
constexpr long kLongestDayOffset = 100000;
// options_file_bytes builds the whole file in memory, so its size is held to 1,048,576 bytes.
constexpr std::size_t kLargestOptionsFile = 1 << 20;
// parse_integer tests this after each digit: a value of at most 2^40 times 16 plus 15 stays far
// inside 64 bits, so the multiplication cannot overflow. The ranges that callers pass must lie
// below it.
constexpr long long kIntegerCeiling = 1LL << 40;
// The array ends in a NUL that is not part of the signature, so its users take one from the size.
// The 0x1A before it is the DOS end-of-text character.
constexpr char kSignature[] = "VEXMARLO options/status file, written by make_index_set\r\n\x1a";

constexpr char kDefaultDirectory[] = "C:\\";

// The block being read, which decides the table a key is looked up in. Reading begins in kSet and
// cannot come back to it, since no header names it.
enum class Section { kSet, kRecord, kRaw };
// kBody keeps the length word and some of the body; kLengthWord keeps one byte of the length word
// itself.
enum class Cut { kNone, kBody, kLengthWord };

// Where the file index ends inside a record, if it does.
struct CutPoint {
    Cut kind = Cut::kNone;
    std::size_t at = 0;  // into the body, for Cut::kBody
};

// The defaults make a plausible file, archived a while after it was last written.
struct RecordText {
    // start_block gives a numbered name, which a name key replaces.
    std::string name;
    unsigned char status = kActiveStatus;
    std::uint16_t file_date = make_packed_date(1994, 3, 15);
    std::uint16_t file_time = make_packed_time(10, 30, 0);
    std::uint32_t file_size = 0;
    std::optional<std::uint32_t> compressed_size;  // the file size when not given
    std::uint16_t archive_date = make_packed_date(1995, 1, 2);
    std::uint16_t archive_time = make_packed_time(9, 0, 0);
    std::uint16_t expiry_date = 0;
    std::string directory = kDefaultDirectory;
    std::string directory_as_written = kDefaultDirectory;  // in the description's UTF-8
    std::string description;
    // Fills the bytes of the fixed part that no field is written to. Padding after the texts is
    // zero whatever the filler.
    unsigned char filler = 0;
    // When given, it is written as it stands and the body is cut or padded to it; when absent, the
    // texts decide.
    std::optional<std::uint16_t> length;
    CutPoint cut;
    // Lifts the checks of check_record on the name's NUL, the form of the directory and the room
    // for the texts. The check of the cut stays.
    bool damaged = false;
};

std::string trim(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The digit's value, or -1 for a character that is no digit in `base`: 'a' gives 10, which passes
// for base 16 and is refused for base 10.
int digit_value(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value < base ? value : -1;
}

// Asks for a character after the prefix, so a bare "0x" is taken as decimal and then fails on its
// 'x'.
bool has_hex_prefix(const std::string& text) {
    return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// Decimal with an optional minus, or hexadecimal after 0x.
bool parse_integer(const std::string& text, long long min, long long max, long long* out) {
    // The minus comes before any prefix, so "-0x10" gives -16. `out` is written only on success,
    // once the sign is applied and the range is tested.
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && text[at] == '-') {
        negative = true;
        ++at;
    }
    int base = 10;
    if (has_hex_prefix(text.substr(at))) {
        base = 16;
        at += 2;
    }
    // Refuses an empty text and a lone minus, which would otherwise pass as 0.
    if (at == text.size()) return false;
    long long value = 0;
    for (; at < text.size(); ++at) {
        int digit = digit_value(text[at], base);
        if (digit < 0) return false;
        value = value * base + digit;
        if (value > kIntegerCeiling) return false;
    }
    if (negative) value = -value;
    if (value < min || value > max) return false;
    *out = value;
    return true;
}

// Days from 1970-01-01 in the Gregorian calendar, negative before it. Years are counted from
// March, so that the leap day is the last of its year and the month lengths follow one formula.
// For 1970-01-01 the year becomes 1969, era 4, year 369 of the era and day 306 of the year: 4 *
// 146097 + 135080 - 719468 = 0.
long days_from_civil(int year, int month, int day) {
    year -= month <= 2;
    // Division rounds toward zero, so a negative year is moved down first to make the era round
    // down; year_of_era then stays within 0-399.
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long year_of_era = year - era * 400;
    const long day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

// The inverse of days_from_civil. Day 0 becomes 719468: era 4, day 135080 of the era, year 369,
// day 306 of a year that begins in March. That is shifted month 10, day 1, hence January, and the
// year goes up by one to 1970.
CalendarDate civil_from_days(long days) {
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long day_of_era = days - era * 146097;
    // Takes out the leap days before dividing by 365: one for each 1460 days, less one for each
    // 36524, and one more on the era's last day, which would otherwise count as year 400.
    const long year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const long shifted_month = (5 * day_of_year + 2) / 153;
    CalendarDate date;
    date.day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    date.month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    date.year = static_cast<int>(year_of_era + era * 400 + (date.month <= 2));
    return date;
}

// The length is tested before either character is read, so `at` may lie beyond the end of the
// text.
bool two_digits_at(const std::string& text, std::size_t at, int* out) {
    if (at + 2 > text.size()) return false;
    int high = digit_value(text[at], 10), low = digit_value(text[at + 1], 10);
    if (high < 0 || low < 0) return false;
    *out = high * 10 + low;
    return true;
}

// Tests the year alone; callers see to the month and the day. The message spells the range out, so
// it must change together with the constants.
bool pack_date(int year, int month, int day, std::uint16_t* out, std::string* why) {
    if (year < kFirstYear || year > kLastYear) {
        *why = "the year must lie in 1980-2107 (a raw word such as 0x0000 gives any other)";
        return false;
    }
    *out = make_packed_date(year, month, day);
    return true;
}

// YYYY-MM-DD, today, today+N, today-N, a raw word 0xNNNN, or (when allowed) none.
bool parse_date(const std::string& text, const CalendarDate& today, bool none_allowed,
                std::uint16_t* out, std::string* why) {
    long long raw = 0;
    if (none_allowed && text == "none") {
        *out = 0;
        return true;
    }
    if (has_hex_prefix(text)) {
        if (!parse_integer(text, 0, 0xFFFF, &raw)) {
            *why = "a raw date word runs from 0x0000 to 0xFFFF";
            return false;
        }
        *out = static_cast<std::uint16_t>(raw);
        return true;
    }
    // The offset is applied to a count of days, so it crosses months and years by itself: with
    // today 1995-01-02, today-3 gives 1994-12-30. The result can still leave the packed years,
    // which pack_date reports.
    if (text.compare(0, 5, "today") == 0) {
        long long offset = 0;
        std::string rest = text.substr(5);
        // parse_integer takes a minus of its own, so a second sign has to be refused here:
        // "today+-5" is an error, not today-5.
        bool signed_count = !rest.empty() && (rest[0] == '+' || rest[0] == '-') &&
                            rest.size() > 1 && rest[1] != '-';
        if (!rest.empty() &&
            !(signed_count && parse_integer(rest.substr(1), 0, kLongestDayOffset, &offset))) {
            *why = "expected today, today+N or today-N with N a count of days";
            return false;
        }
        if (!rest.empty() && rest[0] == '-') offset = -offset;
        CalendarDate date =
            civil_from_days(days_from_civil(today.year, today.month, today.day) + offset);
        return pack_date(date.year, date.month, date.day, out, why);
    }
    int century = 0, year = 0, month = 0, day = 0;
    // The length comes first because the tests after it index into the text. The year is read as
    // two pairs, 19 and 94 for 1994, and joined below.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
        !two_digits_at(text, 0, &century) || !two_digits_at(text, 2, &year) ||
        !two_digits_at(text, 5, &month) || !two_digits_at(text, 8, &day)) {
        *why = "expected a date as YYYY-MM-DD, today, today+N, today-N or a raw word 0xNNNN";
        return false;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31) {
        *why = "the month must be 1-12 and the day 1-31";
        return false;
    }
    return pack_date(century * 100 + year, month, day, out, why);
}

// HH:MM, HH:MM:SS or a raw word 0xNNNN. Odd seconds lose one: the word holds them halved.
bool parse_time(const std::string& text, std::uint16_t* out, std::string* why) {
    long long raw = 0;
    if (has_hex_prefix(text)) {
        if (!parse_integer(text, 0, 0xFFFF, &raw)) {
            *why = "a raw time word runs from 0x0000 to 0xFFFF";
            return false;
        }
        *out = static_cast<std::uint16_t>(raw);
        return true;
    }
    int hour = 0, minute = 0, second = 0;
    // A length of 5 or 8 is settled before text[2] and text[5] are read. Without seconds, `second`
    // keeps its 0.
    bool shape = (text.size() == 5 || (text.size() == 8 && text[5] == ':')) && text[2] == ':' &&
                 two_digits_at(text, 0, &hour) && two_digits_at(text, 3, &minute) &&
                 (text.size() == 5 || two_digits_at(text, 6, &second));
    if (!shape) {
        *why = "expected a time as HH:MM, HH:MM:SS or a raw word 0xNNNN";
        return false;
    }
    if (hour > 23 || minute > 59 || second > 59) {
        *why = "the hour must be 0-23, the minutes and seconds 0-59";
        return false;
    }
    *out = make_packed_time(hour, minute, second);
    return true;
}

// `high` holds the first digit of a pair until the second arrives, or -1 between pairs. Blanks are
// skipped even inside a pair, so "4 1" gives the byte 0x41. An odd count of digits fails, and
// bytes already appended stay in `out`.
bool parse_hex_bytes(const std::string& text, std::string* out) {
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == '\t') continue;
        int digit = digit_value(c, 16);
        if (digit < 0) return false;
        if (high < 0) {
            high = digit;
        } else {
            out->push_back(static_cast<char>(high * 16 + digit));
            high = -1;
        }
    }
    return high < 0;
}

// The length word does not count itself, so its size is taken from the offset where the directory
// starts. Each text adds one for its NUL.
std::size_t natural_body_length(const RecordText& record) {
    return layout::kDirectory - layout::kLengthSize + record.directory.size() + 1 +
           record.description.size() + 1;
}

// A given length wins even if it disagrees with the texts. Without one the length stops at
// kMaxLength, and record_bytes cuts the longer texts of a damaged record to that.
std::size_t body_length(const RecordText& record) {
    if (record.length) return *record.length;
    std::size_t natural = natural_body_length(record);
    return natural < layout::kMaxLength ? natural : layout::kMaxLength;
}

// The record as it lies in the file: length word, fixed fields, texts; then cut or padded to
// its length, and cut off where the file is meant to end.
std::string record_bytes(const RecordText& record) {
    std::vector<unsigned char> bytes(layout::kDirectory, record.filler);
    // Zeros rather than the filler, so that a short name is followed by NULs. A 13-character name,
    // which a damaged record may have, fills the field and leaves none.
    std::memset(bytes.data() + layout::kName, 0, layout::kNameSize);
    std::memcpy(bytes.data() + layout::kName, record.name.data(),
                record.name.size() < layout::kNameSize ? record.name.size() : layout::kNameSize);
    bytes[layout::kStatus] = record.status;
    put_u32(bytes.data() + layout::kFileStamp,
            make_packed_stamp(record.file_date, record.file_time));
    put_u32(bytes.data() + layout::kFileSize, record.file_size);
    put_u32(bytes.data() + layout::kCompressedSize,
            record.compressed_size ? *record.compressed_size : record.file_size);
    put_u32(bytes.data() + layout::kArchiveStamp,
            make_packed_stamp(record.archive_date, record.archive_time));
    put_u16(bytes.data() + layout::kExpiryDate, record.expiry_date);
    bytes.insert(bytes.end(), record.directory.begin(), record.directory.end());
    bytes.push_back(0);
    bytes.insert(bytes.end(), record.description.begin(), record.description.end());
    bytes.push_back(0);

    const std::size_t length = body_length(record);
    // Done after the texts are in, because it may cut them or, with a short given length, the
    // fixed fields as well. A length of 0 still leaves the length word, which the next line
    // writes.
    bytes.resize(layout::kLengthSize + length, 0);
    put_u16(bytes.data(), static_cast<std::uint16_t>(length));
    // The length word keeps the full length while fewer bytes follow it: length 100 with a cut at
    // 40 leaves the word and 40 bytes. check_record has made sure that the cut lies inside the
    // body, so this can only shrink.
    if (record.cut.kind == Cut::kBody) bytes.resize(layout::kLengthSize + record.cut.at);
    if (record.cut.kind == Cut::kLengthWord) bytes.resize(1);
    return std::string(bytes.begin(), bytes.end());
}

// A value as the reader of its key gets it.
struct Value {
    // The members are references, so a Value must not outlive the line it was made for.
    const std::string& text;
    const CalendarDate& today;
    // The code page of the set's texts: "none" keeps the bytes as written.
    const std::string& code_page;
};

// The readers of the kinds of value: each reads the text into its field, or says why not.

bool read_number(const Value& value, long long min, long long max, long long* out,
                 std::string* why) {
    if (parse_integer(value.text, min, max, out)) return true;
    *why = "expected a number from " + std::to_string(min) + " to " + std::to_string(max);
    return false;
}

// A name, directory or description, written in UTF-8 and stored in the set's code page.
bool read_text(const Value& value, std::string* out, std::string* why) {
    if (code_page::to_dos(value.text, out)) return true;
    *why = "expected UTF-8 text of characters that code page " + value.code_page + " has";
    return false;
}

// Kept as written as well, for a message about it once the block is read.
bool read_directory(const Value& value, RecordText* out, std::string* why) {
    out->directory_as_written = value.text;
    return read_text(value, &out->directory, why);
}

// A directory as the listing compares it: a drive letter, a colon, a backslash, and names each
// ended by a backslash, in DOS's upper case. A lower-case letter and a missing last backslash
// are put right; anything else no requested directory ever is, so it is refused.
bool normalise_directory(std::string* directory, std::string* why) {
    std::string& text = *directory;
    // The length is tested first, as the rest reads three characters. "C:\" alone is a whole
    // directory, and the loop over the names then has nothing to do.
    const bool drive = text.size() >= 3 && dos_upper(text[0]) >= 'A' && dos_upper(text[0]) <= 'Z' &&
                       text[1] == ':' && text[2] == '\\';
    if (!drive) {
        *why = "a directory begins with a drive letter, a colon and a backslash, as C:\\WP\\ does";
        return false;
    }
    if (text.find('/') != std::string::npos) {
        *why = "the names of a directory are parted by \\, not /";
        return false;
    }
    if (text.back() != '\\') text += '\\';
    for (std::size_t start = 3; start < text.size();) {
        const std::size_t end = text.find('\\', start);
        const std::string name = text.substr(start, end - start);
        if (name.empty()) {
            *why = "two backslashes together leave an empty name";
            return false;
        }
        if (name == "." || name == "..") {
            *why = "a directory holds no name . or ..: the listing folds them away";
            return false;
        }
        start = end + 1;
    }
    for (char& c : text) c = dos_upper(c);
    return true;
}

bool read_code_page(const Value& value, std::string* out, std::string* why) {
    // The call both tests the name and switches the page that read_text converts to, so it changes
    // more than the field.
    if (!code_page::choose(value.text.c_str(), true)) {
        *why = std::string("expected ") + code_page::known_names();
        return false;
    }
    *out = value.text;
    return true;
}

// Stored as written, without conversion to the code page. An empty value is kept as an empty text,
// which differs from a key not given.
bool read_optional_text(const Value& value, std::optional<std::string>* out, std::string*) {
    *out = value.text;
    return true;
}

bool read_id(const Value& value, std::string* out, std::string* why) {
    if (!is_valid_index_id(value.text)) {
        *why = kIndexIdRule;
        return false;
    }
    *out = value.text;
    return true;
}

bool read_options_size(const Value& value, std::optional<std::size_t>* out, std::string* why) {
    long long size = 0;
    // "none" clears the size, which is not the same as 0: options_file_bytes can make an empty
    // file from a 0.
    if (value.text == "none") {
        out->reset();
    } else if (parse_integer(value.text, 0, kLargestOptionsFile, &size)) {
        *out = static_cast<std::size_t>(size);
    } else {
        *why = "expected none or a size from 0 to " + std::to_string(kLargestOptionsFile);
        return false;
    }
    return true;
}

bool read_choice(const Value& value, const char* yes, const char* no, bool* out, std::string* why) {
    if (value.text != yes && value.text != no) {
        *why = std::string("expected ") + yes + " or " + no;
        return false;
    }
    *out = value.text == yes;
    return true;
}

bool read_write_or_none(const Value& value, bool* out, std::string* why) {
    return read_choice(value, "write", "none", out, why);
}

bool read_yes_or_no(const Value& value, bool* out, std::string* why) {
    return read_choice(value, "yes", "no", out, why);
}

bool read_status(const Value& value, unsigned char* out, std::string* why) {
    long long byte = 0;
    if (value.text == "active") {
        *out = kActiveStatus;
    } else if (value.text == "deleted") {
        *out = layout::kDeletedStatus;
    } else if (parse_integer(value.text, 0, 255, &byte)) {
        *out = static_cast<unsigned char>(byte);
    } else {
        *why = "expected active, deleted or a byte";
        return false;
    }
    return true;
}

bool read_byte(const Value& value, unsigned char* out, std::string* why) {
    long long byte = 0;
    if (!read_number(value, 0, 255, &byte, why)) return false;
    *out = static_cast<unsigned char>(byte);
    return true;
}

bool read_size(const Value& value, std::uint32_t* out, std::string* why) {
    long long size = 0;
    // Signed and unsigned readings of the 32 bits are both accepted, so -1 and 4294967295 store
    // the same field.
    if (!read_number(value, INT32_MIN, UINT32_MAX, &size, why)) return false;
    *out = static_cast<std::uint32_t>(size);
    return true;
}

bool read_optional_size(const Value& value, std::optional<std::uint32_t>* out, std::string* why) {
    std::uint32_t size = 0;
    if (!read_size(value, &size, why)) return false;
    *out = size;
    return true;
}

bool read_length(const Value& value, std::optional<std::uint16_t>* out, std::string* why) {
    long long length = 0;
    if (!read_number(value, 0, 0xFFFF, &length, why)) return false;
    *out = static_cast<std::uint16_t>(length);
    return true;
}

bool read_date(const Value& value, std::uint16_t* out, std::string* why) {
    return parse_date(value.text, value.today, false, out, why);
}

bool read_date_or_none(const Value& value, std::uint16_t* out, std::string* why) {
    return parse_date(value.text, value.today, true, out, why);
}

bool read_time(const Value& value, std::uint16_t* out, std::string* why) {
    return parse_time(value.text, out, why);
}

bool read_cut(const Value& value, CutPoint* out, std::string* why) {
    long long at = 0;
    if (value.text == "length-word") {
        out->kind = Cut::kLengthWord;
    } else if (parse_integer(value.text, 0, 0xFFFF, &at)) {
        // A count of 0 is allowed and leaves the length word with no body after it.
        out->kind = Cut::kBody;
        out->at = static_cast<std::size_t>(at);
    } else {
        *why = "expected length-word or a byte count";
        return false;
    }
    return true;
}

// Several hex lines make one stretch, so each appends.
bool read_hex(const Value& value, std::string* out, std::string* why) {
    if (parse_hex_bytes(value.text, out)) return true;
    *why = "expected pairs of hex digits";
    return false;
}

// One key of a block: its name, and how its value is read into which field of the block's
// target (the set, or the record being read).
template <typename Target>
struct Key {
    const char* name;
    // Returns false with the reason in the string. read_with puts the key and the value in front,
    // so a reader names neither.
    std::function<bool(const Value&, Target*, std::string*)> read;
};

// Binds a reader to a member of the target. Field is deduced from both arguments, so a reader
// whose type does not match its field fails to compile. A key that fills two fields, such as
// directory, is written out in the table with its own function.
template <typename Target, typename Field>
Key<Target> key(const char* name, bool (*read)(const Value&, Field*, std::string*),
                Field Target::*field) {
    return {name, [read, field](const Value& value, Target* target, std::string* why) {
                return read(value, &(target->*field), why);
            }};
}

using SetKey = Key<IndexSetDescription>;
using RecordKey = Key<RecordText>;

const SetKey kSetKeys[] = {
    key("id", read_id, &IndexSetDescription::id),
    key("options", read_options_size, &IndexSetDescription::options_size),
    key("volix", read_write_or_none, &IndexSetDescription::write_volume_index),
    key("filix", read_write_or_none, &IndexSetDescription::write_file_index),
    key("grpix", read_write_or_none, &IndexSetDescription::write_group_index),
    key("disk-fil", read_optional_text, &IndexSetDescription::disk_fil),
    key("codepage", read_code_page, &IndexSetDescription::code_page),
};

const RecordKey kRecordKeys[] = {
    key("name", read_text, &RecordText::name),
    key("status", read_status, &RecordText::status),
    key("date", read_date, &RecordText::file_date),
    key("time", read_time, &RecordText::file_time),
    key("size", read_size, &RecordText::file_size),
    key("compressed", read_optional_size, &RecordText::compressed_size),
    key("archive-date", read_date, &RecordText::archive_date),
    key("archive-time", read_time, &RecordText::archive_time),
    key("expiry", read_date_or_none, &RecordText::expiry_date),
    {"directory", read_directory},
    key("description", read_text, &RecordText::description),
    key("filler", read_byte, &RecordText::filler),
    key("length", read_length, &RecordText::length),
    key("cut", read_cut, &RecordText::cut),
    key("damaged", read_yes_or_no, &RecordText::damaged),
};

// A [raw] block's bytes go straight into the file index, and its key may repeat.
const SetKey kRawKeys[] = {
    key("hex", read_hex, &IndexSetDescription::file_index),
};

// Compares exactly, case included. The result points into the table, which lives as long as the
// program; null means the table has no such key.
template <typename Target, std::size_t count>
const Key<Target>* find_key(const Key<Target> (&keys)[count], const std::string& name) {
    for (const Key<Target>& known : keys) {
        if (name == known.name) return &known;
    }
    return nullptr;
}

// The keys' names after `heading`, in lines that fit a terminal.
template <typename Target, std::size_t count>
std::string key_names(const std::string& heading, const Key<Target> (&keys)[count]) {
    constexpr std::size_t kWidth = 80;
    std::string text = heading;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = std::string(keys[i].name) + (i + 1 < count ? "," : "");
        // The 1 is the space before the name. A line may fill all 80 columns, the comma included.
        if (text.size() - line_start + 1 + name.size() > kWidth) {
            text += "\n   ";
            // The line begins after the newline, at the first of the three spaces just added, so
            // they count toward its width.
            line_start = text.size() - 3;
        }
        text += " " + name;
    }
    return text + "\n";
}

// The line each key of a block stands on.
using KeyLines = std::map<std::string, int>;

// Lines are counted from 1, so 0 means that the key was not given.
int line_of(const KeyLines& lines, const std::string& key) {
    const auto found = lines.find(key);
    return found == lines.end() ? 0 : found->second;
}

// Takes the lines in order through read_line and must then get one call of finish, without which
// the last record is not written. After a false from either, the error is filled in and reading
// must stop, as the output is incomplete.
class DescriptionReader {
  public:
    DescriptionReader(const CalendarDate& today, IndexSetDescription* out, DescriptionError* error)
        : today_(today), out_(out), error_(error) {}

    bool read_line(int line, const std::string& raw_line) {
        line_ = line;
        const std::string text = trim(raw_line);
        // A # opens a comment only at the start of a line; later in the line it belongs to the
        // value.
        if (text.empty() || text[0] == '#') return true;
        if (text[0] == '[') return start_block(text);
        // The first equals sign parts key and value, so a value may hold others. Without one, the
        // whole line becomes the key and is reported just below, before `equals + 1` is used.
        const std::size_t equals = text.find('=');
        const std::string key = trim(text.substr(0, equals));
        if (equals == std::string::npos || key.empty()) {
            return fail(text, "expected \"key = value\", [record] or [raw]");
        }
        const std::string value = trim(text.substr(equals + 1));
        // In [raw] the hex key may repeat, each line adding to the bytes before it. Elsewhere a
        // second value would silently replace the first, so it is refused.
        if (section_ != Section::kRaw && lines_.count(key)) {
            return fail(key, "given twice: first on line " + std::to_string(lines_[key]));
        }
        lines_[key] = line_;
        // start_block clears lines_, yet finish may have to name the line of filix, so the lines
        // of the set's keys are kept apart.
        if (section_ == Section::kSet) set_lines_ = lines_;
        return read_key(key, Value{value, today_, out_->code_page});
    }

    bool finish(int last_line) {
        line_ = last_line;
        if (!end_block()) return false;
        // Can be tested only now, when all blocks are in. Bytes from [raw] count as well as
        // records; a description without either may leave the file index out.
        if (!out_->write_file_index && !out_->file_index.empty()) {
            line_ = line_of(set_lines_, "filix");
            return fail("filix", "none leaves no file for the records");
        }
        return true;
    }

  private:
    // Returns false so that a caller can report and leave in one statement. The line reported is
    // line_, which must be set beforehand if the error lies elsewhere.
    bool fail(const std::string& field, const std::string& message) {
        error_->line = line_;
        error_->field = field;
        error_->message = message;
        return false;
    }

    bool read_key(const std::string& name, const Value& value) {
        switch (section_) {
            case Section::kSet:
                return read_with(kSetKeys, out_, name, value, "before the first [record]");
            case Section::kRecord:
                return read_with(kRecordKeys, &record_, name, value, "in a record");
            case Section::kRaw:
                return read_with(kRawKeys, out_, name, value, "in [raw]; expected hex");
        }
        return true;
    }

    template <typename Target, std::size_t count>
    bool read_with(const Key<Target> (&keys)[count], Target* target, const std::string& name,
                   const Value& value, const char* where) {
        // The table and the target share one type, so the fields of a key are those of the object
        // passed in.
        const Key<Target>* known = find_key(keys, name);
        if (!known) return unknown_key(name, where);
        std::string why;
        return known->read(value, target, &why) ||
               fail(name, "bad value \"" + value.text + "\": " + why);
    }

    // A key of another block is named as such: the likelier slip.
    bool unknown_key(const std::string& name, const std::string& where) {
        // Looks in the tables of the other blocks: "id" inside a record is said to belong before
        // the first block, and "name" in [raw] to belong in a record.
        if (section_ != Section::kSet && find_key(kSetKeys, name)) {
            return fail(name, "belongs before the first [record] or [raw]");
        }
        if (section_ != Section::kRecord && find_key(kRecordKeys, name)) {
            return fail(name, "belongs in a [record] block");
        }
        return fail(name, "unknown key " + where);
    }

    bool start_block(const std::string& header) {
        Section next = Section::kRecord;
        if (header == "[raw]") {
            next = Section::kRaw;
        } else if (header != "[record]") {
            return fail(header, "unknown block; expected [record] or [raw]");
        }
        // Must come before lines_ and record_ are reset, since the checks of the finished record
        // need both. It also comes before the test of cut_line_, which those checks set.
        if (!end_block()) return false;
        if (cut_line_ != 0) {
            return fail(header,
                        "nothing can follow the record cut on line " + std::to_string(cut_line_));
        }
        section_ = next;
        lines_.clear();
        if (next == Section::kRecord) {
            ++record_count_;
            // Starts again from the defaults, so no value carries over from the record before.
            record_ = RecordText();
            char name[layout::kNameSize];
            // Gives FILE0001.DAT for the first record: 12 characters and the NUL. The remainder
            // keeps the number at four digits, so record 10000 gets FILE0000.DAT and the numbers
            // repeat after that.
            std::snprintf(name, sizeof name, "FILE%04u.DAT",
                          static_cast<unsigned>(record_count_) % 10000u);
            record_.name = name;
        }
        return true;
    }

    bool end_block() {
        // The set's keys and the hex lines went straight into the output as they were read, so
        // only a record has anything left to write.
        if (section_ != Section::kRecord) return true;
        if (!check_record()) return false;
        out_->file_index += record_bytes(record_);
        return true;
    }

    // A check at the block's end names the key it is about, on that key's line.
    bool fail_at(const std::string& key, const std::string& message) {
        line_ = line_of(lines_, key);
        return fail(key, message);
    }

    // Runs at the block's end because `damaged`, `length` and `cut` may stand after the keys they
    // bear on. It also changes the record: the directory is put into its normal form here.
    bool check_record() {
        const std::size_t name_limit = record_.damaged ? layout::kNameSize : kLongestName;
        if (record_.name.size() > name_limit) {
            return fail_at(
                "name",
                "the name has " + std::to_string(record_.name.size()) +
                    " characters; its field holds " + std::to_string(name_limit) +
                    (record_.damaged ? " with no NUL" : " and a NUL (damaged = yes allows 13)"));
        }
        std::string why;
        if (!record_.damaged && !normalise_directory(&record_.directory, &why)) {
            return fail_at("directory",
                           "bad value \"" + record_.directory_as_written + "\": " + why);
        }
        const std::size_t texts = record_.directory.size() + 1 + record_.description.size() + 1;
        if (!record_.damaged && texts > kTextsCapacity) {
            const char* last = line_of(lines_, "description") > line_of(lines_, "directory")
                                   ? "description"
                                   : "directory";
            return fail_at(last, "directory and description take " + std::to_string(texts) +
                                     " bytes with their NULs; a record holds " +
                                     std::to_string(kTextsCapacity) + " (unless damaged = yes)");
        }
        // The cut must take away at least one byte: with a length of 100, 99 is the last count
        // allowed. A cut in the length word needs no test, as it always shortens the record.
        if (record_.cut.kind == Cut::kBody && record_.cut.at >= body_length(record_)) {
            return fail_at("cut", std::to_string(record_.cut.at) +
                                      " leaves the record whole: its length is " +
                                      std::to_string(body_length(record_)));
        }
        // Remembered so that start_block refuses any further block, whose bytes would otherwise be
        // read as the missing rest of this record.
        if (record_.cut.kind != Cut::kNone) cut_line_ = line_of(lines_, "cut");
        return true;
    }

    const CalendarDate today_;
    // This and error_ belong to the caller and must outlive the reader.
    IndexSetDescription* out_;
    DescriptionError* error_;
    Section section_ = Section::kSet;
    RecordText record_;
    KeyLines lines_;      // of the block being read
    KeyLines set_lines_;  // of the keys before the first block
    // The line that fail reports: the current one, until fail_at or finish moves it back to the
    // line of the key at fault.
    int line_ = 0;
    int record_count_ = 0;
    // 0 until a record with a cut has ended; then the line of its cut key.
    int cut_line_ = 0;
};

}  // namespace

bool is_valid_index_id(const std::string& id) {
    return index_set::is_valid_id(id.data(), id.size());
}

// Resets the output and the code page first, so nothing of an earlier call carries over. On false,
// `out` may hold part of the set and `error` says where reading stopped.
bool read_index_set_text(const std::string& text, const CalendarDate& today,
                         IndexSetDescription* out, DescriptionError* error) {
    *out = IndexSetDescription();
    // Texts keep their bytes until a codepage key chooses otherwise.
    code_page::choose(out->code_page.c_str(), true);
    DescriptionReader reader(today, out, error);
    int line = 0;
    // A byte-order mark, which some editors write at the start of UTF-8, is no text.
    constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    constexpr std::size_t kMarkSize = sizeof kByteOrderMark - 1;
    std::size_t start = text.compare(0, kMarkSize, kByteOrderMark) == 0 ? kMarkSize : 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string one = text.substr(start, end - start);
        // Takes the carriage return of a DOS line end, which trim would leave on the value.
        if (!one.empty() && one.back() == '\r') one.pop_back();
        if (!reader.read_line(++line, one)) return false;
        start = end + 1;
    }
    return reader.finish(line);
}

// Built from the tables that the reader uses, so a key added there appears here without further
// change.
std::string description_keys() {
    return key_names("  before the first block:", kSetKeys) +
           key_names("  in a [record]:", kRecordKeys) +
           key_names("  in a [raw], repeated:", kRawKeys);
}

std::string options_file_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    // A file shorter than the signature gets its beginning: size 10 gives "VEXMARLO o", and size 0
    // an empty file. A longer one is filled up with NULs.
    const std::size_t signature = std::min(sizeof kSignature - 1, size);
    bytes.replace(0, signature, kSignature, signature);
    return bytes;
}

}  // namespace program::make_index_set
