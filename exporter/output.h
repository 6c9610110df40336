// The bytes of a text format, gathered in one buffer and written in large blocks to a host
// handle. The first failed write is kept and every later write is dropped, so a writer can go
// on to its end and the failure is reported once.
#pragma once

#include <cstddef>
#include <cstring>

namespace exporter {

class Output {
  public:
    // A JSON export writes five or six times the bytes of a listing: a quarter of the writes
    // that 64 KiB blocks took made it a tenth faster.
    static constexpr std::size_t kBufferSize = 256 * 1024;

    explicit Output(int handle) : handle_(handle) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void write(const char* bytes, std::size_t count) {
        if (kBufferSize - used_ < count) {
            drain();
            if (count >= kBufferSize) {
                write_through(bytes, count);
                return;
            }
        }
        copy(buffer_ + used_, bytes, count);
        used_ += count;
    }
    void write(const char* text) { write(text, std::strlen(text)); }
    void put(char c) {
        if (used_ == kBufferSize) drain();
        buffer_[used_++] = c;
    }
    // Room for `most` bytes written in place; commit() takes the first `used`.
    char* reserve(std::size_t most) {
        if (kBufferSize - used_ < most) drain();
        return buffer_ + used_;
    }
    void commit(std::size_t used) { used_ += used; }
    // false once a write has failed; error() is its system error number.
    bool flush() {
        drain();
        return error_ == 0;
    }
    int error() const { return error_; }

    // Most pieces are a few bytes: those are copied in two fixed-size moves that overlap,
    // without a call.
    static void copy(char* to, const char* from, std::size_t count) {
        if (count > 16) {
            std::memcpy(to, from, count);
        } else if (count >= 8) {
            std::memcpy(to, from, 8);
            std::memcpy(to + count - 8, from + count - 8, 8);
        } else if (count >= 4) {
            std::memcpy(to, from, 4);
            std::memcpy(to + count - 4, from + count - 4, 4);
        } else {
            for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
        }
    }

  private:
    void drain();
    void write_through(const char* bytes, std::size_t count);

    int handle_;
    int error_ = 0;
    std::size_t used_ = 0;
    char buffer_[kBufferSize];
};

}  // namespace exporter
