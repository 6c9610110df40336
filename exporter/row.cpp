#include "exporter/row.h"

#include <cstdio>
#include <cstring>

#include "bytes/words.h"
#include "exporter/row_parts.h"

namespace exporter {
namespace {

namespace layout = index_set::record_layout;

using bytes::any_byte_below;
using bytes::any_byte_equal;
using bytes::kHighBits;
using bytes::kLowBits;

// What the words of a text hold, gathered class by class: a byte's high bit where a byte of
// that class stands (or, where its sum overflowed, somewhere in the same word).
struct WordClasses {
    std::uint64_t non_ascii = 0, control = 0, comma = 0, quote = 0, backslash = 0;
    void add(std::uint64_t word) {
        non_ascii |= word;
        control |= any_byte_below(word, 0x20) | any_byte_equal(word, 0x7f);
        comma |= any_byte_equal(word, ',');
        quote |= any_byte_equal(word, '"');
        backslash |= any_byte_equal(word, '\\');
    }
    unsigned holds() const {
        return ((non_ascii & kHighBits) != 0 ? kHoldsNonAscii : 0u) |
               ((control & kHighBits) != 0 ? kHoldsControl : 0u) |
               ((comma & kHighBits) != 0 ? kHoldsComma : 0u) |
               ((quote & kHighBits) != 0 ? kHoldsQuote : 0u) |
               ((backslash & kHighBits) != 0 ? kHoldsBackslash : 0u);
    }
};

// Most texts are plain ASCII, taken where they lie in the row's copy of the record, with no
// conversion. Conversion only turns bytes above ASCII into others above ASCII, but the text is
// looked at again all the same. Texts taken as stored (code page "none") are made UTF-8 where
// they are not.
void take_text(const unsigned char* start, TextScan scan, RowText* text) {
    const char* dos = reinterpret_cast<const char*>(start);
    text->bytes = dos;
    text->length = scan.length;
    text->holds = scan.holds;
    if ((scan.holds & kHoldsNonAscii) == 0) return;
    if (code_page::needs_conversion(dos, scan.length)) {
        text->length = code_page::to_host_bytes(dos, scan.length, text->room);
    } else if (!code_page::converting()) {
        text->length = code_page::put_valid_utf8(dos, scan.length, text->room);
    } else {
        return;
    }
    text->bytes = text->room;
    text->holds = text_holds(text->room, text->length);
}

}  // namespace

using row_parts::put_iso_date;
using row_parts::put_iso_date_time;
using row_parts::scan;
#if defined(__SSE2__)
using row_parts::load;
using row_parts::load_eight;
using row_parts::VectorClasses;
#endif

// No branch on what the bytes hold, and no byte read outside the text: the last step overlaps
// the one before it (a class is only asked whether it is there), and a short text stands among
// blanks.
unsigned text_holds(const char* text, std::size_t length) {
    std::uint64_t word;
#if defined(__SSE2__)
    VectorClasses classes;
    if (length >= 16) {
        for (std::size_t at = 0; at + 16 <= length; at += 16) classes.add(load(text + at));
        classes.add(load(text + length - 16));
    } else if (length >= sizeof word) {
        classes.add(_mm_unpacklo_epi64(load_eight(text), load_eight(text + length - sizeof word)));
    } else {
        word = kLowBits * ' ';
        for (std::size_t at = 0; at < length; ++at) {
            word = (word << 8) | static_cast<unsigned char>(text[at]);
        }
        // The word in both halves: a half of NULs would count as control bytes.
        classes.add(_mm_set1_epi64x(static_cast<long long>(word)));
    }
    return classes.holds();
#else
    WordClasses classes;
    if (length < sizeof word) {
        word = kLowBits * ' ';
        for (std::size_t at = 0; at < length; ++at) {
            word = (word << 8) | static_cast<unsigned char>(text[at]);
        }
        classes.add(word);
        return classes.holds();
    }
    for (std::size_t at = 0; at + sizeof word <= length; at += sizeof word) {
        std::memcpy(&word, text + at, sizeof word);
        classes.add(word);
    }
    std::memcpy(&word, text + length - sizeof word, sizeof word);
    classes.add(word);
    return classes.holds();
#endif
}

TextScan scan_text(const char* text, std::size_t most) {
    return scan(text, most);
}

namespace {

// The name field's bytes after the name's NUL up to its last byte that is not 0: how many.
std::size_t name_tail_length(const char* field, std::size_t name_length) {
    constexpr unsigned kField = (1u << layout::kNameSize) - 1;
#if defined(__SSE2__)
    unsigned set = ~static_cast<unsigned>(
                       _mm_movemask_epi8(_mm_cmpeq_epi8(load(field), _mm_setzero_si128()))) &
                   kField;
#else
    unsigned set = 0;
    for (std::size_t i = 0; i < layout::kNameSize; ++i) {
        if (field[i] != 0) set |= 1u << i;
    }
#endif
    set >>= name_length + 1;
    return set == 0 ? 0 : 32 - static_cast<std::size_t>(__builtin_clz(set));
}

}  // namespace

bool fill_row_text(const char* bytes, std::size_t length, RowText* text) {
    if (length >= kTextRoom) return false;
    std::memcpy(text->room, bytes, length);
    text->bytes = text->room;
    text->length = length;
    text->holds = text_holds(text->room, length);
    return true;
}

void put_hex(const unsigned char* bytes, std::size_t count, char* out) {
    constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < count; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0f];
    }
    out[2 * count] = '\0';
}

std::string hex_text(const std::string& bytes) {
    std::string text(2 * bytes.size() + 1, '\0');
    put_hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &text[0]);
    text.pop_back();
    return text;
}

bool iso_date(std::uint16_t date, char* text) {
    return put_iso_date(date, text);
}

bool iso_date_time(index_set::PackedStamp stamp, char* text) {
    return put_iso_date_time(stamp, text);
}

std::string iso_local_time(const host::LocalTime& t) {
    const int offset = t.utc_offset_minutes < 0 ? -t.utc_offset_minutes : t.utc_offset_minutes;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year, t.month,
                  t.day, t.hour, t.minute, t.second, t.utc_offset_minutes < 0 ? '-' : '+',
                  offset / 60, offset % 60);
    return text;
}

void make_row(const unsigned char* record, std::int64_t number,
              const listing::RecordStatus& status, bool raw, ExportRow* row,
              const unsigned char* readable_end) {
    const std::size_t whole = layout::kLengthSize + index_set::get_u16(record);
    const unsigned char* const bytes = readable_record(record, whole, readable_end, row);
    const char* const text = reinterpret_cast<const char*>(bytes);
    row->record = number;

    const unsigned char* name = bytes + layout::kName;
    const TextScan name_scan = scan(text + layout::kName, layout::kNameSize);
    take_text(name, name_scan, &row->name);
    const std::size_t tail_length = name_tail_length(text + layout::kName, name_scan.length);
    const std::size_t tail = name_scan.length + 1;
    take_text(name + tail,
              {tail_length, tail_length > 0 ? text_holds(text + layout::kName + tail, tail_length) : 0},
              &row->name_tail);

    const TextScan directory = scan(text + layout::kDirectory, whole - layout::kDirectory);
    take_text(bytes + layout::kDirectory, directory, &row->directory);
    copy_steps(row->path.room, row->directory.bytes, row->directory.length);
    copy_steps(row->path.room + row->directory.length, row->name.bytes, row->name.length);
    row->path.length = row->directory.length + row->name.length;
    row->path.holds = row->directory.holds | row->name.holds;
    const std::size_t description = layout::kDirectory + directory.length + 1;
    if (description < whole) {
        take_text(bytes + description, scan(text + description, whole - description),
                  &row->description);
    } else {
        take_text(bytes + whole, {0, 0}, &row->description);
    }

    row->status = status.text;
    row->status_length = status.length;
    row->deleted = bytes[layout::kStatus] == layout::kDeletedStatus;
    row->file_size = index_set::get_u32(bytes + layout::kFileSize);
    row->compressed_size = index_set::get_u32(bytes + layout::kCompressedSize);
    row->file_stamp = index_set::get_u32(bytes + layout::kFileStamp);
    row->file_time_valid = put_iso_date_time(row->file_stamp, row->file_time);
    row->archive_stamp = index_set::get_u32(bytes + layout::kArchiveStamp);
    row->archive_time_valid = put_iso_date_time(row->archive_stamp, row->archive_time);
    row->expiry_stamp = index_set::get_u16(bytes + layout::kExpiryDate);
    row->expiry_date_valid = put_iso_date(row->expiry_stamp, row->expiry_date);
    row->has_raw = raw;
    row->raw_length = raw ? 2 * whole : 0;
    if (raw) put_hex(bytes, whole, row->raw);
}

}  // namespace exporter
