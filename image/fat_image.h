// FAT12, FAT16 and FAT32 read straight from a raw image, without the library: a drive's
// folders and its file index, and the sets that the export finds and reads, are then read as
// fast as from a folder, and the library (tens of milliseconds and megabytes to load) is not
// loaded at all. It serves only what it is sure of; everything else (a container, another
// file system, an extended or GPT table, a table or a volume it finds odd, a volume cut short)
// it leaves to the library, so that a drive lists and an export reads and fails as through
// the library.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "image/image.h"
#include "image/raw_bytes.h"

namespace image {

// The raw image at `path` (whole or in pieces) as one FAT volume: its partition `partition`
// (as --find numbers them), or with -1 its first, where that is FAT. nullptr where it is not
// one that this reader serves.
std::unique_ptr<Image> open_fat_drive(const std::string& path, int partition);
// The same for an image held in memory (`bytes` must outlive it).
std::unique_ptr<Image> open_fat_memory(const unsigned char* bytes, std::size_t size,
                                       int partition);
// The same for any bytes (a fuzz target's image whose rest is zeros).
std::unique_ptr<Image> open_fat_bytes(std::unique_ptr<Bytes> bytes, int partition);

// The library's reading of the same bytes (which outlive it); nullptr with the cause.
using LibraryReading = std::function<std::unique_ptr<Image>(Bytes& bytes, std::string* cause)>;

// The image in `bytes` with every volume the library finds in it, numbered, placed and named
// as the library gives them, where each is a FAT volume that this reader serves: it then
// takes the bytes. nullptr, the bytes left where they are, for any other image. Once a volume
// shows damage, or a thing that no system writes, `library` (where given) reads the image
// from the next call on, and that call too.
std::unique_ptr<Image> open_fat_image(std::unique_ptr<Bytes>& bytes, LibraryReading library);

}  // namespace image
