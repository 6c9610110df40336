// The code-page conversions over any text. Whatever comes in, a host text that converts comes
// back from the code page byte for byte, every code-page text becomes UTF-8 that converts
// back to it, and the output conversion stays within its room.
//
// Input: one byte that chooses the code page (its value modulo the number of pages), then the
// text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/checks.h"
#include "code_page/code_page.h"

namespace fuzz {
namespace {

const char* const kCodePages[] = {"437", "850", "852", "858", "866"};
constexpr std::size_t kCodePageCount = sizeof kCodePages / sizeof kCodePages[0];

bool has_high_byte(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    }
    return false;
}

int test_one_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    require(code_page::choose(kCodePages[data[0] % kCodePageCount], true),
            "every listed code page is known");
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    std::string dos;
    if (code_page::to_dos(text, &dos)) {
        require(dos.size() <= text.size(), "no character takes more than one code-page byte");
        require(code_page::to_host(dos) == text, "a host text comes back as it went");
    }

    const std::string host = code_page::to_host(text);
    require(host.size() <= text.size() * code_page::kMostHostBytes,
            "the output conversion stays within its room");
    std::string back;
    require(code_page::to_dos(host, &back) && back == text,
            "every code-page text comes back from the host as it went");
    require(code_page::needs_conversion(text.data(), text.size()) == has_high_byte(text),
            "bytes above ASCII, and only they, are converted");
    return 0;
}

}  // namespace
}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::test_one_input(data, size);
}
