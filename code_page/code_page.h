// code_page/: the DOS code pages and UTF-8.
//
// The code page of the archive's texts. Records, patterns and DOS paths are bytes of a DOS
// code page; the host speaks UTF-8 (or, in the C locale, plain bytes). Texts are converted
// where they cross between the two: host names, the arguments, QUORVEL and standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace code_page {

constexpr const char* kVariable = "QUORVEL_CODEPAGE";
constexpr const char* kDefault = "437";
// Texts left as the bytes they are.
constexpr const char* kNone = "none";
// The most UTF-8 bytes that one code-page byte becomes.
constexpr std::size_t kMostHostBytes = 3;

// Takes the code page named by `setting` (nullptr: the default), converting only when the
// host's texts are UTF-8 and the setting is not "none". false, and nothing converted, when
// the setting names no code page this program knows.
bool choose(const char* setting, bool host_is_utf8);
bool converting();

// How the archive's bytes reach the host: converted out of the code page (whose characters
// hold no control), or as stored to a host that reads them as UTF-8, or as stored to a host
// that takes each byte as a character of its own, 0x80-0x9F being controls there.
enum class OutputForm { kConverted, kUtf8AsStored, kBytesAsStored };
OutputForm output_form();
// "437", "850", ... or "none"; and the list of what may be chosen, for a message.
const char* chosen_name();
const char* known_names();

// Code-page text to host text: every byte has its character.
std::string to_host(const std::string& dos);
// Host text to code-page text; false when it holds a character that the code page lacks, or
// is not UTF-8.
bool to_dos(const std::string& host, std::string* dos);
// Standard output's bytes: writes at most kMostHostBytes * count bytes to `out` and returns
// how many it wrote. Also in place, `dos` lying in the same buffer as `out`, no nearer its
// start than 2 * count + 16 bytes: every byte is read before a write reaches it.
std::size_t to_host_bytes(const char* dos, std::size_t count, char* out);
// Whether bytes that to_host_bytes would change stand in `bytes`.
bool needs_conversion(const char* bytes, std::size_t count);

// Texts that must be UTF-8 (every format of the export): each byte that is no part of a UTF-8
// character becomes U+FFFD. Writes at most kMostHostBytes * length bytes to `out`, which is
// not `text`, and returns how many it wrote.
std::size_t put_valid_utf8(const char* text, std::size_t length, char* out);
std::string valid_utf8(const std::string& text);

// The UTF-8 character that starts at `*at` of the `size` bytes of `text`: true, with `*at`
// moved past it; false for bytes that are not UTF-8 (overlong forms and surrogates included).
bool next_utf8(const char* text, std::size_t size, std::size_t* at, std::uint32_t* character);

}  // namespace code_page
