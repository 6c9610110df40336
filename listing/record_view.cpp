#include "listing/record_view.h"

#include <cstdint>
#include <cstring>

#include "console/byte_words.h"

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

DirectoryTest prepare_directory_test(const char* requested, std::size_t length, bool subtree) {
    DirectoryTest test{requested, length, subtree, 0, 0};
    // In memory order, whatever the host's byte order.
    unsigned char head[sizeof test.head] = {};
    unsigned char mask[sizeof test.head_mask] = {};
    const std::size_t filled = length < sizeof head ? length : sizeof head;
    std::memcpy(head, requested, filled);
    std::memset(mask, 0xFF, filled);
    std::memcpy(&test.head, head, sizeof head);
    std::memcpy(&test.head_mask, mask, sizeof mask);
    return test;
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

namespace {

using console::Word;

// The first byte of the word that is `a` or `b`, or sizeof(Word) when there is none.
std::size_t first_of(Word word, char a, char b) {
    return console::first_marked_byte(console::marked_bytes(word, a) |
                                      console::marked_bytes(word, b));
}

}  // namespace

std::size_t put_name_field(const char* name, char* at) {
    const Word base = console::load_word(name);
    const std::size_t stop = first_of(base, '.', '\0');
    // A base of eight letters ends at the byte after the word.
    if (stop < sizeof(Word) || name[stop] == '\0' || name[stop] == '.') {
        // Where the name ends, or the extension begins, the column's blanks are written over
        // by blanks.
        if (name[stop] == '\0') {
            const Word word = console::kept_bytes(base, stop, ' ');
            std::memcpy(at, &word, sizeof word);
            return stop;
        }
        const Word extension = console::load_four(name + stop + 1);
        const std::size_t length = first_of(extension, '\0', '\0');
        if (length <= kExtensionWidth) {
            const Word word = console::kept_bytes(base, stop, ' ');
            std::memcpy(at, &word, sizeof word);
            const Word tail = console::kept_bytes(extension, length, ' ');
            std::memcpy(at + kBaseWidth + 1, &tail, kExtensionWidth);
            return kBaseWidth + 1 + kExtensionWidth;
        }
    }
    return put_name_column(name, at);
}

std::size_t make_name_column(const char* name, char* column) {
    std::memset(column, ' ', kNameColumnSize);
    const std::size_t length = put_name_column(name, column);
    column[length] = '\0';
    return length;
}

}  // namespace listing
