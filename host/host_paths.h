// What the host files share beyond the path texts of host.h: the case-blind lookup of an
// entry, a broken-down time.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {

// Shared: the fields of a broken-down time as the host calls give them.
inline LocalTime local_time_of(const std::tm& local) {
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

// Shared: ASCII letters alike in either case.
bool same_ignoring_case(const std::string& a, const std::string& b);
// Shared: what find_entry does on every host.
bool find_entry_ignoring_case(const std::string& folder, const std::string& name,
                              std::string* found);
// Shared: what list_folder does on every host.
bool list_folder_entries(const std::string& folder, std::vector<FolderEntry>* entries);

}  // namespace host
