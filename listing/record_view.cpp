#include "listing/record_view.h"

#include <cstdint>
#include <cstring>

namespace listing {
namespace {

namespace layout = index_set::record_layout;

constexpr std::size_t kBaseWidth = 8;
constexpr std::size_t kExtensionWidth = 3;

RecordText text_within(const char* start, const char* end) {
    const void* nul = std::memchr(start, '\0', static_cast<std::size_t>(end - start));
    const char* stop = nul ? static_cast<const char*>(nul) : end;
    return {start, static_cast<std::size_t>(stop - start)};
}

}  // namespace

bool view_record(const unsigned char* bytes, RecordView* view) {
    const std::size_t length = index_set::get_u16(bytes);
    if (length < layout::kMinListedLength || length > layout::kMaxLength) return false;
    std::memcpy(view->name, bytes + layout::kName, layout::kNameSize);
    view->name[layout::kNameSize] = '\0';
    view->status = bytes[layout::kStatus];
    view->file_stamp = index_set::get_u32(bytes + layout::kFileStamp);
    view->file_size = static_cast<std::int32_t>(index_set::get_u32(bytes + layout::kFileSize));
    view->compressed_size =
        static_cast<std::int32_t>(index_set::get_u32(bytes + layout::kCompressedSize));
    view->archive_stamp = index_set::get_u32(bytes + layout::kArchiveStamp);
    view->expiry_date = index_set::get_u16(bytes + layout::kExpiryDate);
    view->end = reinterpret_cast<const char*>(bytes + layout::kLengthSize + length);
    view->directory = text_within(reinterpret_cast<const char*>(bytes + layout::kDirectory), view->end);
    return true;
}

RecordText view_description(const RecordView& view) {
    const char* after = view.directory.start + view.directory.length + 1;
    return after < view.end ? text_within(after, view.end) : RecordText{"", 0};
}

RecordStatus derive_status(unsigned char status, std::uint16_t expiry_date, std::uint16_t today) {
    RecordStatus result;
    if (status == index_set::record_layout::kDeletedStatus) {
        result.text = kDeletedText;
        result.deleted = true;
        result.active = false;
    }
    if (expiry_date != 0 && expiry_date < today) {
        result.text = kExpiredText;
        result.expired = true;
        result.active = false;
    }
    return result;
}

bool passes_status_filter(const ListingSwitches& s, const RecordStatus& r) {
    if (s.show_deleted) {
        const bool pass = (s.show_expired && r.expired) || (s.show_active && r.active);
        if (!pass && (r.expired || r.active)) return false;
    }
    if (s.show_expired) {
        const bool pass = (s.show_deleted && r.deleted) || (s.show_active && r.active);
        if (!pass && (r.deleted || r.active)) return false;
    }
    if (s.show_active) {
        const bool pass = (s.show_deleted && r.deleted) || (s.show_expired && r.expired);
        if (!pass && (r.deleted || r.expired)) return false;
    }
    return true;
}

std::size_t put_name_column(const char* name, char* at) {
    // One pass for the first dot and the end.
    std::size_t length = 0;
    std::size_t dot = 0;
    bool has_dot = false;
    for (; name[length] != '\0'; ++length) {
        if (!has_dot && name[length] == '.') {
            dot = length;
            has_dot = true;
        }
    }
    if (!has_dot) {
        std::memcpy(at, name, length);
        return length;
    }
    const std::size_t extension = length - dot - 1;
    const std::size_t base_column = dot > kBaseWidth ? dot : kBaseWidth;
    std::memcpy(at, name, dot);
    std::memcpy(at + base_column + 1, name + dot + 1, extension);
    return base_column + 1 + (extension > kExtensionWidth ? extension : kExtensionWidth);
}

#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
namespace {

using Word = std::uint64_t;
constexpr Word kLowBits = 0x0101010101010101ULL;
constexpr Word kHighBits = 0x8080808080808080ULL;
constexpr Word kBlanks = kLowBits * ' ';

// The high bit of each byte of `word` that is 0; exact up to the first such byte, which is all
// that is used of it.
Word zero_bytes(Word word) {
    return (word - kLowBits) & ~word & kHighBits;
}

// The first byte that is `a` or `b` in the word, or sizeof(Word) when there is none.
std::size_t first_of(Word word, char a, char b) {
    const Word found = zero_bytes(word ^ (kLowBits * static_cast<unsigned char>(a))) |
                       zero_bytes(word ^ (kLowBits * static_cast<unsigned char>(b)));
    return found ? static_cast<std::size_t>(__builtin_ctzll(found)) / 8 : sizeof(Word);
}

// The first `count` bytes of `word`, blanks after them.
Word blanks_after(Word word, std::size_t count) {
    const Word kept = count >= sizeof(Word) ? ~Word{0} : (Word{1} << (8 * count)) - 1;
    return (word & kept) | (kBlanks & ~kept);
}

}  // namespace

std::size_t put_name_field(const char* name, char* at) {
    Word base;
    std::memcpy(&base, name, sizeof base);
    const std::size_t stop = first_of(base, '.', '\0');
    // A base of eight letters ends at the byte after the word.
    if (stop < sizeof(Word) || name[stop] == '\0' || name[stop] == '.') {
        // Where the name ends, or the extension begins, the column's blanks are written over
        // by blanks.
        if (name[stop] == '\0') {
            const Word word = blanks_after(base, stop);
            std::memcpy(at, &word, sizeof word);
            return stop;
        }
        std::uint32_t extension;
        std::memcpy(&extension, name + stop + 1, sizeof extension);
        const std::size_t length = first_of(extension, '\0', '\0');
        if (length <= kExtensionWidth) {
            const Word word = blanks_after(base, stop);
            std::memcpy(at, &word, sizeof word);
            const Word tail = blanks_after(extension, length);
            std::memcpy(at + kBaseWidth + 1, &tail, kExtensionWidth);
            return kBaseWidth + 1 + kExtensionWidth;
        }
    }
    return put_name_column(name, at);
}
#else
std::size_t put_name_field(const char* name, char* at) {
    return put_name_column(name, at);
}
#endif

std::size_t make_name_column(const char* name, char* column) {
    std::memset(column, ' ', kNameColumnSize);
    const std::size_t length = put_name_column(name, column);
    column[length] = '\0';
    return length;
}

}  // namespace listing
