/*
 * Reads the 8.3 name out of a raw FAT directory entry and judges whether the entry's name, cluster
 * and size are plausible for its volume. The shown form is lossy, since high bytes become '^', so
 * fat_name_bytes goes back to the entry and returns its stored bytes only if they match a shown
 * name position by position. No state is kept between calls.
 */
#include "image/fat_entry.h"

#include "image/image.h"

namespace image {
namespace {

constexpr unsigned char kLongNamePiece = 0x0f;
constexpr unsigned char kDeleted = 0xe5;
// A first byte of 0xE5 is kept as 0x05, which is not taken for a deleted entry.
constexpr unsigned char kKeptE5 = 0x05;
// These two are bits of entry byte 12, while kAttributeVolume, equal in value to kLowerBase, is a
// bit of byte 11.
constexpr unsigned char kLowerBase = 0x08;
constexpr unsigned char kLowerExtension = 0x10;
constexpr unsigned char kAttributeVolume = 0x08;
// A byte the library leaves out of a name, as erased flash holds it.
constexpr unsigned char kErased = 0xff;

char shown_byte(unsigned char byte, bool lower) {
    if (byte > 0x7e) return '^';
    return static_cast<char>(lower && byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
}

std::uint32_t le16(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0] | p[1] << 8);
}

// A byte that DOS allows in an 8.3 name.
bool allowed(unsigned char c) {
    return !(c < 0x20 || c == '"' || (c >= '*' && c <= ',') || c == '.' || c == '/' ||
             (c >= ':' && c <= '?') || (c >= '[' && c <= ']') || c == '|');
}

bool sound_name(const unsigned char* entry) {
    const unsigned char* name = entry;
    const unsigned char* extension = entry + 8;
    // 0x05 lies below 0x20 and a dot is forbidden, so allowed() would refuse both; a space passes
    // allowed() but may not come first.
    if ((name[0] != kKeptE5 && name[0] != '.' && !allowed(name[0])) || name[0] == ' ') return false;
    // A second dot passes only after a first one, so ".." is accepted and "A." is not.
    if (name[1] == '.' ? name[0] != '.' : !allowed(name[1])) return false;
    for (int i = 2; i < 8; ++i) {
        if (!allowed(name[i])) return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (!allowed(extension[i])) return false;
    }
    // Labels may have spaces inside, so they skip the padding checks below.
    if (entry[11] & kAttributeVolume) return true;
    for (int i = 1; i < 7; ++i) {
        if (name[i] == ' ' && name[i + 1] != ' ') return false;
    }
    return !(extension[1] == ' ' && extension[2] != ' ');
}

}  // namespace

std::string fat_shown_name(const unsigned char* entry) {
    std::string name;
    for (int i = 0; i < 8; ++i) {
        if (entry[i] != ' ' && entry[i] != kErased) name += shown_byte(entry[i], entry[12] & kLowerBase);
    }
    for (int i = 0; i < 3; ++i) {
        const unsigned char byte = entry[8 + i];
        if (byte == ' ' || byte == kErased) continue;
        if (i == 0) name += '.';
        name += shown_byte(byte, entry[12] & kLowerExtension);
    }
    return name;
}

bool fat_entry_taken(const unsigned char* entry, std::uint32_t clusters,
                     std::int64_t cluster_size, int bits) {
    const std::uint32_t cluster = le16(entry + 26) | le16(entry + 20) << 16;
    const std::uint32_t size = le16(entry + 28) | le16(entry + 30) << 16;
    const std::uint32_t ends = bits == 12 ? 0xff8 : bits == 16 ? 0xfff8 : 0x0ffffff8;
    bool empty = cluster == 0 && size == 0;
    for (int field : {14, 16, 18, 22, 24}) empty = empty && le16(entry + field) == 0;
    // Clusters count from 2, so with 100 clusters the last is 101; on FAT12, 102 to 0xff7 are
    // refused.
    return !empty && !(cluster > clusters + 1 && cluster < ends) &&
           size <= static_cast<std::int64_t>(clusters) * cluster_size &&
           !(size > 0 && cluster == 0) && sound_name(entry);
}

std::string fat_name_bytes(const unsigned char* entry, const std::string& shown) {
    // Not a long name's piece, nor a free or deleted entry.
    if (entry[11] == kLongNamePiece || entry[0] == 0x00 || entry[0] == kDeleted) return "";
    auto trimmed = [&](std::size_t from, std::size_t count) {
        std::string part(reinterpret_cast<const char*>(entry) + from, count);
        // For a part that is all spaces, npos + 1 wraps to 0 and the whole part is erased.
        part.erase(part.find_last_not_of(' ') + 1);
        return part;
    };
    std::string name = trimmed(0, 8);
    if (!name.empty() && name[0] == static_cast<char>(kKeptE5)) name[0] = static_cast<char>(kDeleted);
    const std::string extension = trimmed(8, 3);
    if (!extension.empty()) name += "." + extension;
    // A 0xFF byte is kept here but left out of the shown name, so such an entry fails on length.
    if (name.size() != shown.size()) return "";
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(name[i]);
        // A shown '^' may be a high byte or a real '^'.
        const bool agrees = shown[i] == '^' ? byte > 0x7e || byte == '^'
                                            : same_name(name.substr(i, 1), shown.substr(i, 1));
        if (!agrees) return "";
    }
    return name;
}

}  // namespace image
