#include "listing/record_view.h"

#include <cstdio>
#include <cstring>

namespace {

RecordText text_within(const unsigned char* start, const unsigned char* end) {
    const void* nul = std::memchr(start, '\0', static_cast<std::size_t>(end - start));
    const unsigned char* stop = nul ? static_cast<const unsigned char*>(nul) : end;
    return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(stop - start)};
}

}  // namespace

bool view_record(const FileIndexRecord& record, RecordView* view) {
    namespace layout = record_layout;
    const std::size_t length = record_length(record);
    if (length < layout::kMinListedLength || length > layout::kMaxLength) return false;
    const unsigned char* bytes = record.bytes;
    view->name_field = reinterpret_cast<const char*>(bytes + layout::kName);
    std::memcpy(view->name, bytes + layout::kName, layout::kNameSize);
    view->name[layout::kNameSize] = '\0';
    view->status = bytes[layout::kStatus];
    view->file_stamp = get_u32(bytes + layout::kFileStamp);
    view->file_size = static_cast<std::int32_t>(get_u32(bytes + layout::kFileSize));
    view->compressed_size = static_cast<std::int32_t>(get_u32(bytes + layout::kCompressedSize));
    view->archive_stamp = get_u32(bytes + layout::kArchiveStamp);
    view->expiry_date = get_u16(bytes + layout::kExpiryDate);
    const unsigned char* end = bytes + layout::kLengthSize + length;
    view->directory = text_within(bytes + layout::kDirectory, end);
    // The description starts after the directory's NUL; a directory cut by the record's end
    // leaves it empty.
    const std::size_t after = layout::kDirectory + view->directory.length + 1;
    view->description =
        after < layout::kLengthSize + length ? text_within(bytes + after, end) : RecordText{"", 0};
    return true;
}

RecordStatus derive_status(unsigned char status, std::uint16_t expiry_date, std::uint16_t today) {
    RecordStatus result;
    if (status == record_layout::kDeletedStatus) {
        result.text = "Deleted";
        result.deleted = true;
        result.active = false;
    }
    if (expiry_date != 0 && expiry_date < today) {
        result.text = "Expired";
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

bool passes_directory_test(const RecordText& directory, const char* requested, bool subtree) {
    const std::size_t wanted = std::strlen(requested);
    if (subtree ? directory.length < wanted : directory.length != wanted) return false;
    return std::memcmp(directory.start, requested, wanted) == 0;
}

void make_name_column(const char* name, char* column) {
    const char* dot = std::strchr(name, '.');
    if (!dot) {
        std::snprintf(column, kNameColumnSize, "%s", name);
        return;
    }
    std::snprintf(column, kNameColumnSize, "%-8.*s %-3s", static_cast<int>(dot - name), name,
                  dot + 1);
}
