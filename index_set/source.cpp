/*
 * Supplies record bytes by offset, either through a handle and a table of read, seek and size
 * calls, or from a file inside a disk image. Errors travel as numbers that cause() turns into
 * text.
 */
#include "index_set/source.h"

#include <cerrno>

#include "dos/dos.h"
#include "host/host.h"

namespace index_set {

std::string Source::cause(int error) const {
    return host::error_text(error);
}

const HandleCalls kDosHandle = {dos::read_file, dos::seek_file, dos::file_size};
const HandleCalls kHostHandle = {host::read_file, host::seek_file, host::file_size};

int HandleSource::open_at(std::int64_t offset) {
    // Seeks even when position_ already equals offset; position_ changes only on success.
    if (const int failed = calls_->seek(handle_, offset)) return failed;
    position_ = offset;
    return 0;
}

long HandleSource::read_at(std::int64_t offset, void* buffer, std::size_t count, int* error) {
    if (offset != position_) {
        if (const int failed = open_at(offset)) {
            *error = failed;
            return -1;
        }
    }
    const long got = calls_->read(handle_, buffer, count, error);
    if (got > 0) position_ += got;
    return got;
}

std::int64_t HandleSource::size() {
    return calls_->size(handle_);
}

long ImageFileSource::read_at(std::int64_t offset, void* buffer, std::size_t count, int* error) {
    const long got = file_->read_at(offset, buffer, count, &cause_);
    // The number only marks the failure: the text stays in cause_, which cause() returns whatever
    // number it gets.
    if (got < 0) *error = EIO;
    return got;
}

std::string ImageFileSource::cause(int) const {
    return cause_;
}

}  // namespace index_set
