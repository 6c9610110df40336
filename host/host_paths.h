// What the host files share beyond the path texts of host.h: the case-blind lookup of an
// entry.
#pragma once

#include <cstddef>
#include <string>

namespace host {

// Shared: ASCII letters alike in either case.
bool same_ignoring_case(const std::string& a, const std::string& b);
// Shared: what find_entry does on every host.
bool find_entry_ignoring_case(const std::string& folder, const std::string& name,
                              std::string* found);

}  // namespace host
