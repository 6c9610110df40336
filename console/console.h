// console/: standard output and the terminal.
//
// Standard output, the program's only output stream. Every text the program shows goes
// through print(); tests can capture it instead of letting it reach the terminal.
//
// A failed write to standard output is kept: from then on every byte is dropped and each
// print, put or commit says false, so that the run stops where it stands. The program is told
// at once, says so on standard error and ends with its failure status, as saying nothing
// would report success.
#pragma once

#include <cstddef>
#include <string>

#include "code_page/code_page.h"

namespace console {

// Decides once whether standard output is a terminal: there each print goes out at once,
// elsewhere in large blocks. `on_failure` is told of a failed write, once, as it fails.
void setup(void (*on_failure)(int error) = nullptr);

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
bool print(const char* format, ...);
// Room for `most` bytes of output, to be written in place; commit() then takes the first
// `used` of them. Lines are built this way straight into the output buffer, a few
// instructions each when the buffer has room: the rest is left to the calls below. Like
// print(), commit() and put_built() are false once output has failed.
char* reserve(std::size_t most);
bool commit(std::size_t used);

namespace detail {
// The output buffer as reserve() and commit() see it, which holds bytes as the host is to get
// them. `direct` holds while the bytes built simply pile up in the buffer: not while capturing,
// on a terminal (each line goes out at once), after a failed write, nor while the code page is
// converted (they are converted as they enter). `direct_host` is the same for bytes built as
// the host is to get them (put_host_built), which are not converted.
struct OutputRoom {
    char* buffer;
    std::size_t held;
    std::size_t size;
    bool direct;
    bool direct_host;
};
extern OutputRoom room;
char* reserve_slowly(std::size_t most, bool host_bytes = false);
bool commit_slowly(std::size_t used, bool host_bytes = false);
}  // namespace detail

// Called after each choice of code page that output is to follow: it sends what is held as it
// was chosen to, and converts what comes from then on.
void follow_code_page();

inline char* reserve(std::size_t most) {
    detail::OutputRoom& room = detail::room;
    if (room.direct && most <= room.size - room.held) return room.buffer + room.held;
    return detail::reserve_slowly(most);
}

namespace detail {
template <bool HostBytes, class Build>
inline bool put(std::size_t most, Build build) {
    OutputRoom& room = detail::room;
    if ((HostBytes ? room.direct_host : room.direct) && most <= room.size - room.held) {
        room.held += build(room.buffer + room.held);
        return true;
    }
    return commit_slowly(build(reserve_slowly(most, HostBytes)), HostBytes);
}
}  // namespace detail

// reserve() and commit() in one: `build` writes at most `most` bytes at the place it is given
// and returns how many it wrote. The buffer's room is looked at once, and where it has room
// nothing else is: a line that only piles up cannot fail.
template <class Build>
inline bool put_built(std::size_t most, Build build) {
    return detail::put<false>(most, build);
}

// put_built() for a build that writes the bytes as the host is to get them, the code page's
// characters already converted where the code page is: they go out, and are captured, as they
// are. The listing's lines, converted as they are built.
template <class Build>
inline bool put_host_built(std::size_t most, Build build) {
    return detail::put<true>(most, build);
}

inline bool commit(std::size_t used) {
    detail::OutputRoom& room = detail::room;
    if (room.direct) {
        room.held += used;
        return true;
    }
    return detail::commit_slowly(used);
}
bool is_terminal();
bool is_capturing();
// Writes what is held; false once a write has failed.
bool flush();
bool output_failed();
// The host's error number of the write that failed; 0 while none has.
int output_error();

// A run of lines built as the host is to get them, the buffer's room looked at once for many
// of them: where such bytes simply pile up in the buffer, the place after what is held, and in
// *lines how many lines of at most `most` bytes fit there (at least one: the buffer is written
// first where none does); nullptr where they do not (capturing, a terminal, output failed, or
// the write just made failed), and each line then goes through put_host_built. The lines built
// are then held by host_lines_built, given where the last one ends.
inline char* host_lines_room(std::size_t most, std::size_t* lines) {
    detail::OutputRoom& room = detail::room;
    if (!room.direct_host) return nullptr;
    if (most > room.size - room.held && !flush()) return nullptr;
    *lines = (room.size - room.held) / most;
    return room.buffer + room.held;
}
inline void host_lines_built(const char* end) {
    detail::room.held = static_cast<std::size_t>(end - detail::room.buffer);
}

// Texts that come from outside (records, host folder names, the command line) are shown
// through this copy: on a terminal every control becomes '?', so that no stored text can move
// the cursor, retitle the window or hide a line; to a file or pipe they stay as stored.
// Copies at most `size` - 1 bytes of `text` (ending earlier at a NUL) and terminates `out`.
void printable_copy(const char* text, std::size_t length, char* out, std::size_t size);
// The `length` bytes of `text` as a terminal is to get them, into `out` (which may be `text`
// itself), byte for byte: each control byte as '?', and the C1 controls as the host would
// take them (code_page::output_form): none where the code page is converted, the bytes
// 0x80-0x9F where bytes go out as stored, each byte of the characters U+0080-U+009F (and a
// stray such byte) where UTF-8 goes out as stored.
void put_printable(const char* text, std::size_t length, char* out);
// The same rule for bytes that reach the host in `form`, whatever the listing's: the export's
// messages, host texts on a UTF-8 host, take kUtf8AsStored, which shows every C1 control as '?'
// whether it stands as a character or as a stray byte.
void put_printable(const char* text, std::size_t length, char* out, code_page::OutputForm form);

// Test support: while capturing, print() appends to a string instead of writing.
void begin_capture();
std::string end_capture();
// Test support: as if standard output were a terminal or not.
void set_terminal(bool terminal);

}  // namespace console
