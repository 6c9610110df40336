// The walk of a volume's folders, one rule for every reader of the room: each folder visited
// once, its root first, then the folders below it in the order they are listed.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "image/image.h"

namespace image {

// `read(folder, &files, &folders, cause)` lists one folder (by the reader's key for it): its
// files, and its folders with their keys; false with the cause where it cannot.
template <typename Key, typename Read, typename Visit>
bool walk_folders(Key folder, const std::string& path, int depth, Read& read, const Visit& visit,
                  std::set<Key>* visited, std::string* cause) {
    if (depth > kDeepestFolder || !visited->insert(folder).second) return true;
    std::vector<Entry> files;
    std::vector<std::pair<Key, std::string>> folders;
    if (!read(folder, &files, &folders, cause)) {
        *cause = path + ": " + *cause;
        return false;
    }
    visit(path, files);
    for (const auto& below : folders) {
        const std::string inside = path == "/" ? "/" + below.second : path + "/" + below.second;
        if (!walk_folders(below.first, inside, depth + 1, read, visit, visited, cause)) return false;
    }
    return true;
}

}  // namespace image
