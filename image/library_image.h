// The library's own reading of an image, which open_image and open_memory leave to the room's
// FAT reader where that serves the image: the tests hold that reader to it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "image/image.h"
#include "image/raw_bytes.h"

namespace image {

std::unique_ptr<Image> open_library_image(const std::string& path, std::string* cause);
std::unique_ptr<Image> open_library_memory(const unsigned char* bytes, std::size_t size,
                                           std::string* cause);
// Over bytes that outlive it: what an image that the FAT reader took turns to at damage.
std::unique_ptr<Image> open_library_bytes(Bytes& bytes, std::string* cause);

}  // namespace image
