/*
 * Empties the buffer to the handle; after a failed write it still empties, dropping the bytes.
 */
#include "exporter/output.h"

#include "host/host.h"

namespace exporter {

void Output::write_through(const char* bytes, std::size_t count) {
    if (error_ == 0) error_ = host::write_file(handle_, bytes, count);
}

void Output::drain() {
    if (used_ > 0) write_through(buffer_, used_);
    used_ = 0;
}

}  // namespace exporter
