// The Sleuth Kit's library, loaded on the first image opened (image/tsk_library.cpp).
#pragma once

#include <string>

namespace image {

// Loads the library, once; false with the cause where it is not installed or lacks a call.
bool load_tsk(std::string* cause);
// The library's own entry `name`, once loaded.
void* tsk_call(const char* name);

}  // namespace image
