// Where libtsk was not found (the Windows cross build among them): every image is refused,
// with the reason.
#include "image/image.h"

namespace image {

bool available() {
    return false;
}

std::unique_ptr<Image> open_image(const std::string&, std::string* cause) {
    *cause = kNotInThisBuild;
    return nullptr;
}

std::unique_ptr<Image> open_memory(const unsigned char*, std::size_t, std::string* cause) {
    *cause = kNotInThisBuild;
    return nullptr;
}

}  // namespace image
