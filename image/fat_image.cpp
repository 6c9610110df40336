#include "image/fat_image.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "image/fat_entry.h"
#include "image/folder_walk.h"
#include "image/raw_bytes.h"

namespace image {
namespace {

// The partition table's and every check's unit; a volume's own sectors may be larger.
constexpr std::int64_t kSector = 512;
// A folder holds at most 65,536 entries, as on DOS: a chain that goes on is read no further.
constexpr std::int64_t kLargestFolder = 65536 * 32;
// The FAT is read a block at a time, as a chain goes through it.
constexpr std::size_t kFatBlock = 64 * 1024;
constexpr unsigned char kAttributeLongName = 0x0f;
constexpr unsigned char kAttributeVolume = 0x08;
constexpr unsigned char kAttributeDirectory = 0x10;
constexpr unsigned char kDeleted = 0xe5;
// A long name's pieces are numbered up to 15 (and marked 0x40 on the last), as the library
// takes them.
constexpr unsigned char kLastLongNamePiece = 0x4f;

std::uint32_t le16(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0] | p[1] << 8);
}
std::uint32_t le32(const unsigned char* p) {
    return le16(p) | le16(p + 2) << 16;
}

bool has_text(const unsigned char* bytes, const char* text) {
    return std::memcmp(bytes, text, std::strlen(text)) == 0;
}

// Where a FAT volume keeps what.
struct Geometry {
    std::int64_t start = 0;        // the volume's first byte in the image
    std::int64_t cluster_size = 0;  // in bytes
    std::int64_t fat = 0;          // the first FAT's first byte in the image
    std::int64_t fat_end = 0;      // and the byte after its last
    std::int64_t root = 0;         // FAT12 and FAT16: the root folder's first byte
    std::int64_t root_size = 0;    // and its size in bytes
    std::int64_t data = 0;         // cluster 2's first byte
    std::uint32_t clusters = 0;    // clusters 2 to clusters + 1 hold data
    std::uint32_t root_cluster = 0;  // FAT32: the root folder's first cluster
    int bits = 0;                  // 12, 16 or 32
};

// Whether `boot` is the boot sector of a FAT volume as DOS and its successors format one,
// every field sane, the whole volume inside the image; where it is, its geometry.
bool read_boot(const unsigned char* boot, std::int64_t start, std::int64_t image_size,
               Geometry* geometry) {
    if (boot[510] != 0x55 || boot[511] != 0xaa || (boot[0] != 0xeb && boot[0] != 0xe9))
        return false;
    const std::uint32_t sector = le16(boot + 11);
    const std::uint32_t per_cluster = boot[13];
    const std::uint32_t reserved = le16(boot + 14);
    const std::uint32_t fats = boot[16];
    const std::uint32_t root_entries = le16(boot + 17);
    const std::uint32_t media = boot[21];
    const std::uint32_t fat16_size = le16(boot + 22);
    const std::uint64_t total = le16(boot + 19) != 0 ? le16(boot + 19) : le32(boot + 32);
    const std::uint64_t fat_size = fat16_size != 0 ? fat16_size : le32(boot + 36);
    if ((sector != 512 && sector != 1024 && sector != 2048 && sector != 4096) ||
        per_cluster == 0 || per_cluster > 128 || (per_cluster & (per_cluster - 1)) != 0 ||
        reserved == 0 || fats < 1 || fats > 2 || (media < 0xf8 && media != 0xf0) || total == 0 ||
        fat_size == 0) {
        return false;
    }
    const std::uint64_t root_sectors = (root_entries * kFatEntrySize + sector - 1) / sector;
    const std::uint64_t first_data = reserved + fats * fat_size + root_sectors;
    if (first_data >= total) return false;
    const std::uint64_t clusters = (total - first_data) / per_cluster;
    const int bits = clusters < 4085 ? 12 : clusters < 65525 ? 16 : 32;
    if (clusters == 0 || clusters > 0x0ffffff5 - 2 ||
        fat_size * sector * 8 / static_cast<std::uint64_t>(bits) < clusters + 2) {
        return false;
    }
    if (bits == 32 ? fat16_size != 0 || root_entries != 0 : root_entries == 0) return false;
    if (start >= image_size || static_cast<std::uint64_t>(image_size - start) / sector < total)
        return false;
    geometry->start = start;
    geometry->cluster_size = static_cast<std::int64_t>(sector) * per_cluster;
    geometry->fat = start + static_cast<std::int64_t>(reserved) * sector;
    geometry->fat_end = geometry->fat + static_cast<std::int64_t>(fat_size * sector);
    geometry->root = geometry->fat + static_cast<std::int64_t>(fats * fat_size * sector);
    geometry->root_size = bits == 32 ? 0 : static_cast<std::int64_t>(root_entries) * kFatEntrySize;
    geometry->data = start + static_cast<std::int64_t>(first_data * sector);
    geometry->clusters = static_cast<std::uint32_t>(clusters);
    geometry->bits = bits;
    if (bits == 32) {
        geometry->root_cluster = le32(boot + 44);
        if (geometry->root_cluster < 2 || geometry->root_cluster > clusters + 1) return false;
    }
    return true;
}

// A boot sector that names its file system FAT, where DOS 4 and later write it.
bool says_fat(const unsigned char* boot) {
    return (boot[38] == 0x29 && has_text(boot + 54, "FAT")) ||
           (boot[66] == 0x29 && has_text(boot + 82, "FAT"));
}

// The signatures of the other partition tables the library looks for at the image's start,
// and of the other file systems it looks for in a volume: where one is found, the library
// may see the image otherwise, and it decides.
bool other_table_signs(Bytes& bytes) {
    unsigned char head[4096 + 8] = {};
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::int64_t>(bytes.size(), sizeof head));
    if (!bytes.read(0, reinterpret_cast<char*>(head), count)) return true;
    for (std::size_t at : {512, 1024, 2048, 4096}) {
        if (has_text(head + at, "EFI PART")) return true;
    }
    const unsigned char bsd[] = {0x57, 0x45, 0x56, 0x82};
    const unsigned char* sector1 = head + 512;
    return std::memcmp(sector1, bsd, 4) == 0 || std::memcmp(sector1 + 64, bsd, 4) == 0 ||
           (head[508] == 0xda && head[509] == 0xbe) || (sector1[508] == 0xda && sector1[509] == 0xbe) ||
           has_text(head, "ER") || has_text(sector1, "PM");
}

bool other_file_system_signs(Bytes& bytes, std::int64_t start, const unsigned char* boot) {
    auto has = [&](std::int64_t at, const char* text) {
        char found[8] = {};
        const std::size_t length = std::strlen(text);
        if (start + at + static_cast<std::int64_t>(length) > bytes.size()) return false;
        return bytes.read(start + at, found, length) && std::memcmp(found, text, length) == 0;
    };
    return has_text(boot + 3, "NTFS") || has_text(boot + 3, "EXFAT") || has(1080, "\x53\xef") ||
           has(1024, "H+") || has(1024, "HX") || has(32769, "CD001");
}

// Whether a volume's boot sector holds bytes where a DOS table's entries give a size (its
// boot code may lie there): the library may take them for a table.
bool reads_as_table(const unsigned char* sector) {
    for (int slot = 0; slot < 4; ++slot) {
        if (le32(sector + 446 + 16 * slot + 12) != 0) return true;
    }
    return false;
}

// A DOS table's primary entry.
struct TableEntry {
    std::int64_t start;
    std::int64_t size;
    unsigned type;
};

// The library's names of the DOS table's types that hold FAT where DOS, Windows and Linux's
// tools make it; a volume of another type is left to the library.
struct TypeName {
    unsigned type;
    const char* name;
};
constexpr TypeName kTypeNames[] = {
    {0x01, "DOS FAT12 (0x01)"},          {0x04, "DOS FAT16 (0x04)"},
    {0x06, "DOS FAT16 (0x06)"},          {0x0b, "Win95 FAT32 (0x0b)"},
    {0x0c, "Win95 FAT32 (0x0c)"},        {0x0e, "Win95 FAT16 (0x0e)"},
    {0x11, "DOS FAT12 Hidden (0x11)"},   {0x14, "DOS FAT16 Hidden (0x14)"},
    {0x16, "DOS FAT16 Hidden (0x16)"},   {0x1b, "Win95 FAT32 Hidden (0x1b)"},
    {0x1c, "Win95 FAT32 Hidden (0x1c)"}, {0x1e, "Win95 FAT16 Hidden (0x1e)"},
    {0x83, "Linux (0x83)"},
};

// The library's name of a table entry's type; "" for one not above.
std::string type_name(unsigned type) {
    for (const TypeName& known : kTypeNames) {
        if (known.type == type) return known.name;
    }
    return "";
}

// The volumes of a DOS table of primary entries alone, in order, none past the image's end
// nor over another; false for any table that is not plainly that.
bool read_table(const unsigned char* sector, std::int64_t image_size,
                std::vector<TableEntry>* entries) {
    if (sector[510] != 0x55 || sector[511] != 0xaa) return false;
    if (has_text(sector + 3, "NTFS") || has_text(sector + 3, "MSDOS") ||
        has_text(sector + 3, "MSWIN") || has_text(sector + 3, "EXFAT") || says_fat(sector)) {
        return false;
    }
    bool ended = false;
    for (int slot = 0; slot < 4; ++slot) {
        const unsigned char* entry = sector + 446 + 16 * slot;
        const unsigned type = entry[4];
        const std::int64_t start = static_cast<std::int64_t>(le32(entry + 8)) * kSector;
        const std::int64_t size = static_cast<std::int64_t>(le32(entry + 12)) * kSector;
        if (entry[0] != 0x00 && entry[0] != 0x80) return false;
        if (type == 0 && start == 0 && size == 0) {
            ended = true;
            continue;
        }
        const bool extended = type == 0x05 || type == 0x0f || type == 0x85;
        const bool gpt = type == 0xee || type == 0xef;
        if (ended || type == 0 || start == 0 || size == 0 || extended || gpt ||
            start + size > image_size ||
            (!entries->empty() && entries->back().start + entries->back().size > start)) {
            return false;
        }
        entries->push_back({start, size, type});
    }
    return !entries->empty();
}

// A name found in a folder, with where its bytes lie.
struct Found {
    Entry entry;
    std::uint32_t cluster = 0;
    std::int64_t size = 0;
};

// A long name gathered from its pieces, which come before its 8.3 entry, the last first: a
// piece marked first, or of another checksum, starts a name anew; the 8.3 entry that follows
// takes the name gathered, as the library takes it.
class LongName {
  public:
    void piece(const unsigned char* entry) {
        const unsigned ordinal = entry[0] & 0x1fu;
        if ((entry[0] & 0x40) || entry[13] != checksum_) {
            units_.clear();
            checksum_ = entry[13];
            regular_ = entry[0] != kDeleted && (entry[0] & 0x40) && ordinal > 0;
        } else {
            regular_ = regular_ && ordinal == next_;
        }
        next_ = ordinal - 1;
        static const int kOffsets[] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
        std::vector<std::uint16_t> piece;
        for (int offset : kOffsets) piece.push_back(static_cast<std::uint16_t>(le16(entry + offset)));
        if (units_.size() + piece.size() <= kLongestName) units_.insert(units_.begin(), piece.begin(), piece.end());
        gathered_ = true;
    }
    // The name gathered, in UTF-8 ("" for none), and gathering begins anew. `sound` says
    // whether it is one that the systems write for the 8.3 `entry`: every piece in its order,
    // their checksum the entry's, UTF-16 that means something.
    std::string take(const unsigned char* entry, bool* sound) {
        std::string name;
        *sound = !gathered_ || (regular_ && next_ == 0 && checksum_ == checksum(entry) &&
                                !units_.empty() && units_[0] != 0);
        for (std::size_t i = 0; gathered_ && i < units_.size() && units_[i] != 0; ++i) {
            std::uint32_t unit = units_[i];
            if (unit >= 0xd800 && unit < 0xdc00 && i + 1 < units_.size() &&
                units_[i + 1] >= 0xdc00 && units_[i + 1] < 0xe000) {
                unit = 0x10000 + ((unit - 0xd800) << 10) + (units_[++i] - 0xdc00u);
            } else if (unit >= 0xd800 && unit < 0xe000) {
                unit = '^';
                *sound = false;
            }
            append_utf8(unit, &name);
        }
        units_.clear();
        gathered_ = false;
        return name;
    }
    void drop() {
        units_.clear();
        gathered_ = false;
    }

  private:
    // UTF-16 units; past the longest name (255 characters) a piece is passed over.
    static constexpr std::size_t kLongestName = 511;

    static unsigned char checksum(const unsigned char* entry) {
        unsigned char sum = 0;
        for (int i = 0; i < 11; ++i) sum = static_cast<unsigned char>(((sum & 1) << 7) + (sum >> 1) + entry[i]);
        return sum;
    }

    static void append_utf8(std::uint32_t unit, std::string* name) {
        if (unit < 0x80) {
            name->push_back(static_cast<char>(unit));
        } else if (unit < 0x800) {
            name->push_back(static_cast<char>(0xc0 | unit >> 6));
            name->push_back(static_cast<char>(0x80 | (unit & 0x3f)));
        } else if (unit < 0x10000) {
            name->push_back(static_cast<char>(0xe0 | unit >> 12));
            name->push_back(static_cast<char>(0x80 | (unit >> 6 & 0x3f)));
            name->push_back(static_cast<char>(0x80 | (unit & 0x3f)));
        } else {
            name->push_back(static_cast<char>(0xf0 | unit >> 18));
            name->push_back(static_cast<char>(0x80 | (unit >> 12 & 0x3f)));
            name->push_back(static_cast<char>(0x80 | (unit >> 6 & 0x3f)));
            name->push_back(static_cast<char>(0x80 | (unit & 0x3f)));
        }
    }

    std::vector<std::uint16_t> units_;
    unsigned char checksum_ = 0;
    bool gathered_ = false;
    bool regular_ = false;
    unsigned next_ = 0;  // the ordinal the next piece must have
};

bool is_dot(const std::string& name) {
    return name == "." || name == "..";
}

class FatFile : public File {
  public:
    FatFile(Bytes& bytes, std::vector<Run> runs, std::int64_t size)
        : bytes_(bytes), runs_(std::move(runs)), size_(size) {}
    std::int64_t size() const override { return size_; }
    long read_at(std::int64_t offset, void* buffer, std::size_t count,
                 std::string* cause) override {
        const std::size_t wanted = held_to_size(offset, count, size_);
        if (wanted == 0) return 0;
        Bytes& bytes = bytes_;
        return read_runs(runs_, size_, bytes.size(), offset, static_cast<char*>(buffer), wanted,
                         [&bytes](std::int64_t at, char* into, std::size_t piece, std::string* fault) {
                             if (bytes.read(at, into, piece)) return static_cast<long long>(piece);
                             *fault = "the image cannot be read at byte " + std::to_string(at);
                             return -1LL;
                         },
                         cause);
    }

  private:
    Bytes& bytes_;
    std::vector<Run> runs_;
    std::int64_t size_;
};

// One FAT volume of the image.
class FatVolume {
  public:
    // Watching for damage, folders are read to the end of their chains as the library reads
    // them; else up to their end marks, where DOS stops.
    FatVolume(Bytes& bytes, const Geometry& geometry, bool watch)
        : bytes_(bytes), geometry_(geometry), watch_(watch) {}

    // Whether something read so far is damage or a thing that no system writes, which the
    // library may read otherwise.
    bool damaged() const { return damaged_; }

    bool walk(const std::function<void(const std::string&, const std::vector<Entry>&)>& visit,
              std::string* cause) {
        std::set<std::uint32_t> folders_met = {root()};
        auto read = [this, &folders_met](std::uint32_t folder, std::vector<Entry>* files,
                                         std::vector<std::pair<std::uint32_t, std::string>>* folders,
                                         std::string* fault) {
            return each_entry(folder, [&](const Found& found) {
                if (found.entry.directory) {
                    // Two folders in one cluster, or a folder inside itself.
                    if (!folders_met.insert(found.cluster).second) damaged_ = true;
                    folders->emplace_back(found.cluster, found.entry.name);
                } else {
                    files->push_back({found.entry.name, found.entry.short_name, false, ""});
                }
                return true;
            }, fault);
        };
        std::set<std::uint32_t> visited;
        return walk_folders(root(), "/", 0, read, visit, &visited, cause);
    }

    bool list(const std::vector<std::string>& names, std::vector<Entry>* files,
              std::string* cause) {
        std::uint32_t folder = root();
        for (const std::string& name : names) {
            Found found;
            if (!find(folder, name, true, &found, cause)) return false;
            folder = found.cluster;
        }
        return each_entry(folder, [&](const Found& found) {
            files->push_back(found.entry);
            return true;
        }, cause);
    }

    std::unique_ptr<File> open(const std::vector<std::string>& names, std::string* cause) {
        std::uint32_t folder = root();
        std::string path;
        Found found;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const bool last = i + 1 == names.size();
            path += "/" + names[i];
            if (!find(folder, names[i], !last, &found, cause)) {
                if (cause->empty()) *cause = path + ": no such " + (last ? "file" : "folder");
                return nullptr;
            }
            folder = found.cluster;
        }
        if (names.empty()) {
            *cause = "/: no such file";
            return nullptr;
        }
        if (found.size > bytes_.size()) {
            *cause = path + ": it says it holds " + std::to_string(found.size) +
                     " bytes, more than the image's " + std::to_string(bytes_.size());
            return nullptr;
        }
        std::vector<Run> runs = file_runs(found.cluster, found.size);
        std::int64_t held = 0;
        for (const Run& run : runs) held += run.length;
        if (held < found.size) damaged_ = true;  // its chain ends early or loops
        return std::make_unique<FatFile>(bytes_, std::move(runs), found.size);
    }

  private:
    // The root folder, which on FAT12 and FAT16 lies in no cluster.
    static constexpr std::uint32_t kRoot = 0;

    std::uint32_t root() const { return geometry_.bits == 32 ? geometry_.root_cluster : kRoot; }
    bool is_cluster(std::uint32_t cluster) const {
        return cluster >= 2 && cluster <= geometry_.clusters + 1;
    }
    std::int64_t cluster_at(std::uint32_t cluster) const {
        return geometry_.data + static_cast<std::int64_t>(cluster - 2) * geometry_.cluster_size;
    }

    // The FAT's entry for `cluster` (which is one), or false where it cannot be read.
    bool next_cluster(std::uint32_t cluster, std::uint32_t* next) {
        const std::int64_t at = geometry_.bits == 12 ? cluster + cluster / 2
                                                     : static_cast<std::int64_t>(cluster) * (geometry_.bits / 8);
        unsigned char bytes[4] = {};
        for (int i = 0; i < geometry_.bits / 8 + (geometry_.bits == 12); ++i) {
            if (!fat_byte(at + i, &bytes[i])) return false;
        }
        if (geometry_.bits == 12) {
            const std::uint32_t pair = le16(bytes);
            *next = cluster % 2 == 0 ? pair & 0xfff : pair >> 4;
        } else if (geometry_.bits == 16) {
            *next = le16(bytes);
        } else {
            *next = le32(bytes) & 0x0fffffff;
        }
        return true;
    }

    bool fat_byte(std::int64_t at, unsigned char* byte) {
        const std::int64_t block = at / static_cast<std::int64_t>(kFatBlock);
        if (block != fat_block_) {
            fat_block_ = -1;
            const std::int64_t from = geometry_.fat + block * static_cast<std::int64_t>(kFatBlock);
            const std::int64_t end = std::min<std::int64_t>(from + kFatBlock, geometry_.fat_end);
            if (from >= end) return false;
            fat_.resize(static_cast<std::size_t>(end - from));
            if (!bytes_.read(from, reinterpret_cast<char*>(fat_.data()), fat_.size())) return false;
            fat_block_ = block;
        }
        const std::size_t within = static_cast<std::size_t>(at % static_cast<std::int64_t>(kFatBlock));
        if (within >= fat_.size()) return false;
        *byte = fat_[within];
        return true;
    }

    std::uint32_t end_mark() const {
        return geometry_.bits == 12 ? 0xff8 : geometry_.bits == 16 ? 0xfff8 : 0x0ffffff8;
    }

    // Whether `next` ends a chain (or marks a bad cluster, which no chain goes on through).
    bool ends_chain(std::uint32_t next) const {
        const std::uint32_t bad = geometry_.bits == 12 ? 0xff7 : geometry_.bits == 16 ? 0xfff7 : 0x0ffffff7;
        return next >= bad;
    }

    // The runs of the file of `size` bytes that starts at `cluster`: as far as its chain goes
    // through clusters that the volume has, and not past a cluster met twice.
    std::vector<Run> file_runs(std::uint32_t cluster, std::int64_t size) {
        std::vector<Run> runs;
        std::map<std::uint32_t, std::uint32_t> taken;  // first cluster -> last, runs before the one built
        const std::int64_t count = (size + geometry_.cluster_size - 1) / geometry_.cluster_size;
        std::uint32_t first = cluster, last = cluster;
        // The run from `first` to `last`, up to the first cluster of it that an earlier run has.
        auto close_run = [&]() {
            std::uint32_t end = last;
            auto after = taken.upper_bound(first);
            bool repeated = false;
            if (after != taken.begin() && std::prev(after)->second >= first) {
                end = first - 1;
                repeated = true;
            } else if (after != taken.end() && after->first <= last) {
                end = after->first - 1;
                repeated = true;
            }
            if (end + 1 > first) {
                const std::int64_t offset = runs.empty() ? 0 : runs.back().file_offset + runs.back().length;
                const std::int64_t length = static_cast<std::int64_t>(end - first + 1) * geometry_.cluster_size;
                runs.push_back({offset, cluster_at(first), length});
                taken[first] = end;
            }
            return !repeated;
        };
        if (count == 0 || !is_cluster(cluster)) return runs;
        for (std::int64_t k = 1; k < count; ++k) {
            std::uint32_t next = 0;
            if (!next_cluster(last, &next) || ends_chain(next) || !is_cluster(next)) break;
            if (next == last + 1) {
                last = next;
                continue;
            }
            if (!close_run()) return runs;
            first = last = next;
        }
        close_run();
        return runs;
    }

    // Calls `each` with every name in the folder that starts at `folder` (kRoot: the root),
    // deleted entries, volume labels and the dot entries left out, until it returns false.
    template <typename Each>
    bool each_entry(std::uint32_t folder, Each each, std::string* cause) {
        LongName long_name;
        bool more = true;
        bool ended = false;  // past the end mark, where DOS stops
        auto take = [&](const unsigned char* bytes, std::size_t size) {
            for (std::size_t at = 0; more && at + kFatEntrySize <= size; at += kFatEntrySize) {
                const unsigned char* entry = bytes + at;
                const unsigned char attributes = entry[11];
                if (entry[0] == 0x00 || ended) {
                    // The library reads on past the end mark: formatters leave zeros there,
                    // and anything else is one that it may list.
                    ended = true;
                    if (!watch_ || std::any_of(entry, entry + kFatEntrySize,
                                               [](unsigned char b) { return b != 0; })) {
                        damaged_ = damaged_ || watch_;
                        more = false;
                    }
                } else if ((attributes & kAttributeLongName) == kAttributeLongName) {
                    if (entry[0] <= kLastLongNamePiece || entry[0] == kDeleted) long_name.piece(entry);
                } else if (!fat_entry_taken(entry, geometry_.clusters, geometry_.cluster_size,
                                            geometry_.bits)) {
                    continue;
                } else if (entry[0] == kDeleted || (attributes & kAttributeVolume)) {
                    long_name.drop();
                } else {
                    Found found;
                    const std::string shown = fat_shown_name(entry);
                    bool sound = true;
                    const std::string long_text = long_name.take(entry, &sound);
                    found.entry.name = long_text.empty() ? shown : long_text;
                    if (is_dot(found.entry.name)) continue;
                    // No system writes these: the library may read them otherwise.
                    if (!sound || (long_text.empty() && shown[0] == '.')) damaged_ = true;
                    if (shown != found.entry.name) found.entry.short_name = shown;
                    found.entry.directory = (attributes & kAttributeDirectory) != 0;
                    const std::string& named =
                        found.entry.short_name.empty() ? found.entry.name : found.entry.short_name;
                    if (named.find('^') != std::string::npos)
                        found.entry.short_name_bytes = fat_name_bytes(entry, named);
                    found.cluster = le16(entry + 26) | (geometry_.bits == 32 ? le16(entry + 20) << 16 : 0);
                    found.size = le32(entry + 28);
                    more = each(found);
                }
            }
        };
        std::vector<unsigned char> bytes;
        if (folder == kRoot && geometry_.bits != 32) {
            bytes.resize(static_cast<std::size_t>(geometry_.root_size));
            if (!bytes_.read(geometry_.root, reinterpret_cast<char*>(bytes.data()), bytes.size())) {
                *cause = "the root folder cannot be read";
                damaged_ = true;
                return false;
            }
            take(bytes.data(), bytes.size());
            return true;
        }
        std::uint32_t cluster = folder == kRoot ? geometry_.root_cluster : folder;
        if (!is_cluster(cluster)) {
            *cause = "a folder that starts at cluster " + std::to_string(cluster) + ", which the volume lacks";
            damaged_ = true;
            return false;
        }
        bytes.resize(static_cast<std::size_t>(geometry_.cluster_size));
        // Watching, the chain is followed past the end mark to its own end, for the damage it
        // may hold.
        std::set<std::uint32_t> read;
        while (more || watch_) {
            if (!is_cluster(cluster) || !read.insert(cluster).second ||
                static_cast<std::int64_t>(read.size() - 1) * geometry_.cluster_size >= kLargestFolder) {
                damaged_ = true;  // a chain that goes where no folder's goes
                break;
            }
            if (more) {
                if (!bytes_.read(cluster_at(cluster), reinterpret_cast<char*>(bytes.data()), bytes.size())) {
                    *cause = "a folder's cluster " + std::to_string(cluster) + " cannot be read";
                    damaged_ = true;
                    return false;
                }
                take(bytes.data(), bytes.size());
            }
            std::uint32_t next = 0;
            if (!next_cluster(cluster, &next) || ends_chain(next)) {
                if (next < end_mark()) damaged_ = true;
                break;
            }
            cluster = next;
        }
        return true;
    }

    // The exact name first, then the long name or the 8.3 name in either case.
    bool find(std::uint32_t folder, const std::string& wanted, bool directory, Found* found,
              std::string* cause) {
        bool matched = false;
        const bool read = each_entry(folder, [&](const Found& entry) {
            if (entry.entry.directory != directory) return true;
            if (wanted == entry.entry.name) {
                *found = entry;
                matched = true;
                return false;
            }
            if (!matched && (same_name(wanted, entry.entry.name) ||
                             (!entry.entry.short_name.empty() && same_name(wanted, entry.entry.short_name)))) {
                *found = entry;
                matched = true;
            }
            return true;
        }, cause);
        return read && matched;
    }

    Bytes& bytes_;
    Geometry geometry_;
    std::vector<unsigned char> fat_;
    std::int64_t fat_block_ = -1;
    bool watch_;
    bool damaged_ = false;
};

// The volumes that the image's start lays out, where this reader may serve it: the whole
// image (number 0) where its first sector is a FAT boot sector, else each primary entry of
// its DOS table (numbered from 1).
bool layout(Bytes& bytes, std::vector<TableEntry>* entries, bool* whole) {
    if (bytes.size() < 2 * kSector || other_table_signs(bytes)) return false;
    unsigned char sector[kSector];
    if (!bytes.read(0, reinterpret_cast<char*>(sector), sizeof sector)) return false;
    Geometry geometry;
    *whole = says_fat(sector) && read_boot(sector, 0, bytes.size(), &geometry);
    if (*whole) {
        entries->push_back({0, bytes.size(), 0});
        return true;
    }
    return read_table(sector, bytes.size(), entries);
}

// The FAT volume at `start`, where this reader is sure of it.
bool sure_volume(Bytes& bytes, std::int64_t start, Geometry* geometry) {
    unsigned char sector[kSector];
    if (!bytes.read(start, reinterpret_cast<char*>(sector), sizeof sector) ||
        !read_boot(sector, start, bytes.size(), geometry) ||
        other_file_system_signs(bytes, start, sector)) {
        return false;
    }
    // The FAT's first entry holds the media byte, as every formatter writes it.
    unsigned char media = 0;
    return bytes.read(geometry->fat, reinterpret_cast<char*>(&media), 1) && media == sector[21];
}

// The image's volumes, read here; with a library reading, an image that shows damage (or a
// thing no system writes) is read by the library from then on, as it reads every image that
// this reader declines, so that damage reads and fails as it does there.
class FatImage : public Image {
  public:
    FatImage(std::unique_ptr<Bytes> bytes, LibraryReading library_reading)
        : bytes_(std::move(bytes)), library_reading_(std::move(library_reading)) {}

    void add(int number, const std::string& type, const Geometry& geometry) {
        Volume volume;
        volume.number = number;
        volume.start = geometry.start;
        volume.type = type;
        volume.file_system = "fat" + std::to_string(geometry.bits);
        volumes_.push_back(volume);
        readers_.emplace_back(*bytes_, geometry, library_reading_ != nullptr);
    }

    bool walk(std::size_t volume,
              const std::function<void(const std::string&, const std::vector<Entry>&)>& visit,
              std::string* cause) override {
        if (library_) return library_->walk(volume, visit, cause);
        std::vector<std::pair<std::string, std::vector<Entry>>> folders;
        std::string own_cause;
        const bool walked = readers_.at(volume).walk(
            [&folders](const std::string& folder, const std::vector<Entry>& files) {
                folders.emplace_back(folder, files);
            },
            &own_cause);
        if (turned_to_library()) return library_->walk(volume, visit, cause);
        for (const auto& folder : folders) visit(folder.first, folder.second);
        if (!walked) *cause = own_cause;
        return walked;
    }
    bool list(std::size_t volume, const std::vector<std::string>& names,
              std::vector<Entry>* files, std::string* cause) override {
        if (library_) return library_->list(volume, names, files, cause);
        std::vector<Entry> listed;
        std::string own_cause;
        const bool read = readers_.at(volume).list(names, &listed, &own_cause);
        if (turned_to_library()) return library_->list(volume, names, files, cause);
        files->insert(files->end(), listed.begin(), listed.end());
        if (!read) *cause = own_cause;
        return read;
    }
    std::unique_ptr<File> open(std::size_t volume, const std::vector<std::string>& names,
                               std::string* cause) override {
        if (library_) return library_->open(volume, names, cause);
        std::string own_cause;
        std::unique_ptr<File> file = readers_.at(volume).open(names, &own_cause);
        if (turned_to_library()) return library_->open(volume, names, cause);
        if (!file) *cause = own_cause;
        return file;
    }

  private:
    // Whether a volume has shown damage and the library now reads the image.
    bool turned_to_library() {
        if (!library_reading_) return false;
        bool damaged = false;
        for (const FatVolume& reader : readers_) damaged = damaged || reader.damaged();
        if (!damaged) return false;
        std::string cause;
        library_ = library_reading_(*bytes_, &cause);
        library_reading_ = nullptr;  // tried once: where it cannot be had, the reading here stands
        return library_ != nullptr;
    }

    std::unique_ptr<Bytes> bytes_;
    std::vector<FatVolume> readers_;
    LibraryReading library_reading_;
    std::unique_ptr<Image> library_;
};

}  // namespace

std::unique_ptr<Image> open_fat_bytes(std::unique_ptr<Bytes> bytes, int partition) {
    std::vector<TableEntry> entries;
    bool whole = false;
    if (!layout(*bytes, &entries, &whole)) return nullptr;
    if (whole ? partition > 0 : partition == 0 || partition > static_cast<int>(entries.size()))
        return nullptr;
    const int number = whole ? 0 : partition < 0 ? 1 : partition;
    const TableEntry& entry = entries[static_cast<std::size_t>(whole ? 0 : number - 1)];
    Geometry geometry;
    if (!sure_volume(*bytes, entry.start, &geometry)) return nullptr;
    auto image = std::make_unique<FatImage>(std::move(bytes), nullptr);
    image->add(number, whole ? "" : type_name(entry.type), geometry);
    return image;
}

std::unique_ptr<Image> open_fat_image(std::unique_ptr<Bytes>& bytes, LibraryReading library) {
    std::vector<TableEntry> entries;
    bool whole = false;
    unsigned char sector[kSector];
    if (!layout(*bytes, &entries, &whole) ||
        (whole && (!bytes->read(0, reinterpret_cast<char*>(sector), sizeof sector) ||
                   reads_as_table(sector)))) {
        return nullptr;
    }
    std::vector<Geometry> geometries(entries.size());
    for (std::size_t e = 0; e < entries.size(); ++e) {
        if ((!whole && type_name(entries[e].type).empty()) ||
            !sure_volume(*bytes, entries[e].start, &geometries[e])) {
            return nullptr;
        }
    }
    auto image = std::make_unique<FatImage>(std::move(bytes), std::move(library));
    for (std::size_t e = 0; e < entries.size(); ++e) {
        image->add(whole ? 0 : static_cast<int>(e + 1), whole ? "" : type_name(entries[e].type),
                   geometries[e]);
    }
    return image;
}

std::unique_ptr<Image> open_fat_drive(const std::string& path, int partition) {
    Container kind = Container::kRaw;
    std::string cause;
    std::unique_ptr<PieceBytes> pieces = open_pieces(path, &kind, &cause);
    if (!pieces || kind != Container::kRaw) return nullptr;
    return open_fat_bytes(std::move(pieces), partition);
}

std::unique_ptr<Image> open_fat_memory(const unsigned char* bytes, std::size_t size,
                                       int partition) {
    return open_fat_bytes(std::make_unique<MemoryBytes>(bytes, size), partition);
}

}  // namespace image
