/*
 * Gives the bytes of an image, from host files or memory, as one range of offsets. open_pieces
 * tells the container from the ends of the first file and, for a raw image, adds the numbered
 * files after it, which PieceBytes::read joins. read_runs does the like one level up: it maps a
 * file's offsets to image offsets by a list of runs and leaves the reading to its caller's
 * function.
 */
#include "image/raw_bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host.h"

namespace image {
namespace {

// A VHD's footer fills the last 512 bytes, so a tail of just this size begins with the footer's
// signature.
constexpr std::size_t kSignatureBytes = 512;

// compare stops at the text's end, so a text shorter than the prefix is simply no match.
bool has_prefix(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// E01, VHD (its footer at the end, and a copy at the start of a dynamic one) or VMDK; else raw.
Container container_of(const std::string& head, const std::string& tail) {
    if (has_prefix(head, "EVF\x09\x0d\x0a\xff")) return Container::kEwf;
    if (has_prefix(head, "conectix") || has_prefix(tail, "conectix")) return Container::kVhd;
    if (has_prefix(head, "KDMV") || has_prefix(head, "# Disk DescriptorFile"))
        return Container::kVmdk;
    return Container::kRaw;
}

// The name of the piece after `path` ("disk.001" -> "disk.002"), or "" where the name ends in
// no number after a dot.
std::string next_piece(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot + 1 == path.size()) return "";
    const std::string digits = path.substr(dot + 1);
    // Six digits at most, so that the next number, up to 1000000, fits next with its terminator.
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 6) return "";
    char next[8];
    std::snprintf(next, sizeof next, "%0*lu", static_cast<int>(digits.size()),
                  std::strtoul(digits.c_str(), nullptr, 10) + 1);
    // A number that outgrows its width ends the series: "disk.009" gives "disk.010", but
    // "disk.999" gives "".
    if (std::strlen(next) != digits.size()) return "";
    return path.substr(0, dot + 1) + next;
}

// In a file under 512 bytes both ends are the whole file. A short read counts as failure.
bool read_piece_ends(int handle, std::int64_t size, std::string* head, std::string* tail) {
    head->assign(std::min<std::int64_t>(size, kSignatureBytes), '\0');
    tail->assign(std::min<std::int64_t>(size, kSignatureBytes), '\0');
    int error = 0;
    if (host::seek_file(handle, 0) != 0 ||
        host::read_file(handle, &(*head)[0], head->size(), &error) !=
            static_cast<long>(head->size()) ||
        host::seek_file(handle, size - static_cast<std::int64_t>(tail->size())) != 0 ||
        host::read_file(handle, &(*tail)[0], tail->size(), &error) !=
            static_cast<long>(tail->size())) {
        return false;
    }
    return true;
}

}  // namespace

std::string shortfall(std::int64_t at, std::int64_t size, const char* why) {
    char text[200];
    std::snprintf(text, sizeof text, "no bytes at byte %lld of a file of %lld bytes (%s)",
                  static_cast<long long>(at), static_cast<long long>(size), why);
    return text;
}

// Checks no bounds: the caller has to keep the range inside size().
bool MemoryBytes::read(std::int64_t offset, char* buffer, std::size_t count) {
    std::memcpy(buffer, bytes_ + offset, count);
    return true;
}

// The handles passed to add belong to this object from then on.
PieceBytes::~PieceBytes() {
    for (const Piece& piece : pieces_) host::close_file(piece.handle);
}

// Each piece starts where the last ended: sizes 1000 and 500 start at 0 and 1000. That keeps
// pieces_ sorted, as the search in read needs.
void PieceBytes::add(int handle, std::int64_t size) {
    pieces_.push_back({handle, size_, size});
    size_ += size;
}

// Reads across the joins: with pieces of 1000 and 500 bytes, 200 bytes at 900 are 100 from the
// first and 100 from the start of the second. On false the buffer may be partly filled.
bool PieceBytes::read(std::int64_t offset, char* buffer, std::size_t count) {
    while (count > 0) {
        // Finds the first piece that ends after the offset, so an offset right on a join belongs
        // to the later piece.
        auto piece = std::upper_bound(
            pieces_.begin(), pieces_.end(), offset,
            [](std::int64_t at, const Piece& p) { return at < p.start + p.size; });
        if (piece == pieces_.end()) return false;
        const std::int64_t within = offset - piece->start;
        const std::size_t here = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(count), piece->size - within));
        if (host::seek_file(piece->handle, within) != 0) return false;
        std::size_t done = 0;
        while (done < here) {
            int error = 0;
            const long got = host::read_file(piece->handle, buffer + done, here - done, &error);
            if (got <= 0) return false;
            done += static_cast<std::size_t>(got);
        }
        buffer += here;
        offset += static_cast<std::int64_t>(here);
        count -= here;
    }
    return true;
}

std::unique_ptr<PieceBytes> open_pieces(const std::string& path, Container* kind,
                                        std::string* cause) {
    int handle = -1;
    if (const int error = host::open_read_only(path, &handle)) {
        *cause = error == EINVAL ? "no image file" : host::error_text(error);
        return nullptr;
    }
    auto pieces = std::make_unique<PieceBytes>();
    const long long size = host::file_size(handle);
    std::string head, tail;
    if (size < 0 || !read_piece_ends(handle, size, &head, &tail)) {
        host::close_file(handle);
        *cause = "the image cannot be read";
        return nullptr;
    }
    // pieces owns the handle from here, so later returns need not close it.
    pieces->add(handle, size);
    *kind = container_of(head, tail);
    // A container comes back with its first file alone, as the caller opens it by path.
    if (*kind != Container::kRaw) return pieces;
    // Stops at the first name that does not open or is empty; pieces after a gap are not looked
    // for.
    for (std::string piece = next_piece(path); !piece.empty(); piece = next_piece(piece)) {
        int next = -1;
        if (host::open_read_only(piece, &next) != 0) break;
        const long long piece_size = host::file_size(next);
        if (piece_size <= 0) {
            host::close_file(next);
            break;
        }
        pieces->add(next, piece_size);
    }
    if (pieces->size() == 0) {
        *cause = "the image is empty";
        return nullptr;
    }
    return pieces;
}

// The runs must be sorted by file offset and not overlap. Returns a short count if anything was
// read before a failure, and -1 with the cause only if nothing was.
long read_runs(const std::vector<Run>& runs, std::int64_t file_size, std::int64_t image_size,
               std::int64_t offset, char* bytes, std::size_t wanted, const ImageRead& read,
               std::string* cause) {
    std::size_t done = 0;
    while (done < wanted) {
        const std::int64_t at = offset + static_cast<std::int64_t>(done);
        // Finds the first run that starts after the offset; the one before it is the candidate.
        // With runs of 4096 bytes at 0 and 4096, offset 5000 finds the end and steps back to the
        // second, 904 bytes in.
        auto run = std::upper_bound(runs.begin(), runs.end(), at,
                                    [](std::int64_t o, const Run& r) { return o < r.file_offset; });
        // Before the first run, or past the end of the candidate: no run holds this byte.
        if (run == runs.begin() || at >= (run - 1)->file_offset + (run - 1)->length) {
            if (done > 0) break;
            *cause = shortfall(at, file_size, kChainEndsEarly);
            return -1;
        }
        --run;
        const std::int64_t within = at - run->file_offset;
        const std::size_t piece = static_cast<std::size_t>(std::min<std::int64_t>(
            static_cast<std::int64_t>(wanted - done), run->length - within));
        std::string fault;
        const long long got = read(run->image_offset + within, bytes + done, piece, &fault);
        if (got > 0) done += static_cast<std::size_t>(got);
        if (got != static_cast<long long>(piece)) {
            if (done > 0) break;
            // Tells an image that was cut short from a failed read inside it, where the reader's
            // own fault is the better cause.
            const bool past_end =
                run->image_offset + within + (got > 0 ? got : 0) >= image_size;
            *cause = past_end ? shortfall(at, file_size, "the image ends before the file: cut short")
                              : fault;
            return -1;
        }
    }
    return static_cast<long>(done);
}

}  // namespace image
