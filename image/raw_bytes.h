// The bytes of a raw image, whole or in pieces, read through the host's calls; and the kind of
// an image file by its signature, for the readers that take only some kinds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace image {

class Bytes {
  public:
    virtual ~Bytes() = default;
    virtual std::int64_t size() const = 0;
    // All of `count` bytes at `offset` (which the caller keeps inside the size), or false.
    virtual bool read(std::int64_t offset, char* buffer, std::size_t count) = 0;
};

class MemoryBytes : public Bytes {
  public:
    MemoryBytes(const unsigned char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
    std::int64_t size() const override { return static_cast<std::int64_t>(size_); }
    bool read(std::int64_t offset, char* buffer, std::size_t count) override;

  private:
    const unsigned char* bytes_;
    std::size_t size_;
};

// A raw image in one or more pieces, each a host file held open read-only.
class PieceBytes : public Bytes {
  public:
    ~PieceBytes() override;
    void add(int handle, std::int64_t size);
    std::int64_t size() const override { return size_; }
    bool read(std::int64_t offset, char* buffer, std::size_t count) override;

  private:
    struct Piece {
        int handle;
        std::int64_t start;
        std::int64_t size;
    };
    std::vector<Piece> pieces_;
    std::int64_t size_ = 0;
};

// The container formats whose readers the library has, told by their signatures.
enum class Container { kRaw, kEwf, kVhd, kVmdk };

// Opens the image file at `path` read-only and tells its kind; a raw image's later pieces
// (.002, .003 after .001) are opened too. nullptr with the cause.
std::unique_ptr<PieceBytes> open_pieces(const std::string& path, Container* kind,
                                        std::string* cause);

// A file's bytes where they lie in the image, read straight from it in large pieces.
struct Run {
    std::int64_t file_offset;
    std::int64_t image_offset;
    std::int64_t length;
};

// How many of `count` bytes at `offset` a file of `size` bytes has (0 at or past its end).
inline std::size_t held_to_size(std::int64_t offset, std::size_t count, std::int64_t size) {
    if (offset >= size) return 0;
    return static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(count), size - offset));
}

// Why a file's bytes do not come: its chain of clusters ends early or loops.
constexpr const char* kChainEndsEarly = "its clusters end early or run in a loop";
// The cause given for the bytes at `at` of a file of `size` bytes that do not come, and why.
std::string shortfall(std::int64_t at, std::int64_t size, const char* why);

// Reads `count` bytes at `at` of the image: the count read, with the cause where it is short.
using ImageRead =
    std::function<long long(std::int64_t at, char* bytes, std::size_t count, std::string* cause)>;

// Up to `wanted` bytes (held to the file's size by the caller) at `offset` of a file of
// `file_size` bytes that lie in `runs` (in the file's order) of an image of `image_size`: the
// count, or -1 with the cause where not one byte comes. Bytes that the runs lack are damage
// (a chain that ends early or loops), not the file's end.
long read_runs(const std::vector<Run>& runs, std::int64_t file_size, std::int64_t image_size,
               std::int64_t offset, char* bytes, std::size_t wanted, const ImageRead& read,
               std::string* cause);

}  // namespace image
