// The text description of an index set, read into the bytes of its files. The format is
// described in program/make_index_set/README.md. Nothing here touches the host;
// make_index_set.cpp writes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "index_set/index_set.h"

namespace program::make_index_set {

// A calendar date without time of day; the day the description's "today" stands for.
struct CalendarDate {
    int year = 1980;
    int month = 1;
    int day = 1;
};

struct IndexSetDescription {
    std::string id = index_set::kDefaultId;
    // Size of the options/status file; nothing means no such file.
    std::optional<std::size_t> options_size = index_set::kOptionsRecordSize;
    bool write_volume_index = true;
    bool write_file_index = true;
    bool write_group_index = true;
    // Content of an extra DISK.FIL; nothing means DISK.FIL is left alone.
    std::optional<std::string> disk_fil;
    // The DOS code page that the records' texts are stored in, from the description's UTF-8;
    // "none" stores their bytes as they are written.
    std::string code_page = "none";
    // The file index: the records and raw stretches in the order given.
    std::string file_index;
};

struct DescriptionError {
    int line = 0;
    std::string field;  // the key, the block header or the line the message is about
    std::string message;
};

// The ID names files, so it is kept to three characters that cannot change the folder.
constexpr char kIndexIdRule[] = "an index-set ID is exactly three characters, none of \\ / : .";
bool is_valid_index_id(const std::string& id);

// Reads a whole description. On failure returns false and says which line and field are wrong.
bool read_index_set_text(const std::string& text, const CalendarDate& today,
                         IndexSetDescription* out, DescriptionError* error);

// The keys a description may give, a line for each kind of block, as the help lists them.
std::string description_keys();

// The options/status file of `size` bytes: a readable signature, then zeros.
std::string options_file_bytes(std::size_t size);

}  // namespace program::make_index_set
