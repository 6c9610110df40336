// image/: disk images read without mounting them: raw (whole or in pieces), E01, VHD, VMDK
// and ISO images, their partition tables and file systems, through The Sleuth Kit (libtsk).
//
// An image is opened read-only and never written. Raw images are read through the host's
// calls, like every other host file; the container formats (E01, VHD, VMDK) are opened by the
// library's own readers, which open their pieces themselves, so this room and the host are the
// only two that open host files. Names inside are found without regard to case, and on FAT by
// the 8.3 name as well as by the long one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace image {

// Whether this build reads images at all (it does where libtsk was found).
bool available();

// A file system in the image: a partition of its table, or the whole image when it has none.
struct Volume {
    int number = 0;           // 1 for the first partition of the table; 0 for the whole image
    std::int64_t start = 0;   // in bytes from the image's start
    std::string type;         // what the table says of it ("DOS FAT16 (0x06)"); "" without one
    std::string file_system;  // as the library names it ("fat16", "ntfs"); "" when unreadable
    std::string fault;        // why its file system cannot be read, when it cannot
};

// A name in a folder inside the image.
struct Entry {
    std::string name;        // as the file system lists it (on FAT the long name)
    std::string short_name;  // on FAT the 8.3 name, where it differs; else empty
    bool directory = false;
    // On FAT, where the library gave bytes of the 8.3 name above 0x7E as '^' (a name DOS wrote
    // in its code page, "MÜLLER"): the name's bytes as the directory entry holds them.
    std::string short_name_bytes;
};

// A file inside the image, read at any offset. Every read is held to the file's size: bytes
// that a file of that size must have but that do not come are damage, not the file's end.
class File {
  public:
    virtual ~File() = default;
    // Up to `count` bytes at `offset`: the count (0 at the end), or -1 with the cause.
    virtual long read_at(std::int64_t offset, void* buffer, std::size_t count,
                         std::string* cause) = 0;
    virtual std::int64_t size() const = 0;
};

class Image {
  public:
    virtual ~Image() = default;
    const std::vector<Volume>& volumes() const { return volumes_; }
    // Why the partition table was not taken as it is, when it was not; the volumes were then
    // found by trying its entries' offsets and the image's start.
    const std::string& table_fault() const { return table_fault_; }
    // Every folder of the volume, its root first, each with its path ("/" and then names
    // joined by "/") and its files; deleted entries and volume labels left out. false with the
    // cause when a folder cannot be read (the folders read before it were visited).
    virtual bool walk(std::size_t volume,
                      const std::function<void(const std::string& folder,
                                               const std::vector<Entry>& files)>& visit,
                      std::string* cause) = 0;
    // The folders and files of the folder at `names` (none: the root), found without regard to
    // case; deleted entries and volume labels left out.
    virtual bool list(std::size_t volume, const std::vector<std::string>& names,
                      std::vector<Entry>* files, std::string* cause) = 0;
    // The file at `names` (folders then the file's name), found without regard to case.
    virtual std::unique_ptr<File> open(std::size_t volume, const std::vector<std::string>& names,
                                       std::string* cause) = 0;

  protected:
    std::vector<Volume> volumes_;
    std::string table_fault_;
};

// Deeper folders than any real file system's holds mean a loop that a walk's visited set did
// not catch.
constexpr int kDeepestFolder = 64;

// Opens the image at `path` read-only; a raw image's later pieces (.002, .003 after .001) are
// found from its first. nullptr with the cause.
std::unique_ptr<Image> open_image(const std::string& path, std::string* cause);
// An image held in memory (`bytes` must outlive it), as if it were a raw image file.
std::unique_ptr<Image> open_memory(const unsigned char* bytes, std::size_t size,
                                   std::string* cause);

// The cause given for every image where this build reads none.
constexpr const char* kNotInThisBuild =
    "this build reads no disk images (it was made without The Sleuth Kit, libtsk)";

// A partition's number as --find numbers them (0 for an image without a table), as the user
// writes it: decimal digits alone, at most 9999. false for any other text.
bool read_partition_number(const char* text, int* number);

// Names inside images compare as the listing compares them on the host: ASCII letters alike
// in either case.
bool same_name(const std::string& a, const std::string& b);

}  // namespace image
