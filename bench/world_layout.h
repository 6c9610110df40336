// What the benchmark's world generator promises and the driver relies on: the directories the
// one-directory and subtree jobs list, and how many records each holds at every size, so
// that those jobs print the same lines whatever the size of the index.
#pragma once

#include <string>

namespace bench_world {

constexpr char kOneDirectory[] = "C:\\D0001\\SUB02\\";
constexpr long long kOneDirectoryRecords = 500;
constexpr char kSubtree[] = "C:\\D0007\\";
constexpr long long kSubtreeRecords = 3000;
// Where bench/run links the program in drive C's folder, beside the index set it lists.
constexpr char kProgramLink[] = "VEX/quorvel";
// The two fixed groups need room among the records spread over the other directories.
constexpr long long kMinRecords = 2 * (kOneDirectoryRecords + kSubtreeRecords);

// The path below the drive's root with host separators: "D0001/SUB02/" for C:\D0001\SUB02\.
inline std::string below_root(const std::string& dos_path) {
    std::string path;
    for (std::size_t at = 3; at < dos_path.size(); ++at)
        path += dos_path[at] == '\\' ? '/' : dos_path[at];
    return path;
}

}  // namespace bench_world
