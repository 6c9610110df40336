/*
 * Formats printf-style text and sends it to stdout or, between begin_capture and end_capture, to
 * one shared string, without locking.
 */
#include "platform/console.h"

#include <cstdarg>
#include <cstdio>

#include "platform/host.h"

namespace console {
namespace {

// Listings into a file or a pipe go out in large blocks.
constexpr std::size_t kOutputBufferSize = 64 * 1024;

char output_buffer[kOutputBufferSize];
bool capturing = false;
std::string captured;

void append_formatted(const char* format, va_list arguments) {
    char text[512];
    // The first vsnprintf uses up the list it is given, so it gets a copy and the original stays
    // fresh for a second pass.
    va_list copy;
    va_copy(copy, arguments);
    int length = std::vsnprintf(text, sizeof text, format, copy);
    va_end(copy);
    if (length < 0) return;
    std::size_t size = static_cast<std::size_t>(length);
    // 511 characters fit with their NUL; at 512 the text was cut and is formatted again at full
    // size.
    if (size < sizeof text) {
        captured.append(text, size);
        return;
    }
    std::string long_text(size + 1, '\0');
    std::vsnprintf(&long_text[0], long_text.size(), format, arguments);
    captured.append(long_text, 0, size);
}

}  // namespace

void setup() {
    if (!host::stdout_is_terminal()) {
        // Must run before the first output; the buffer is static because stdout uses it until
        // exit.
        std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
    }
}

void print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    if (capturing) {
        append_formatted(format, arguments);
    } else {
        std::vfprintf(stdout, format, arguments);
    }
    va_end(arguments);
}

void flush() {
    std::fflush(stdout);
}

void begin_capture() {
    capturing = true;
    captured.clear();
}

std::string end_capture() {
    capturing = false;
    std::string text;
    text.swap(captured);
    return text;
}

}  // namespace console
