/*
 * Opens disk images through The Sleuth Kit and serves their volumes, folders and files as Image
 * and File objects. Raw files and memory reach the library as an external image whose callbacks
 * read a Bytes, while containers are opened by the library from their path. load_tsk has to
 * succeed before the library is called. TskImage then finds the volumes once, in its constructor,
 * and walk, list and open go from a volume's index to its file system and down through the folder
 * names. TskFile reads by a map of byte runs where it can, else through the library. The library
 * keeps its last error aside, so calls clear it first and fetch it at once.
 */
#include <tsk/libtsk.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "host/host.h"
#include "image/fat_entry.h"
#include "image/fat_image.h"
#include "image/folder_walk.h"
#include "image/library_image.h"
#include "image/image.h"
#include "image/raw_bytes.h"
#include "image/tsk_library.h"

namespace image {
namespace {

constexpr std::size_t kSectorSize = 512;
constexpr const char* kVolumeLabelSuffix = "(Volume Label Entry)";
constexpr const char* kUnknownFormat =
    "no partition table or file system found that The Sleuth Kit reads";

// Takes the library's last error and clears it, so a second call gets the fallback text. Call it
// right after the failure, before another library call replaces the error.
std::string library_error() {
    const char* text = tsk_error_get();
    std::string cause = text ? text : "the image cannot be read";
    while (!cause.empty() && (cause.back() == '\n' || cause.back() == ' ')) cause.pop_back();
    tsk_error_reset();
    return cause;
}

// What the library is handed as an external image: its own record first, then ours.
struct External {
    // Must stay the first member: the callbacks get a pointer to it and cast that back to
    // External.
    TSK_IMG_INFO info;
    // Not owned: it has to outlive the open image, as external_read goes through it.
    Bytes* bytes;
};

// Gives the count read, 0 from the end on, or -1 with the library's error set. A request over the
// end is cut: at offset 900 of a 1000-byte image, 512 bytes asked for become 100.
ssize_t external_read(TSK_IMG_INFO* info, TSK_OFF_T offset, char* buffer, size_t count) {
    Bytes* bytes = reinterpret_cast<External*>(info)->bytes;
    // Bytes::read takes a range that lies wholly inside, as MemoryBytes copies without a check, so
    // the range is clipped here.
    if (offset < 0 || offset >= bytes->size()) return 0;
    count = static_cast<size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count),
                                                       bytes->size() - offset));
    if (!bytes->read(offset, buffer, count)) {
        tsk_error_reset();
        tsk_error_set_errno(TSK_ERR_IMG_READ);
        tsk_error_set_errstr("the image cannot be read at byte %lld", static_cast<long long>(offset));
        return -1;
    }
    return static_cast<ssize_t>(count);
}

// Frees the whole External, since info sits at the address that calloc gave. The Bytes is left to
// its owner.
void external_close(TSK_IMG_INFO* info) {
    std::free(info);
}

void external_stat(TSK_IMG_INFO*, FILE*) {}

// The record comes from calloc because external_close gives it back with free. Where the library
// refuses it, it is freed here and the Bytes stays with the caller.
TSK_IMG_INFO* open_external(Bytes* bytes) {
    auto* external = static_cast<External*>(std::calloc(1, sizeof(External)));
    if (external == nullptr) return nullptr;
    external->bytes = bytes;
    TSK_IMG_INFO* info = tsk_img_open_external(external, bytes->size(), kSectorSize,
                                               external_read, external_close, external_stat);
    if (info == nullptr) std::free(external);
    return info;
}

// The one caller passes containers only; raw images go through open_external, so the raw type is
// just the fallback.
TSK_IMG_TYPE_ENUM library_type(Container kind) {
    switch (kind) {
        case Container::kEwf: return TSK_IMG_TYPE_EWF_EWF;
        case Container::kVhd: return TSK_IMG_TYPE_VHD_VHD;
        case Container::kVmdk: return TSK_IMG_TYPE_VMDK_VMDK;
        case Container::kRaw: break;
    }
    return TSK_IMG_TYPE_RAW;
}

// What add_run gathers over one file. The caller sets block_size and fs_offset, which have no
// defaults, before the walk starts.
struct RunWalk {
    std::vector<Run> runs;
    std::int64_t block_size;
    std::int64_t fs_offset;
    // Once false, the walk has stopped early and runs is incomplete, so it must not be used.
    bool plain = true;
};

// Called for each piece of the file in turn; makes a block address into a byte offset of the image
// and joins neighbours into one run. With the file system at 32256 and 512-byte blocks, block 100
// is at 32256 + 51200 = 83456; block 101 is at 83968, right behind it, and only lengthens the run.
TSK_WALK_RET_ENUM add_run(TSK_FS_FILE*, TSK_OFF_T offset, TSK_DADDR_T address, char*, size_t length,
                          TSK_FS_BLOCK_FLAG_ENUM flags, void* context) {
    auto* walk = static_cast<RunWalk*>(context);
    // Resident, compressed or sparse bytes are not in the image as the file holds them.
    if (!(flags & TSK_FS_BLOCK_FLAG_RAW) || address == 0) {
        walk->plain = false;
        return TSK_WALK_STOP;
    }
    const std::int64_t at = walk->fs_offset + static_cast<std::int64_t>(address) * walk->block_size;
    if (!walk->runs.empty()) {
        Run& last = walk->runs.back();
        // A run grows only where both the file and the image go on without a break; otherwise one
        // subtraction could not map every byte in it.
        if (last.file_offset + last.length == offset && last.image_offset + last.length == at) {
            last.length += static_cast<std::int64_t>(length);
            return TSK_WALK_CONT;
        }
        // The file's offsets jumped, so a part was passed over. The map would have a hole, and the
        // file is left to read_through.
        if (last.file_offset + last.length != offset) {
            walk->plain = false;
            return TSK_WALK_STOP;
        }
    } else if (offset != 0) {
        walk->plain = false;
        return TSK_WALK_STOP;
    }
    walk->runs.push_back({offset, at, static_cast<std::int64_t>(length)});
    return TSK_WALK_CONT;
}

// Owns the library's file handle and closes it. It reads through the file system and image of the
// TskImage that opened it, so it must not be read after that one is gone.
class TskFile : public File {
  public:
    explicit TskFile(TSK_FS_FILE* file) : file_(file), size_(file->meta ? file->meta->size : 0) {
        RunWalk walk;
        walk.block_size = file->fs_info->block_size;
        walk.fs_offset = file->fs_info->offset;
        tsk_error_reset();
        // AONLY asks for addresses without loading the content, so the file is not read here. A
        // failed walk is no error for the caller: direct_ stays false and reads go through the
        // library.
        if (tsk_fs_file_walk(file, TSK_FS_FILE_WALK_FLAG_AONLY, add_run, &walk) == 0 && walk.plain) {
            runs_ = std::move(walk.runs);
            direct_ = true;
        }
        // Clears what a failed walk left behind, or a later library_error could report it as the
        // cause of something else.
        tsk_error_reset();
    }
    ~TskFile() override { tsk_fs_file_close(file_); }
    std::int64_t size() const override { return size_; }
    long read_at(std::int64_t offset, void* buffer, std::size_t count,
                 std::string* cause) override {
        const std::size_t wanted = held_to_size(offset, count, size_);
        if (wanted == 0) return 0;
        return direct_ ? read_direct(offset, static_cast<char*>(buffer), wanted, cause)
                       : read_through(offset, static_cast<char*>(buffer), wanted, cause);
    }

  private:
    // Lets read_runs turn file offsets into image offsets and reads each piece with tsk_img_read,
    // past the library's file layer. Any short piece leaves a fault text, which read_runs uses
    // unless the image itself ends there.
    long read_direct(std::int64_t offset, char* bytes, std::size_t wanted, std::string* cause) {
        TSK_IMG_INFO* image = file_->fs_info->img_info;
        return read_runs(runs_, size_, image->size, offset, bytes, wanted,
                         [image](std::int64_t at, char* into, std::size_t count, std::string* fault) {
                             tsk_error_reset();
                             const ssize_t got = tsk_img_read(image, at, into, count);
                             if (got != static_cast<ssize_t>(count)) *fault = library_error();
                             tsk_error_reset();
                             return static_cast<long long>(got);
                         },
                         cause);
    }

    // Asks again until all is read, as one call may give less than was wanted.
    long read_through(std::int64_t offset, char* bytes, std::size_t wanted, std::string* cause) {
        std::size_t done = 0;
        while (done < wanted) {
            tsk_error_reset();
            const ssize_t got = tsk_fs_file_read(file_, offset + static_cast<std::int64_t>(done),
                                                 bytes + done, wanted - done,
                                                 TSK_FS_FILE_READ_FLAG_NONE);
            if (got < 0) {
                // Bytes already read are returned as a short count; the caller meets the error
                // when it reads on from there.
                if (done > 0) break;
                *cause = library_error();
                return -1;
            }
            // The wanted range was held to the file's size, so getting nothing here is damage and
            // not the end of the file.
            if (got == 0) {
                if (done > 0) break;
                // A chain of clusters that ends early or loops reads as nothing, with success.
                *cause = shortfall(offset, size_, kChainEndsEarly);
                return -1;
            }
            done += static_cast<std::size_t>(got);
        }
        return static_cast<long>(done);
    }

    TSK_FS_FILE* file_;
    std::int64_t size_;
    // True only when the walk finished and runs_ can be used; decides between read_direct and
    // read_through.
    bool direct_ = false;
    std::vector<Run> runs_;
};

// Owns the library's image and its file systems. volumes_[i] and file_systems_[i] are the same
// volume, and a null file system means that the volume's fault says why. After construction there
// is at least one volume, readable or not.
class TskImage : public Image {
  public:
    TskImage(std::unique_ptr<Bytes> bytes, TSK_IMG_INFO* info)
        : bytes_(std::move(bytes)), info_(info) {
        find_volumes();
    }
    // The file systems go before the image they read from. bytes_ is destroyed after this body, so
    // the read callback still has its source while the library closes.
    ~TskImage() override {
        for (TSK_FS_INFO* fs : file_systems_) {
            if (fs) tsk_fs_close(fs);
        }
        tsk_img_close(info_);
    }

    bool walk(std::size_t volume,
              const std::function<void(const std::string&, const std::vector<Entry>&)>& visit,
              std::string* cause) override {
        // An index past the end throws here. The plain volumes_[volume] below relies on both
        // vectors having the same length.
        TSK_FS_INFO* fs = file_systems_.at(volume);
        if (fs == nullptr) {
            *cause = volumes_[volume].fault;
            return false;
        }
        // Reads one folder for walk_folders: subfolders as address and name, to go down into, and
        // regular files as entries. Links, devices and other types are left out. short_name_bytes
        // stays empty here; list is what fills it.
        auto read = [this, fs](TSK_INUM_T folder, std::vector<Entry>* files,
                               std::vector<std::pair<TSK_INUM_T, std::string>>* folders,
                               std::string* fault) {
            return each_name(fs, folder, [&](const TSK_FS_NAME& name) {
                if (name.type == TSK_FS_NAME_TYPE_DIR) {
                    folders->emplace_back(name.meta_addr, name.name);
                } else if (name.type == TSK_FS_NAME_TYPE_REG) {
                    files->push_back({name.name, short_name_of(name), false, ""});
                }
                return true;
            }, fault);
        };
        std::set<TSK_INUM_T> visited;
        return walk_folders(fs->root_inum, "/", 0, read, visit, &visited, cause);
    }

    bool list(std::size_t volume, const std::vector<std::string>& names,
              std::vector<Entry>* files, std::string* cause) override {
        TSK_FS_INFO* fs = file_systems_.at(volume);
        if (fs == nullptr) {
            *cause = volumes_[volume].fault;
            return false;
        }
        // Starts at the root and moves down one name at a time, so an empty list of names lists
        // the root itself. If a folder is missing, the result is false with the cause left as it
        // came.
        TSK_INUM_T at = fs->root_inum;
        for (const std::string& name : names) {
            if (!find(fs, at, name, TSK_FS_NAME_TYPE_DIR, &at, cause)) return false;
        }
        return each_name(fs, at, [&](const TSK_FS_NAME& name) {
            if (name.type == TSK_FS_NAME_TYPE_REG || name.type == TSK_FS_NAME_TYPE_DIR) {
                Entry entry{name.name, short_name_of(name), name.type == TSK_FS_NAME_TYPE_DIR, ""};
                // An empty short name means that the long name is the same or that there is no
                // other, so the name itself is what gets compared with the entry on disk.
                const std::string& shown =
                    entry.short_name.empty() ? entry.name : entry.short_name;
                // Only a name with '^' can have lost a byte in the library's text, so the others
                // are spared the extra reads of the disk.
                if (TSK_FS_TYPE_ISFAT(fs->ftype) && shown.find('^') != std::string::npos)
                    entry.short_name_bytes = entry_name_bytes(fs, name.meta_addr, shown);
                files->push_back(std::move(entry));
            }
            return true;
        }, cause);
    }

    std::unique_ptr<File> open(std::size_t volume, const std::vector<std::string>& names,
                               std::string* cause) override {
        TSK_FS_INFO* fs = file_systems_.at(volume);
        if (fs == nullptr) {
            *cause = volumes_[volume].fault;
            return nullptr;
        }
        TSK_INUM_T at = fs->root_inum;
        std::string path;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const bool last = i + 1 == names.size();
            path += "/" + names[i];
            // Each name but the last has to be a folder, the last one a regular file.
            if (!find(fs, at, names[i], last ? TSK_FS_NAME_TYPE_REG : TSK_FS_NAME_TYPE_DIR, &at,
                      cause)) {
                // find writes a cause only when a folder cannot be read, so an empty one here
                // means a missing name. This needs the caller to pass the cause in empty.
                if (cause->empty()) *cause = path + ": no such " + (last ? "file" : "folder");
                return nullptr;
            }
        }
        // Has to come before the file is opened: TskFile's constructor walks all of the file's
        // blocks, as many as its size claims.
        if (!fits_in_image(fs, at, cause)) {
            *cause = path + ": " + *cause;
            return nullptr;
        }
        tsk_error_reset();
        TSK_FS_FILE* file = tsk_fs_file_open_meta(fs, nullptr, at);
        if (file == nullptr || file->meta == nullptr) {
            *cause = path + ": " + library_error();
            // The library can give a file without metadata; its handle must still be closed.
            if (file) tsk_fs_file_close(file);
            return nullptr;
        }
        return std::make_unique<TskFile>(file);
    }

  private:
    // Reads the names of a folder, deleted ones and dot entries left out.
    template <typename Each>
    bool each_name(TSK_FS_INFO* fs, TSK_INUM_T folder, Each each, std::string* cause) {
        // The library reads a folder whole, however large it says it is.
        if (!fits_in_image(fs, folder, cause)) return false;
        tsk_error_reset();
        TSK_FS_DIR* dir = tsk_fs_dir_open_meta(fs, folder);
        if (dir == nullptr) {
            *cause = library_error();
            return false;
        }
        const std::size_t count = tsk_fs_dir_getsize(dir);
        for (std::size_t i = 0; i < count; ++i) {
            // The entry belongs to dir and goes with it, so a callback copies what it wants to
            // keep.
            const TSK_FS_NAME* name = tsk_fs_dir_get_name(dir, i);
            if (name == nullptr || name->name == nullptr || !(name->flags & TSK_FS_NAME_FLAG_ALLOC) ||
                TSK_FS_ISDOT(name->name)) {
                continue;
            }
            // The library adds a folder of its own for orphaned files; it is not on the disk, so
            // it is not shown.
            if (name->type == TSK_FS_NAME_TYPE_DIR && name->meta_addr == TSK_FS_ORPHANDIR_INUM(fs))
                continue;
            // On FAT the library lists the volume label among the names, marked by this suffix; it
            // is neither a file nor a folder.
            if (TSK_FS_TYPE_ISFAT(fs->ftype) && std::strstr(name->name, kVolumeLabelSuffix))
                continue;
            // A callback stops the reading by returning false. That still counts as success, and
            // the folder is closed all the same.
            if (!each(*name)) break;
        }
        tsk_fs_dir_close(dir);
        return true;
    }

    // Whether the entry's size is one the image can hold: a damaged or hostile one can claim
    // terabytes, which the library would go through block by block.
    bool fits_in_image(TSK_FS_INFO* fs, TSK_INUM_T address, std::string* cause) {
        tsk_error_reset();
        TSK_FS_FILE* file = tsk_fs_file_open_meta(fs, nullptr, address);
        if (file == nullptr || file->meta == nullptr) {
            *cause = library_error();
            if (file) tsk_fs_file_close(file);
            return false;
        }
        // Copied out first, since the metadata goes with the file handle.
        const std::int64_t size = file->meta->size;
        tsk_fs_file_close(file);
        if (size <= info_->size) return true;
        char text[160];
        std::snprintf(text, sizeof text, "it says it holds %lld bytes, more than the image's %lld",
                      static_cast<long long>(size), static_cast<long long>(info_->size));
        *cause = text;
        return false;
    }

    // The 8.3 name's bytes in the FAT directory entry at `address`, where they agree with the
    // library's text of it (`shown`, which has '^' for each byte above 0x7E); else "". The
    // library numbers an entry by its place: 3 is the first entry of the sector after the FATs.
    static std::string entry_name_bytes(TSK_FS_INFO* fs, TSK_INUM_T address,
                                      const std::string& shown) {
        unsigned char boot[64];
        // exFAT lays out its boot sector and entries differently, and addresses below 3 have no
        // entry of their own on the disk. The caller then gets "" and keeps the library's text.
        if (fs->ftype == TSK_FS_TYPE_EXFAT || address < 3 ||
            tsk_fs_read(fs, 0, reinterpret_cast<char*>(boot), sizeof boot) !=
                static_cast<ssize_t>(sizeof boot)) {
            tsk_error_reset();
            return "";
        }
        // The boot sector's numbers are little-endian: bytes 00 02 give 0x0200, 512 bytes a
        // sector.
        const std::uint64_t sector_size = boot[11] | boot[12] << 8;
        const std::uint64_t reserved = boot[14] | boot[15] << 8;
        std::uint64_t fat_size = boot[22] | boot[23] << 8;
        // FAT32 has zero in the 16-bit field and its FAT size in the 32-bit one at 36. The top
        // byte is widened before the shift so that it cannot run into an int's sign.
        if (fat_size == 0) {
            fat_size = boot[36] | boot[37] << 8 | boot[38] << 16 |
                       static_cast<std::uint64_t>(boot[39]) << 24;
        }
        // Keeps a damaged boot sector from causing a division by zero below, and makes sure that
        // an entry lies within one sector.
        if (sector_size < kFatEntrySize || sector_size % kFatEntrySize != 0) return "";
        const std::uint64_t per_sector = sector_size / kFatEntrySize;
        const std::uint64_t index = address - 3;
        // With 512-byte sectors of 16 entries, 1 reserved sector and 2 FATs of 9, address 23 is
        // index 20: sector 1 + 18 + 1 = 20, entry 4 in it, so byte 20 * 512 + 4 * 32 = 10368 of
        // the file system.
        const std::uint64_t sector = reserved + boot[16] * fat_size + index / per_sector;
        unsigned char entry[kFatEntrySize];
        const std::uint64_t at = sector * sector_size + index % per_sector * kFatEntrySize;
        if (tsk_fs_read(fs, static_cast<TSK_OFF_T>(at), reinterpret_cast<char*>(entry),
                        sizeof entry) != static_cast<ssize_t>(sizeof entry)) {
            tsk_error_reset();
            return "";
        }
        return fat_name_bytes(entry, shown);
    }

    // Gives "" where there is no 8.3 name or it equals the long one, so a filled result is always
    // a second name.
    static std::string short_name_of(const TSK_FS_NAME& name) {
        if (name.shrt_name == nullptr || name.shrt_name[0] == '\0' ||
            std::strcmp(name.shrt_name, name.name) == 0) {
            return "";
        }
        return name.shrt_name;
    }

    // The exact name first, then the long name or the 8.3 name in either case.
    bool find(TSK_FS_INFO* fs, TSK_INUM_T folder, const std::string& wanted, TSK_FS_NAME_TYPE_ENUM type,
              TSK_INUM_T* found, std::string* cause) {
        bool exact = false;
        bool matched = false;
        const bool read = each_name(fs, folder, [&](const TSK_FS_NAME& name) {
            // A file does not hide a folder of a like name, nor the other way round.
            if (name.type != type) return true;
            const std::string short_name = short_name_of(name);
            if (wanted == name.name) {
                *found = name.meta_addr;
                exact = matched = true;
                return false;
            }
            // Keeps the first loose match but reads on for an exact one: wanting "README" in a
            // folder with "readme" and then "README", the first is noted and the second replaces
            // it.
            if (!matched && (same_name(wanted, name.name) ||
                             (!short_name.empty() && same_name(wanted, short_name)))) {
                *found = name.meta_addr;
                matched = true;
            }
            return true;
        }, cause);
        // False with an untouched cause means that the folder was read and the name is not in it;
        // open tells the two failures apart by that.
        return read && (exact || matched);
    }

    // Adds to both vectors even when no file system opens, which keeps their indexes in step and
    // the reason in fault. start is in bytes from the image's start.
    void add_volume(int number, std::int64_t start, const std::string& type) {
        Volume volume;
        volume.number = number;
        volume.start = start;
        volume.type = type;
        tsk_error_reset();
        TSK_FS_INFO* fs = tsk_fs_open_img(info_, start, TSK_FS_TYPE_DETECT);
        if (fs == nullptr) {
            volume.fault = library_error();
        } else {
            volume.file_system = tsk_fs_type_toname(fs->ftype);
        }
        volumes_.push_back(volume);
        file_systems_.push_back(fs);
    }

    // The primary entries of a DOS table, read by hand where the library refused the table
    // (one entry past the image's end is enough for that).
    void try_table_entries() {
        unsigned char sector[kSectorSize];
        if (info_->size < static_cast<TSK_OFF_T>(kSectorSize) ||
            tsk_img_read(info_, 0, reinterpret_cast<char*>(sector), kSectorSize) !=
                static_cast<ssize_t>(kSectorSize) ||
            sector[510] != 0x55 || sector[511] != 0xaa) {
            return;
        }
        for (int slot = 0; slot < 4; ++slot) {
            // The four 16-byte entries start at byte 446; in each, byte 4 is the type and bytes 8
            // to 11 the first sector, little-endian. Bytes 3f 00 00 00 are sector 63, so the
            // volume starts at byte 32256.
            const unsigned char* entry = sector + 446 + 16 * slot;
            const unsigned type = entry[4];
            const std::uint32_t first = entry[8] | entry[9] << 8 | entry[10] << 16 |
                                        static_cast<std::uint32_t>(entry[11]) << 24;
            const std::int64_t start = static_cast<std::int64_t>(first) * kSectorSize;
            // Only the start is held against the image's end. An entry whose length runs past it
            // is still tried, as that is the case this method is for.
            if (type == 0 || first == 0 || start >= info_->size) continue;
            char text[32];
            std::snprintf(text, sizeof text, "DOS entry %d (0x%02x)", slot + 1, type);
            add_volume(slot + 1, start, text);
            // An entry with no file system is dropped here, unlike one from a table that the
            // library took. The numbers remain those of the slots, so they may have gaps.
            if (file_systems_.back() == nullptr) {
                volumes_.pop_back();
                file_systems_.pop_back();
            }
        }
    }

    // A GPT disk by its header's signature: the library's detection also reads its protective
    // DOS table, and leaks what it made of it.
    TSK_VS_TYPE_ENUM table_type() {
        char signature[8];
        if (tsk_img_read(info_, kSectorSize, signature, sizeof signature) ==
                static_cast<ssize_t>(sizeof signature) &&
            std::memcmp(signature, "EFI PART", sizeof signature) == 0) {
            return TSK_VS_TYPE_GPT;
        }
        // Clears the error of a failed read, as on a very short image, so that find_volumes does
        // not take it for the table's refusal.
        tsk_error_reset();
        return TSK_VS_TYPE_DETECT;
    }

    // Tries the partition table first, then a file system over the whole image, then the DOS
    // entries by hand. The first that gives a volume wins; if none does, one unreadable volume is
    // left to carry the cause.
    void find_volumes() {
        tsk_error_reset();
        TSK_VS_INFO* vs = tsk_vs_open(info_, 0, table_type());
        if (vs != nullptr) {
            int number = 0;
            for (TSK_PNUM_T i = 0; i < vs->part_count; ++i) {
                const TSK_VS_PART_INFO* part = tsk_vs_part_get(vs, i);
                // Free space and the table's own sectors are listed as parts too. They are passed
                // over uncounted, so numbers run from 1 over the allocated parts.
                if (part == nullptr || !(part->flags & TSK_VS_PART_FLAG_ALLOC)) continue;
                add_volume(++number, static_cast<std::int64_t>(part->start) * vs->block_size,
                           part->desc ? part->desc : "");
            }
            tsk_vs_close(vs);
            if (!volumes_.empty()) return;
        }
        // Fetched before add_volume, which clears the error. There is none when a table opened but
        // had no allocated part.
        const std::string refused = tsk_error_get_errno() != 0 ? library_error() : "";
        // No table the library takes: a file system from the start, else the entries of a DOS
        // table tried by hand (the library refuses a whole table for one entry that runs past
        // the image's end).
        add_volume(0, 0, "");
        if (file_systems_.back() != nullptr) return;
        // Kept so that its fault can be put back if the table entries give nothing either.
        const Volume whole = volumes_.back();
        volumes_.pop_back();
        file_systems_.pop_back();
        try_table_entries();
        if (!volumes_.empty()) {
            table_fault_ = refused.empty() ? "the library refuses it" : refused;
            return;
        }
        volumes_.push_back(whole);
        file_systems_.push_back(nullptr);
        // The library's words for an unknown file system would not say that a partition table was
        // looked for as well; other faults are kept as they are.
        if (volumes_.back().fault.find("Cannot determine") != std::string::npos)
            volumes_.back().fault = kUnknownFormat;
    }

    // Null where the library reads a container by itself or where the caller keeps the bytes.
    std::unique_ptr<Bytes> bytes_;
    TSK_IMG_INFO* info_;
    std::vector<TSK_FS_INFO*> file_systems_;
};

// A raw image that the room's FAT reader serves (where `fat_first`) is read by it, without
// loading the library; the library reads every other.
std::unique_ptr<Image> open_raw_or_container(const std::string& path, bool fat_first,
                                             std::string* cause) {
    Container kind = Container::kRaw;
    std::string refused;
    std::unique_ptr<Bytes> pieces = open_pieces(path, &kind, &refused);
    if (fat_first && pieces && kind == Container::kRaw) {
        // When the FAT reader declines, pieces is still needed below for the library.
        if (std::unique_ptr<Image> fat = open_fat_image(pieces, open_library_bytes)) return fat;
    }
    // Comes before the check of pieces, so where the library cannot be loaded that is the cause
    // given, even for a bad path.
    if (!load_tsk(cause)) return nullptr;
    if (!pieces) {
        *cause = refused;
        return nullptr;
    }
    // Each container is opened with its own type: the library's detection leaks what every
    // reader it tried and that refused the image had allocated.
    if (kind != Container::kRaw) {
        // Closes our own handles first, as the library opens the file again from its path.
        pieces.reset();
        tsk_error_reset();
        TSK_IMG_INFO* info = tsk_img_open_utf8_sing(path.c_str(), library_type(kind), 0);
        if (info == nullptr) {
            *cause = library_error();
            return nullptr;
        }
        // Has to come before TskImage is made, whose constructor already opens the file systems.
        allow_allocations_for(info->size);
        return std::make_unique<TskImage>(nullptr, info);
    }
    TSK_IMG_INFO* info = open_external(pieces.get());
    if (info == nullptr) {
        *cause = library_error();
        return nullptr;
    }
    allow_allocations_for(info->size);
    // Moving the pointer leaves the Bytes at its address, so the one that open_external stored
    // stays good.
    return std::make_unique<TskImage>(std::move(pieces), info);
}

// The bytes are taken as a raw image: no container is looked for, unlike with a path.
std::unique_ptr<Image> open_in_memory(const unsigned char* bytes, std::size_t size,
                                      bool fat_first, std::string* cause) {
    std::unique_ptr<Bytes> memory = std::make_unique<MemoryBytes>(bytes, size);
    if (fat_first) {
        if (std::unique_ptr<Image> fat = open_fat_image(memory, open_library_bytes)) return fat;
    }
    if (!load_tsk(cause)) return nullptr;
    if (size == 0) {
        *cause = "the image is empty";
        return nullptr;
    }
    TSK_IMG_INFO* info = open_external(memory.get());
    if (info == nullptr) {
        *cause = library_error();
        return nullptr;
    }
    allow_allocations_for(info->size);
    return std::make_unique<TskImage>(std::move(memory), info);
}

}  // namespace

// Says only that this build has the library's reader; whether the library loads shows when an
// image is opened.
bool available() {
    return true;
}

// Passes no Bytes to own, as the caller keeps them and the image reads through a bare pointer.
std::unique_ptr<Image> open_library_bytes(Bytes& bytes, std::string* cause) {
    if (!load_tsk(cause)) return nullptr;
    TSK_IMG_INFO* info = open_external(&bytes);
    if (info == nullptr) {
        *cause = library_error();
        return nullptr;
    }
    allow_allocations_for(info->size);
    return std::make_unique<TskImage>(nullptr, info);
}

std::unique_ptr<Image> open_library_image(const std::string& path, std::string* cause) {
    return open_raw_or_container(path, false, cause);
}

std::unique_ptr<Image> open_library_memory(const unsigned char* bytes, std::size_t size,
                                           std::string* cause) {
    return open_in_memory(bytes, size, false, cause);
}

// A raw FAT image opens this way even where the library cannot be loaded.
std::unique_ptr<Image> open_image(const std::string& path, std::string* cause) {
    return open_raw_or_container(path, true, cause);
}

std::unique_ptr<Image> open_memory(const unsigned char* bytes, std::size_t size,
                                   std::string* cause) {
    return open_in_memory(bytes, size, true, cause);
}

}  // namespace image
