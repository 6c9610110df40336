/*
 * Turns a line-based description of an index set into an IndexSetDescription, whose file index may
 * hold records that are damaged or cut short on purpose. The text is split into lines, which a
 * small state machine takes as block headers or as keys with values. The keys of a record gather
 * in a RecordText, which is checked and laid out as bytes when its block ends, while raw hex goes
 * straight into the index, so the blocks keep their order there. The first failure stops the
 * reading and leaves a line number and a message. The bytes of an options file are made here as
 * well.
 */
#include "tools/index_set_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "index/record.h"

namespace {

namespace layout = record_layout;

// The archiver's own mark for a file that is not deleted is unknown; any byte but 'D' will do.
constexpr unsigned char kActiveStatus = 'A';
constexpr std::size_t kLongestName = layout::kNameSize - 1;  // room for the NUL
// Directory and description with their NULs, in a record of the greatest length.
constexpr std::size_t kTextsCapacity = layout::kRecordSize - layout::kDirectory;  // 504
constexpr int kFirstYear = 1980;
// The packed date counts its years from 1980 and has room for 127 more, so 2107 is the last.
constexpr int kLastYear = 1980 + 127;
// Wider than the span from 1980 to 2107, which is under 47000 days; a date that falls outside the
// span is refused later by pack_date.
constexpr long kLongestDayOffset = 100000;
constexpr std::size_t kLargestOptionsFile = 1 << 20;
// Checked after each digit, so one more step of value * 16 + 15 stays far below the limit of long
// long. It must stay above the largest maximum that a caller passes, UINT32_MAX.
constexpr long long kIntegerCeiling = 1LL << 40;
constexpr char kSignature[] = "VEXMARLO options/status file, written by make_index_set\r\n\x1a";

constexpr char kDefaultDirectory[] = "C:\\";

// kSet covers the lines before the first block header; no header leads back to it.
enum class Section { kSet, kRecord, kRaw };
// kBody ends the file some bytes into the body, kLengthWord after one byte of the length word.
enum class Cut { kNone, kBody, kLengthWord };

// The defaults make a plausible file, archived a while after it was last written.
struct RecordText {
    std::string name;
    unsigned char status = kActiveStatus;
    std::uint16_t file_date = make_packed_date(1994, 3, 15);
    std::uint16_t file_time = make_packed_time(10, 30, 0);
    std::uint32_t file_size = 0;
    // Left empty rather than copied from file_size, because the size key may come later in the
    // block; record_bytes settles it.
    std::optional<std::uint32_t> compressed_size;  // the file size when not given
    std::uint16_t archive_date = make_packed_date(1995, 1, 2);
    std::uint16_t archive_time = make_packed_time(9, 0, 0);
    std::uint16_t expiry_date = 0;
    std::string directory = kDefaultDirectory;
    std::string description;
    unsigned char filler = 0;
    // When given, it replaces the length worked out from the texts, whether or not the texts fit
    // it.
    std::optional<std::uint16_t> length;
    Cut cut = Cut::kNone;
    std::size_t cut_at = 0;
    bool damaged = false;
    // Lines of the keys that block-end checks may need to name.
    int name_line = 0;
    // Set by directory and by description, so it names whichever came last.
    int texts_line = 0;
    int cut_line = 0;
};

std::string trim(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

int digit_value(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value < base ? value : -1;
}

bool has_hex_prefix(const std::string& text) {
    return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// Decimal with an optional minus, or hexadecimal after 0x.
bool parse_integer(const std::string& text, long long min, long long max, long long* out) {
    // The sign is taken before the prefix, so "-0x10" gives -16. A bare "0x" does not count as a
    // prefix and then fails at the x as a decimal digit.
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
    // Refuses an empty text and a lone minus, which would otherwise read as 0.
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

// Days since 1970-01-01, with negative counts before it. Years are taken to start in March, so
// that a leap day is the last day of its year and shifts no month after it. 1970-01-01 thus
// belongs to year 1969: era 4, year 369 of it, day 306, which is day 135080 of the era, and 4 *
// 146097 + 135080 - 719468 = 0.
long days_from_civil(int year, int month, int day) {
    year -= month <= 2;
    // Division truncates toward zero, so a negative year is moved down first to land in the era
    // below.
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long year_of_era = year - era * 400;
    // Months from March on repeat the lengths 31, 30, 31, 30, 31, which add up to 153 in five
    // months. The formula gives the days before a month: April, month 1, has (153 + 2) / 5 = 31.
    const long day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

// The inverse of days_from_civil, by the same eras of 400 years and years from March. The two must
// keep the same constants, or today+0 would no longer give today.
CalendarDate civil_from_days(long days) {
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long day_of_era = days - era * 146097;
    // The leap days are taken out before the division by 365, so that the last day of a leap year
    // stays in its year. Day 135080 gives (135080 - 92 + 3 - 0) / 365 = 369.
    const long year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Undoes the month formula of days_from_civil: day 306 gives 1532 / 153 = 10, which is January
    // once months 10 and 11 are moved into the next calendar year.
    const long shifted_month = (5 * day_of_year + 2) / 153;
    CalendarDate date;
    date.day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    date.month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    date.year = static_cast<int>(year_of_era + era * 400 + (date.month <= 2));
    return date;
}

bool two_digits_at(const std::string& text, std::size_t at, int* out) {
    if (at + 2 > text.size()) return false;
    int high = digit_value(text[at], 10), low = digit_value(text[at + 1], 10);
    if (high < 0 || low < 0) return false;
    *out = high * 10 + low;
    return true;
}

// Typed dates and those reckoned from today both pass here, so the year range is kept in one
// place. Raw words go round it, which is how a test gets a word that is no calendar date.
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
    // Comparing at position 0 is fine for texts shorter than five characters; they just differ.
    if (text.compare(0, 5, "today") == 0) {
        long long offset = 0;
        std::string rest = text.substr(5);
        // parse_integer takes a minus of its own, so a second sign has to be ruled out here:
        // "today+-3" is an error and not three days back.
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
    // The length is tested first, since the fixed positions after it are read without a check of
    // their own. The year is read as two pairs: 1995 gives 19 and 95, joined below as 19 * 100 +
    // 95.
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
    // The size must be settled before text[2] and text[5] are looked at. Seconds stay 0 in the
    // short form.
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

// Blanks may stand anywhere, even inside a pair: "4 1" and "41" both give the byte 0x41. Bytes are
// appended as they are read, so those before a bad digit are already in `out` when this fails.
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
    // A first digit still waiting for its partner means an odd number of digits.
    return high < 0;
}

// The length word does not count itself, so its size is taken off the offset of the directory.
// Each text adds one byte for its NUL.
std::size_t natural_body_length(const RecordText& record) {
    return layout::kDirectory - layout::kLengthSize + record.directory.size() + 1 +
           record.description.size() + 1;
}

// Texts too long for a record, which damaged = yes lets through, are held to the greatest length
// unless a length is given; record_bytes then drops what lies beyond it.
std::size_t body_length(const RecordText& record) {
    if (record.length) return *record.length;
    std::size_t natural = natural_body_length(record);
    return natural < layout::kMaxLength ? natural : layout::kMaxLength;
}

// The record as it lies in the file: length word, fixed fields, texts; then cut or padded to
// its length, and cut off where the file is meant to end.
std::string record_bytes(const RecordText& record) {
    // The filler shows in whatever fixed bytes the steps below leave unset. The name field is
    // cleared apart from it, so a short name is followed by zeros.
    std::vector<unsigned char> bytes(layout::kDirectory, record.filler);
    std::memset(bytes.data() + layout::kName, 0, layout::kNameSize);
    // A name as long as the field fills it and leaves no NUL; check_record lets that through for
    // damaged records.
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
    // A length below the natural one cuts the texts, even their NULs; a greater one pads with
    // zeros.
    bytes.resize(layout::kLengthSize + length, 0);
    put_u16(bytes.data(), static_cast<std::uint16_t>(length));
    // The cut comes after the length word is written, so the word still promises the whole body.
    // With length = 100 and cut = 40 the word says 100, but 40 body bytes follow it.
    if (record.cut == Cut::kBody) bytes.resize(layout::kLengthSize + record.cut_at);
    if (record.cut == Cut::kLengthWord) bytes.resize(1);
    return std::string(bytes.begin(), bytes.end());
}

// Lets record_key tell a misplaced key from an unknown one. A key added to set_key belongs in this
// list too.
bool is_set_key(const std::string& key) {
    for (const char* known : {"id", "options", "volix", "grpix", "filix", "disk-fil"}) {
        if (key == known) return true;
    }
    return false;
}

// Holds the state between lines: the section, the record being gathered and the lines that later
// errors may name. Feed it the lines in order through read_line, stop at the first false, and call
// finish once at the end, because the last record is written there.
class DescriptionReader {
  public:
    DescriptionReader(const CalendarDate& today, IndexSetDescription* out, DescriptionError* error)
        : today_(today), out_(out), error_(error) {}

    bool read_line(int line, const std::string& raw_line) {
        line_ = line;
        std::string text = trim(raw_line);
        // A # starts a comment at the head of a line; after a value it is part of the value.
        if (text.empty() || text[0] == '#') return true;
        if (text[0] == '[') return start_block(text);
        // The first equals sign divides the line, so a value may hold others.
        std::size_t equals = text.find('=');
        if (equals == std::string::npos) return fail("expected \"key = value\" or a [record] line");
        std::string key = trim(text.substr(0, equals));
        std::string value = trim(text.substr(equals + 1));
        // A raw block may take several hex lines; elsewhere a repeated key is a slip.
        for (const std::string& seen : seen_keys_) {
            if (seen == key && section_ != Section::kRaw) {
                return fail("\"" + key + "\" is given twice");
            }
        }
        seen_keys_.push_back(key);
        switch (section_) {
            case Section::kSet:
                return set_key(key, value);
            case Section::kRecord:
                return record_key(key, value);
            case Section::kRaw:
                return raw_key(key, value);
        }
        return true;
    }

    bool finish(int last_line) {
        line_ = last_line;
        // No header follows the last block, so its record is checked and appended here.
        if (!end_block()) return false;
        // Known only at the end, as the records come after the filix key. The error is sent back
        // to that key's line.
        if (!out_->write_file_index && !out_->file_index.empty()) {
            line_ = filix_line_;
            return fail("filix = none leaves no file for the records");
        }
        return true;
    }

  private:
    bool fail(const std::string& message) {
        error_->line = line_;
        error_->message = message;
        return false;
    }

    bool start_block(const std::string& header) {
        Section next = Section::kRecord;
        if (header == "[raw]") {
            next = Section::kRaw;
        } else if (header != "[record]") {
            return fail("unknown block " + header + "; expected [record] or [raw]");
        }
        // Must come before section_ and record_ change, since it works on the block just left. It
        // also sets cut_line_, which the next test reads.
        if (!end_block()) return false;
        // Bytes after a cut record would fill the gap, and the file would no longer end inside it.
        // Lines count from 1, so 0 means that no record was cut.
        if (cut_line_ != 0) {
            return fail("nothing can follow the record cut on line " + std::to_string(cut_line_));
        }
        section_ = next;
        // A key may be given once per block, so the next block starts afresh.
        seen_keys_.clear();
        if (next == Section::kRecord) {
            ++record_count_;
            record_ = RecordText();
            char name[layout::kNameSize];
            // The number is kept to four digits so that the name fits with its NUL: record 1 gets
            // FILE0001.DAT, record 10000 gets FILE0000.DAT. Raw blocks are not counted.
            std::snprintf(name, sizeof name, "FILE%04u.DAT",
                          static_cast<unsigned>(record_count_) % 10000u);
            record_.name = name;
        }
        return true;
    }

    // Does not leave the section, so a second call for the same block would append its record
    // twice. Raw blocks have nothing pending, as raw_key appends at once.
    bool end_block() {
        if (section_ != Section::kRecord) return true;
        if (!check_record()) return false;
        out_->file_index += record_bytes(record_);
        return true;
    }

    // Runs at the end of the block because damaged, length and cut may follow the keys they bear
    // on. Each failure moves line_ back to the key at fault; the default name and directory fit,
    // so a line is known whenever one of these tests fails.
    bool check_record() {
        const std::size_t name_limit = record_.damaged ? layout::kNameSize : kLongestName;
        if (record_.name.size() > name_limit) {
            line_ = record_.name_line;
            return fail(
                "the name has " + std::to_string(record_.name.size()) +
                " characters; its field holds " + std::to_string(name_limit) +
                (record_.damaged ? " with no NUL" : " and a NUL (damaged = yes allows 13)"));
        }
        const std::size_t texts = record_.directory.size() + 1 + record_.description.size() + 1;
        if (!record_.damaged && texts > kTextsCapacity) {
            line_ = record_.texts_line;
            return fail("directory and description take " + std::to_string(texts) +
                        " bytes with their NULs; a record holds " + std::to_string(kTextsCapacity) +
                        " (unless damaged = yes)");
        }
        // Also keeps the resize in record_bytes from lengthening the record, which a cut beyond
        // the body would do.
        if (record_.cut == Cut::kBody && record_.cut_at >= body_length(record_)) {
            line_ = record_.cut_line;
            return fail("cut = " + std::to_string(record_.cut_at) +
                        " leaves the record whole: its length is " +
                        std::to_string(body_length(record_)));
        }
        if (record_.cut != Cut::kNone) cut_line_ = record_.cut_line;
        return true;
    }

    bool number(const std::string& key, const std::string& value, long long min, long long max,
                long long* out) {
        if (parse_integer(value, min, max, out)) return true;
        return fail("bad number \"" + value + "\" for " + key + ": expected " +
                    std::to_string(min) + " to " + std::to_string(max));
    }

    bool write_or_none(const std::string& key, const std::string& value, bool* out) {
        if (value != "write" && value != "none") {
            return fail("expected \"write\" or \"none\" for " + key);
        }
        *out = value == "write";
        return true;
    }

    bool set_key(const std::string& key, const std::string& value) {
        long long size = 0;
        if (key == "id") {
            if (!is_valid_index_id(value)) return fail(kIndexIdRule);
            out_->id = value;
        } else if (key == "options") {
            if (value == "none") {
                out_->options_size.reset();
            } else if (number(key, value, 0, kLargestOptionsFile, &size)) {
                out_->options_size = static_cast<std::size_t>(size);
            } else {
                return false;
            }
        } else if (key == "volix") {
            return write_or_none(key, value, &out_->write_volume_index);
        } else if (key == "filix") {
            filix_line_ = line_;
            return write_or_none(key, value, &out_->write_file_index);
        } else if (key == "grpix") {
            return write_or_none(key, value, &out_->write_group_index);
        } else if (key == "disk-fil") {
            out_->disk_fil = value;
        } else {
            return fail("unknown key \"" + key + "\" before the first record");
        }
        return true;
    }

    bool date(const std::string& key, const std::string& value, bool none_allowed,
              std::uint16_t* out) {
        std::string why;
        if (parse_date(value, today_, none_allowed, out, &why)) return true;
        return fail("bad " + key + " \"" + value + "\": " + why);
    }

    bool time(const std::string& key, const std::string& value, std::uint16_t* out) {
        std::string why;
        if (parse_time(value, out, &why)) return true;
        return fail("bad " + key + " \"" + value + "\": " + why);
    }

    bool size(const std::string& key, const std::string& value, std::uint32_t* out) {
        long long parsed = 0;
        // Negative sizes are taken so that a test can write them as signed: -1 is stored as
        // 0xFFFFFFFF by the cast below.
        if (!number(key, value, INT32_MIN, UINT32_MAX, &parsed)) return false;
        *out = static_cast<std::uint32_t>(parsed);
        return true;
    }

    bool record_key(const std::string& key, const std::string& value) {
        long long parsed = 0;
        if (key == "name") {
            record_.name = value;
            record_.name_line = line_;
        } else if (key == "status") {
            if (value == "active") {
                record_.status = kActiveStatus;
            } else if (value == "deleted") {
                // The named values are tried first; any other byte can be given as a number,
                // decimal or hexadecimal.
                record_.status = layout::kDeletedStatus;
            } else if (parse_integer(value, 0, 255, &parsed)) {
                record_.status = static_cast<unsigned char>(parsed);
            } else {
                return fail("bad status \"" + value + "\": expected active, deleted or a byte");
            }
        } else if (key == "date") {
            return date(key, value, false, &record_.file_date);
        } else if (key == "time") {
            return time(key, value, &record_.file_time);
        } else if (key == "size") {
            return size(key, value, &record_.file_size);
        } else if (key == "compressed") {
            std::uint32_t compressed = 0;
            if (!size(key, value, &compressed)) return false;
            record_.compressed_size = compressed;
        } else if (key == "archive-date") {
            return date(key, value, false, &record_.archive_date);
        } else if (key == "archive-time") {
            return time(key, value, &record_.archive_time);
        } else if (key == "expiry") {
            return date(key, value, true, &record_.expiry_date);
        } else if (key == "directory") {
            record_.directory = value;
            record_.texts_line = line_;
        } else if (key == "description") {
            record_.description = value;
            record_.texts_line = line_;
        } else if (key == "filler") {
            if (!number(key, value, 0, 255, &parsed)) return false;
            record_.filler = static_cast<unsigned char>(parsed);
        } else if (key == "length") {
            if (!number(key, value, 0, 0xFFFF, &parsed)) return false;
            record_.length = static_cast<std::uint16_t>(parsed);
        } else if (key == "cut") {
            record_.cut_line = line_;
            if (value == "length-word") {
                record_.cut = Cut::kLengthWord;
            } else if (parse_integer(value, 0, 0xFFFF, &parsed)) {
                record_.cut = Cut::kBody;
                record_.cut_at = static_cast<std::size_t>(parsed);
            } else {
                return fail("bad cut \"" + value + "\": expected length-word or a byte count");
            }
        } else if (key == "damaged") {
            if (value != "yes" && value != "no") return fail("expected yes or no for damaged");
            record_.damaged = value == "yes";
        } else if (is_set_key(key)) {
            return fail("\"" + key + "\" belongs before the first [record] or [raw]");
        } else {
            return fail("unknown key \"" + key + "\" in a record");
        }
        return true;
    }

    bool raw_key(const std::string& key, const std::string& value) {
        if (key != "hex") return fail("unknown key \"" + key + "\" in [raw]; expected hex");
        // Goes into the index as it stands, with no length word added and none of the checks of
        // check_record.
        if (!parse_hex_bytes(value, &out_->file_index)) {
            return fail("bad hex \"" + value + "\": expected pairs of hex digits");
        }
        return true;
    }

    const CalendarDate today_;
    // Borrowed, like error_; both must outlive the reader.
    IndexSetDescription* out_;
    DescriptionError* error_;
    Section section_ = Section::kSet;
    RecordText record_;
    std::vector<std::string> seen_keys_;
    int line_ = 0;
    int record_count_ = 0;
    int cut_line_ = 0;
    int filix_line_ = 0;
};

}  // namespace

bool is_valid_index_id(const std::string& id) {
    // The length 5 is given so that the NUL at the end counts as one of the refused characters;
    // without it the string would stop before the NUL.
    return id.size() == 3 && id.find_first_of(std::string("\\/:.\0", 5)) == std::string::npos;
}

// `out` is reset first, and after a failure it holds what was read up to there. `error` is written
// on failure alone. An empty text succeeds and gives the default description.
bool read_index_set_text(const std::string& text, const CalendarDate& today,
                         IndexSetDescription* out, DescriptionError* error) {
    *out = IndexSetDescription();
    DescriptionReader reader(today, out, error);
    int line = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string one = text.substr(start, end - start);
        // Takes off one CR, so texts with CRLF line ends read the same.
        if (!one.empty() && one.back() == '\r') one.pop_back();
        if (!reader.read_line(++line, one)) return false;
        start = end + 1;
    }
    return reader.finish(line);
}

std::string options_file_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    // The NUL that ends the literal is left out. A size below the signature's keeps just its
    // beginning, and a size of 0 gives no bytes; beyond the signature the file is zeros.
    const std::size_t signature = std::min(sizeof kSignature - 1, size);
    bytes.replace(0, signature, kSignature, signature);
    return bytes;
}
