// The Sleuth Kit's library, loaded on the first image opened (image/tsk_library.cpp).
#pragma once

#include <string>

namespace image {

// Loads the library, once; false with the cause where it is not installed or lacks a call.
bool load_tsk(std::string* cause);
// The library's own entry `name`, once loaded.
void* tsk_call(const char* name);

// The library allocates what a file system's records say they hold (a hostile ext2 inode of
// 26 KB said 257 MB, which the library copied in for each look at it): its allocations are
// refused above the largest image opened so far and 64 MiB. Each image is announced here.
void allow_allocations_for(long long image_size);

}  // namespace image
