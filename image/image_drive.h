// A disk image as a drive of the DOS model: its file system, read-only, behind host paths of
// its own, served through the host's table of calls. Above this seam nothing knows a drive
// from a folder: the DOS model changes directory, opens, reads and seeks as it always does.
#pragma once

#include <string>

namespace image {

// The host's text of a name's bytes in the code page that DOS wrote them in.
using CodePageReader = std::string (*)(const std::string& bytes);

// Makes the image at `path` a drive root: its partition `partition` (as --find numbers them),
// or with -1 the first FAT volume, else the first one that can be read. The root's host path
// in *root; false with the cause. On FAT an entry is found by its long name too, but named
// by its 8.3 name, as DOS saw it; the bytes of one above 0x7E through `from_code_page`.
bool mount_drive(const std::string& path, int partition, CodePageReader from_code_page,
                 std::string* root, std::string* cause);

// Whether `path` is inside a mounted image, where nothing can be written.
bool is_image_path(const std::string& path);

// Every image drive let go and the host's table put back as it was before the first (for a
// test or a fuzz target that mounts many in one process).
void unmount_drives();

}  // namespace image
