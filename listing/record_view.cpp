#include "listing/record_view.h"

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

std::size_t make_name_column(const char* name, char* column) {
    std::memset(column, ' ', kNameColumnSize);
    const std::size_t length = put_name_column(name, column);
    column[length] = '\0';
    return length;
}

}  // namespace listing
