// A plain view of a record's fields, for the tests that hold the listing's lines to printf
// formats and its texts to their bounds: the listing itself reads each field where it lies.
// The directory is found by the listing's own record_directory.
#pragma once

#include <cstdint>
#include <cstring>

#include "index_set/record.h"
#include "listing/record_view.h"

namespace reference {

struct RecordView {
    char name[index_set::record_layout::kNameSize + 1];  // the name field, always terminated
    unsigned char status;
    index_set::PackedStamp file_stamp;
    std::int32_t file_size;
    std::int32_t compressed_size;
    index_set::PackedStamp archive_stamp;
    std::uint16_t expiry_date;
    listing::RecordText directory;
    const char* end;              // the record's end
    const unsigned char* record;  // the bytes viewed, its length word first
};

// false when the record is too short to hold the fields the listing reads, as
// listing::is_listable decides.
inline bool view_record(const index_set::FileIndexRecord& record, RecordView* view) {
    namespace layout = index_set::record_layout;
    const unsigned char* bytes = record.bytes;
    if (!listing::is_listable(bytes)) return false;
    std::memcpy(view->name, bytes + layout::kName, layout::kNameSize);
    view->name[layout::kNameSize] = '\0';
    view->status = bytes[layout::kStatus];
    view->file_stamp = index_set::get_u32(bytes + layout::kFileStamp);
    view->file_size = static_cast<std::int32_t>(index_set::get_u32(bytes + layout::kFileSize));
    view->compressed_size =
        static_cast<std::int32_t>(index_set::get_u32(bytes + layout::kCompressedSize));
    view->archive_stamp = index_set::get_u32(bytes + layout::kArchiveStamp);
    view->expiry_date = index_set::get_u16(bytes + layout::kExpiryDate);
    view->end = listing::record_end(bytes);
    view->directory = listing::record_directory(bytes);
    view->record = bytes;
    return true;
}

// The description: it starts after the directory's NUL, and is empty when the record ends
// first.
inline listing::RecordText view_description(const RecordView& view) {
    const char* after = view.directory.start + view.directory.length + 1;
    return after < view.end ? listing::text_within(after, view.end) : listing::RecordText{"", 0};
}

}  // namespace reference
