#include "console/console.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "code_page/code_page.h"
#include "host/host.h"
#include "bytes/text_copy.h"

namespace console {
namespace {

// Listings into a file or a pipe go out in large blocks: the system's copy into a file costs
// least per byte from 256 KiB on.
constexpr std::size_t kOutputBufferSize = 256 * 1024;
constexpr char kShownForControl = '?';
constexpr unsigned char kDelete = 0x7F;

// The buffer holds bytes as the host is to get them. While the code page is converted, bytes
// that are built in place in the code page are built at the buffer's end and converted from
// there to where they are held: the bytes built, `kMostHostBytes` times as many and a piece of
// the conversion more fit from the held bytes' end to the buffer's, so the conversion never
// writes over a byte it has yet to read.
char output_buffer[kOutputBufferSize];
constexpr std::size_t kConversionPiece = 16;
bool converting = false;
bool to_terminal = false;
bool failed = false;
int failure_error = 0;
void (*report_failure)(int error) = nullptr;
bool capturing = false;
std::string captured;

}  // namespace

detail::OutputRoom detail::room = {output_buffer, 0, sizeof output_buffer, true, true};

namespace {

// What is held: the inlined reserve() and commit() step it.
std::size_t& held = detail::room.held;
char* held_bytes() {
    return detail::room.buffer;
}
std::size_t room_size() {
    return detail::room.size;
}

void update_direct() {
    detail::room.direct_host = !capturing && !to_terminal && !failed;
    detail::room.direct = detail::room.direct_host && !converting;
}

// The room that `count` bytes of the code page take held, converted: those bytes, placed to
// be converted in place (see output_buffer), as many times as each can become and a piece.
constexpr std::size_t converted_room(std::size_t count) {
    return (code_page::kMostHostBytes + 1) * count + kConversionPiece;
}
// The most bytes of the code page that one conversion into the buffer takes.
constexpr std::size_t kMostConverted =
    (kOutputBufferSize - kConversionPiece) / (code_page::kMostHostBytes + 1);

// From here on every byte is dropped: what was to be shown is lost, and the program ends.
void note_failure(int error) {
    failed = true;
    failure_error = error;
    held = 0;
    update_direct();
    if (report_failure) report_failure(error);
}

bool write_held() {
    if (failed) return false;
    if (held == 0) return true;
    const int error = host::write_output(held_bytes(), held);
    held = 0;
    if (error != 0) note_failure(error);
    return !failed;
}

bool append(const char* bytes, std::size_t count) {
    if (capturing) {
        captured.append(bytes, count);
        return true;
    }
    if (failed) return false;
    while (count > 0) {
        std::size_t take = 0;
        if (converting) {
            take = count < kMostConverted ? count : kMostConverted;
            if (code_page::kMostHostBytes * take > room_size() - held && !write_held()) {
                return false;
            }
            held += code_page::to_host_bytes(bytes, take, held_bytes() + held);
        } else {
            if (held == room_size() && !write_held()) return false;
            take = room_size() - held;
            if (take > count) take = count;
            std::memcpy(held_bytes() + held, bytes, take);
            held += take;
        }
        bytes += take;
        count -= take;
    }
    return !to_terminal || write_held();
}

// Where a line of the code page of at most `most` bytes is built to be converted: the buffer's
// end, written to the buffer first where it lacks the room.
std::size_t converted_most = 0;
char* converted_place(std::size_t most) {
    if (converted_room(most) > room_size() - held) write_held();
    converted_most = most;
    return held_bytes() + room_size() - most;
}

// Where reserve() lets a line be built while capturing.
std::string capture_room;

// Line feeds and tabs count too, so a line's own ending must be added after its text went through
// put_printable().
bool is_control(unsigned char byte) {
    return byte < 0x20 || byte == kDelete;
}

// The C1 controls: CSI (0x9B) and the like, as bytes or as the characters U+0080-U+009F.
constexpr std::uint32_t kFirstC1 = 0x80;
constexpr std::uint32_t kLastC1 = 0x9F;

bool is_c1(std::uint32_t byte_or_character) {
    return byte_or_character >= kFirstC1 && byte_or_character <= kLastC1;
}

}  // namespace

void setup(void (*on_failure)(int error)) {
    report_failure = on_failure;
    to_terminal = host::stdout_is_terminal();
    update_direct();
}

void follow_code_page() {
    if (converting == code_page::converting()) return;
    if (!write_held()) return;
    converting = !converting;
    update_direct();
}

bool print(const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(text, sizeof text, format, copy);
    va_end(copy);
    bool written = !failed;
    if (length >= 0) {
        const std::size_t size = static_cast<std::size_t>(length);
        if (size < sizeof text) {
            written = append(text, size);
        } else {
            std::string long_text(size + 1, '\0');
            std::vsnprintf(&long_text[0], long_text.size(), format, arguments);
            written = append(long_text.data(), size);
        }
    }
    va_end(arguments);
    return written;
}

char* detail::reserve_slowly(std::size_t most, bool host_bytes) {
    if (capturing) {
        capture_room.resize(most);
        return &capture_room[0];
    }
    // After a failure the line is built where nothing is held any more, and dropped.
    if (converting && !host_bytes && !failed) return converted_place(most);
    if (most > room_size() - held) write_held();
    return held_bytes() + held;
}

bool detail::commit_slowly(std::size_t used, bool host_bytes) {
    if (capturing) {
        captured.append(capture_room, 0, used);
        return true;
    }
    if (failed) return false;
    if (converting && !host_bytes) {
        // Built at the buffer's end, as converted_place gave it.
        const char* const place = held_bytes() + room_size() - converted_most;
        held += code_page::to_host_bytes(place, used, held_bytes() + held);
    } else {
        held += used;
    }
    return !to_terminal || write_held();
}

bool is_terminal() {
    return to_terminal;
}

bool is_capturing() {
    return capturing;
}

bool flush() {
    return write_held();
}

bool output_failed() {
    return failed;
}

int output_error() {
    return failure_error;
}

void put_printable(const char* text, std::size_t length, char* out) {
    put_printable(text, length, out, code_page::output_form());
}

void put_printable(const char* text, std::size_t length, char* out, code_page::OutputForm form) {
    for (std::size_t i = 0; i < length;) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        std::size_t next = i;
        std::uint32_t character = 0;
        if (byte < 0x80 || form == code_page::OutputForm::kConverted) {
            out[i] = is_control(byte) ? kShownForControl : text[i];
            ++i;
        } else if (form == code_page::OutputForm::kBytesAsStored ||
                   !code_page::next_utf8(text, length, &next, &character)) {
            // A byte of its own: on a UTF-8 host a stray one, which no character holds.
            out[i] = is_c1(byte) ? kShownForControl : text[i];
            ++i;
        } else {
            for (const bool shown = is_c1(character); i < next; ++i) {
                out[i] = shown ? kShownForControl : text[i];
            }
        }
    }
}

void printable_copy(const char* text, std::size_t length, char* out, std::size_t size) {
    const std::size_t copied = bytes::copy_text(out, size, text, length).length;
    if (to_terminal) put_printable(out, copied, out);
}

// Bytes already held stay in the buffer and are not part of the capture.
void begin_capture() {
    capturing = true;
    update_direct();
    captured.clear();
}

std::string end_capture() {
    capturing = false;
    update_direct();
    std::string text;
    // The swap also leaves `captured` empty.
    text.swap(captured);
    return text;
}

void set_terminal(bool terminal) {
    to_terminal = terminal;
    update_direct();
}

}  // namespace console
