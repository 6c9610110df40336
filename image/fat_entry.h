// A FAT directory entry's 8.3 name, as the library shows it and as DOS wrote it: one rule for
// the library's path and for this room's own FAT reader, so that both name an entry alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace image {

constexpr std::size_t kFatEntrySize = 32;

// The 8.3 name of the 32-byte entry as the library shows it: the name's bytes, then the
// extension's (after a dot where its first is shown), spaces and bytes 0xFF left out, the
// lower-case flags of later systems applied, and '^' for every other byte above 0x7E.
std::string fat_shown_name(const unsigned char* entry);

// What the library takes for an 8.3 entry (a file, a folder, a label, a deleted one) and
// lists; others it passes over: an 8.3 name with a byte DOS forbids or a space inside it, a
// first cluster past the volume's last that ends no chain, a size past the volume's data, a
// size without a cluster, or nothing in it at all. `clusters` and `cluster_size` are the
// volume's, `bits` its FAT's.
bool fat_entry_taken(const unsigned char* entry, std::uint32_t clusters,
                     std::int64_t cluster_size, int bits);

// The 8.3 name's bytes as the entry holds them, where they agree with `shown` (which has '^'
// for each byte above 0x7E); else "".
std::string fat_name_bytes(const unsigned char* entry, const std::string& shown);

}  // namespace image
