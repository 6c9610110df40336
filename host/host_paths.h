// What the host files share: path texts made of a root and names, and the case-blind lookup
// of an entry. Each host file supplies only the facts in which hosts differ, below.
#pragma once

#include <cstddef>
#include <string>

namespace host {

// Host facts, one definition in each host file.
// The length of the root that begins `path` ("/", "C:\", "\\server\share\"), 0 when the path
// is relative.
std::size_t root_length(const std::string& path);
bool is_separator(char c);
// The separator the host writes.
char separator();

// Shared: ASCII letters alike in either case.
bool same_ignoring_case(const std::string& a, const std::string& b);
// Shared: what find_entry does on every host.
bool find_entry_ignoring_case(const std::string& folder, const std::string& name,
                              std::string* found);

}  // namespace host
