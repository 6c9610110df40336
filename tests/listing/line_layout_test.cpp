// Every line the layouts build, byte for byte against the printf formats that define them,
// over many random records: every status, extreme sizes, every date and time word, names and
// texts of every length up to the record's end.
#include "listing/line_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "code_page/code_page.h"
#include "tests/listing/reference/record_view.h"

using index_set::FileIndexRecord;
using index_set::PackedStamp;
using index_set::put_u16;
using index_set::put_u32;
using listing::derive_status;
using listing::kLongestLine;
using listing::layout_for;
using listing::ListingSwitches;
using listing::RecordStatus;
using listing::RecordText;
using listing::write_line;
using reference::RecordView;
using reference::view_description;
using reference::view_record;

namespace record_layout = index_set::record_layout;

namespace {

constexpr std::uint16_t kToday = (46 << 9) | (12 << 5) | 21;

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return std::string(text, static_cast<std::size_t>(length));
}

// The date column: MM-DD-YY for any month and day in range (the year's last two digits from
// 2000 on), eight blanks otherwise.
std::string reference_date(PackedStamp stamp) {
    const unsigned date = stamp & 0xFFFF;
    const unsigned year = ((date >> 9) & 0x7F) + 80, month = (date >> 5) & 0x0F, day = date & 0x1F;
    if (month < 1 || month > 12 || day < 1) return "        ";
    return formatted("%02u-%02u-%02u", month, day, year % 100);
}

// The time column's hour and suffix for each of the 32 values the hour field can hold, as a
// clock of twelve hours shows them; hours 24 to 31 are out of range and show as 12p to 19p.
constexpr const char* kHourTexts[32] = {
    "12a", " 1a", " 2a", " 3a", " 4a", " 5a", " 6a", " 7a", " 8a", " 9a", "10a",
    "11a", "12p", " 1p", " 2p", " 3p", " 4p", " 5p", " 6p", " 7p", " 8p", " 9p",
    "10p", "11p", "12p", "13p", "14p", "15p", "16p", "17p", "18p", "19p"};

std::string reference_time(PackedStamp stamp) {
    const unsigned time = stamp >> 16;
    const std::string hour = kHourTexts[(time >> 11) & 0x1F];
    return hour.substr(0, 2) + formatted(":%02u", (time >> 5) & 0x3F) + hour[2];
}

std::string reference_name_column(const char* name) {
    const char* dot = std::strchr(name, '.');
    if (!dot) return formatted("%s", name);
    return formatted("%-8.*s %-3s", static_cast<int>(dot - name), name, dot + 1);
}

// Whether the bytes 0x80-0x9F are controls where the line goes: bytes going out as stored.
bool high_controls = false;

std::string shown(std::string text, bool printable) {
    for (char& c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        const bool control =
            byte < 0x20 || byte == 0x7F || (high_controls && byte >= 0x80 && byte <= 0x9F);
        if (printable && control) c = '?';
    }
    return text;
}

std::string reference_line(const ListingSwitches& switches, const RecordView& view,
                           const char* status, bool printable) {
    const std::string name = shown(reference_name_column(view.name), printable);
    const RecordText description = view_description(view);
    const std::string directory_text(view.directory.start, view.directory.length);
    const std::string description_text(description.start, description.length);
    if (switches.description_format) {
        return formatted("%-14s %7ld %7s %6s %8s  %-.30s\n", name.c_str(),
                         static_cast<long>(view.file_size), reference_date(view.file_stamp).c_str(),
                         reference_time(view.file_stamp).c_str(), status,
                         shown(description_text, printable).c_str());
    }
    if (switches.archive_format) {
        return formatted("%-14s %7ld %7s %6s %8s\n", name.c_str(),
                         static_cast<long>(view.compressed_size),
                         reference_date(view.archive_stamp).c_str(),
                         reference_time(view.archive_stamp).c_str(), status);
    }
    return formatted("%-14s %7ld %7s %6s %8s %-.30s\n", name.c_str(),
                     static_cast<long>(view.file_size), reference_date(view.file_stamp).c_str(),
                     reference_time(view.file_stamp).c_str(), status,
                     shown(directory_text, printable).c_str());
}

class RandomRecords {
  public:
    // One text byte in `kinds` a control byte, one a high byte, one a dot.
    explicit RandomRecords(unsigned kinds = 20) : kinds_(kinds) {}

    FileIndexRecord next() {
        FileIndexRecord record;
        for (unsigned char& byte : record.bytes) byte = text_byte();
        const std::size_t length = between(record_layout::kMinListedLength, record_layout::kMaxLength);
        put_u16(record.bytes, static_cast<std::uint16_t>(length));
        write_name(record.bytes + record_layout::kName);
        record.bytes[record_layout::kStatus] = pick({'A', 'D', 'D', text_byte()});
        put_u32(record.bytes + record_layout::kFileStamp, stamp());
        put_u32(record.bytes + record_layout::kFileSize, size());
        put_u32(record.bytes + record_layout::kCompressedSize, size());
        put_u32(record.bytes + record_layout::kArchiveStamp, stamp());
        put_u16(record.bytes + record_layout::kExpiryDate,
                static_cast<std::uint16_t>(pick({0, kToday, kToday - 1, kToday + 1})));
        // A NUL somewhere in the texts, two, or none at all before the record's end.
        const std::size_t texts = length + record_layout::kLengthSize - record_layout::kDirectory;
        for (int nuls = static_cast<int>(between(0, 2)); nuls > 0; --nuls) {
            record.bytes[record_layout::kDirectory + between(0, texts - 1)] = 0;
        }
        return record;
    }

  private:
    std::size_t between(std::size_t low, std::size_t high) {
        return std::uniform_int_distribution<std::size_t>(low, high)(random_);
    }
    unsigned pick(std::initializer_list<unsigned> choices) {
        return *(choices.begin() + between(0, choices.size() - 1));
    }
    // Mostly printable, with dots, blanks, control bytes and high bytes now and then.
    unsigned char text_byte() {
        const unsigned kind = static_cast<unsigned>(between(0, kinds_ - 1));
        if (kind == 0) return static_cast<unsigned char>(between(1, 0x1F));
        if (kind == 1) return static_cast<unsigned char>(between(0x7F, 0xFF));
        if (kind == 2) return '.';
        return static_cast<unsigned char>(between(0x20, 0x7E));
    }
    void write_name(unsigned char* field) {
        const std::size_t length = between(0, record_layout::kNameSize);  // 13: no NUL
        for (std::size_t i = 0; i < record_layout::kNameSize; ++i) {
            field[i] = i < length ? text_byte() : 0;
        }
    }
    std::uint32_t stamp() {
        if (between(0, 3) == 0) return static_cast<std::uint32_t>(random_());
        const std::uint32_t date = static_cast<std::uint32_t>(
            (between(0, 127) << 9) | (between(1, 12) << 5) | between(1, 31));
        const std::uint32_t time =
            static_cast<std::uint32_t>((between(0, 31) << 11) | (between(0, 63) << 5));
        return date | (time << 16);
    }
    std::uint32_t size() {
        return pick({0u, 1u, 9999999u, 10000000u, 99999999u, 100000000u, 0x7FFFFFFFu,
                     0x80000000u, 0xFFFFFFFFu, static_cast<unsigned>(random_())});
    }

    unsigned kinds_;
    std::mt19937 random_{20261222};
};

// The switches of the plain, the description and the archive layout.
std::array<ListingSwitches, 3> every_layout() {
    std::array<ListingSwitches, 3> layouts;
    layouts[1].plain_format = 0;
    layouts[1].description_format = 1;
    layouts[2].plain_format = 0;
    layouts[2].archive_format = 1;
    return layouts;
}

void expect_every_layout_byte_for_byte() {
    RandomRecords records;
    const std::array<ListingSwitches, 3> layouts = every_layout();
    for (int i = 0; i < 50000; ++i) {
        const FileIndexRecord record = records.next();
        RecordView view;
        ASSERT_TRUE(view_record(record, &view));
        const RecordStatus status = derive_status(view.status, view.expiry_date, kToday);
        for (const ListingSwitches& switches : layouts) {
            for (bool printable : {false, true}) {
                char line[kLongestLine];
                const std::size_t length =
                    write_line(layout_for(switches), view.record, status, printable, line);
                ASSERT_EQ(std::string(line, length),
                          reference_line(switches, view, status.text, printable))
                    << "record " << i;
            }
        }
    }
}

// The code page converted, and bytes as stored to a host of 8-bit characters; what UTF-8 as
// stored shows is the console's to prove.
TEST(WriteLine, EveryLayoutIsByteForByteItsPrintfFormat) {
    for (const bool as_stored : {false, true}) {
        SCOPED_TRACE(as_stored ? "bytes as stored" : "the code page converted");
        code_page::choose(as_stored ? code_page::kNone : code_page::kDefault, !as_stored);
        high_controls = as_stored;
        expect_every_layout_byte_for_byte();
    }
    code_page::choose(code_page::kNone, false);
}

// A converted line is the line as stored, converted, whether its last text is read a stroke
// past the record (as where it lies among others in the read-ahead) or only up to the record's
// end; on a terminal, the printable line converted. Names and texts thick with high bytes.
TEST(WriteLine, ConvertedLinesAreTheStoredOnesConverted) {
    for (const char* page : {"850", "866"}) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(code_page::choose(page, true));
        RandomRecords records(4);
        const std::array<ListingSwitches, 3> layouts = every_layout();
        for (int i = 0; i < 20000; ++i) {
            const FileIndexRecord record = records.next();
            RecordView view;
            ASSERT_TRUE(view_record(record, &view));
            const RecordStatus status = derive_status(view.status, view.expiry_date, kToday);
            // The record with more bytes after it.
            unsigned char held[record_layout::kRecordSize + code_page::kHostTextReach];
            std::memcpy(held, record.bytes, sizeof record.bytes);
            std::memset(held + sizeof record.bytes, 0xC4, sizeof held - sizeof record.bytes);
            const std::size_t reaches[] = {
                static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(view.end) -
                                         view.record),
                sizeof held};
            for (const ListingSwitches& switches : layouts) {
                const listing::LineLayout& layout = layout_for(switches);
                for (bool printable : {false, true}) {
                    char line[kLongestLine];
                    const std::string expected = code_page::to_host(
                        std::string(line, write_line(layout, view.record, status, printable, line)));
                    for (const std::size_t reach : reaches) {
                        char host[listing::kLongestHostLine];
                        const listing::LineForm form = printable
                                                           ? listing::LineForm::kPrintableConverted
                                                           : listing::LineForm::kConverted;
                        const std::size_t length =
                            write_line(layout, held, status, held + reach, form, host);
                        ASSERT_EQ(std::string(host, length), expected)
                            << "record " << i << (reach == sizeof held ? ", read past its end" : "");
                    }
                }
            }
        }
    }
    code_page::choose(code_page::kNone, false);
}

}  // namespace
