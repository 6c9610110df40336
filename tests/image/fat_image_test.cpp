// The image room's own FAT reader, held to the library's reading of the same volumes: FAT12,
// FAT16 and FAT32 made here with Debian's tools (long names, names in the lower case of later
// systems and in DOS's code page, a label, deleted entries, a fragmented file), and entries
// written byte by byte; what it declines and leaves to the library; and damage.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "image/fat_entry.h"
#include "image/fat_image.h"
#include "image/image.h"
#include "image/library_image.h"
#include "image/raw_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_world.h"

namespace {

const support::Environment kToolEnvironment = {
    {"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}, {"TZ", "UTC0"}, {"LC_ALL", "C.UTF-8"},
    {"MTOOLS_SKIP_CHECK", "1"}};

// Fills the FAT volume at $1 (mtools' "image@@offset") with the tree every image here holds.
const char kFill[] = R"(fill() {
  local i=$1
  mmd -i "$i" "::Archive Indexes" ::VEX ::VEX/OLD ::GONE "::Long Folder Name" ::MÜLLER
  printf 'letter' >"$t/letter"; printf '' >"$t/empty"
  head -c 512 /dev/zero | tr '\0' a >"$t/sector"; head -c 5000 /dev/urandom >"$t/five"
  head -c 3000 /dev/urandom >"$t/a"; head -c 3000 /dev/urandom >"$t/b"
  head -c 20000 /dev/urandom >"$t/frag"
  mcopy -i "$i" "$t/letter" "::Archive Indexes/LETTER.DOC"
  mcopy -i "$i" "$t/empty" ::VEX/EMPTY.DAT
  mcopy -i "$i" "$t/sector" ::VEX/SECTOR.DAT
  mcopy -i "$i" "$t/five" "::VEX/five thousand bytes.bin"
  mcopy -i "$i" "$t/letter" ::VEX/readme.txt
  mcopy -i "$i" "$t/letter" ::MÜLLER/BRIEF.TXT
  mcopy -i "$i" "$t/a" ::VEX/A.DAT
  mcopy -i "$i" "$t/b" ::VEX/B.DAT
  mcopy -i "$i" "$t/letter" ::VEX/OLD/GONE.TXT
  mdel -i "$i" ::VEX/OLD/GONE.TXT ::VEX/A.DAT
  mrd -i "$i" ::GONE
  mcopy -i "$i" "$t/frag" ::VEX/FRAG.DAT
}
t=$(mktemp -d); trap 'rm -rf "$t"' EXIT
)";

// The images are made once and shared by the suite's tests. A test that needs damage reads an
// image into a string and changes that copy, so the files stay as made and the order of the tests
// does not matter.
class FatImage : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        world_ = new support::TempWorld();
        // Partitions start at sector 2048, and 2048 * 512 is 1 MiB, the @@1M that mtools is given;
        // the second one of two.img starts at 22528, which is 11 MiB. mkfs.fat takes its size in
        // KiB, so a 20 MiB disk gets (20 - 1) * 1024 = 19456. The super images have no partition
        // table. cut.img ends at 1100000 bytes, only 51424 into its partition.
        const std::string script = std::string(kFill) + "cd " + world_->root() + R"(
mkfs.fat -C -F 12 -n ARCHIVE floppy.img 1440 >/dev/null; fill floppy.img
disk() {  # image MiB bits type
  truncate -s "$2M" "$1"; printf 'start=2048, type=%s\n' "$4" | sfdisk -q "$1"
  mkfs.fat -F "$3" -s 1 --offset 2048 "$1" $(( ($2 - 1) * 1024 )) >/dev/null; fill "$1@@1M"
}
disk fat16.img 20 16 6; disk fat32.img 40 32 c
mkfs.fat -C -F 16 super16.img 20480 >/dev/null; fill super16.img
mkfs.fat -C -F 32 -s 1 super32.img 40960 >/dev/null; fill super32.img
truncate -s 24M two.img
printf 'start=2048, size=20480, type=6\nstart=22528, type=6\n' | sfdisk -q two.img
mkfs.fat -F 16 --offset 2048 two.img 10240 >/dev/null 2>&1
mkfs.fat -F 12 --offset 22528 two.img 13312 >/dev/null 2>&1
fill two.img@@1M; fill two.img@@11M
qemu-img convert -f raw -O vpc fat16.img fat16.vhd
split -b 4M -d -a 3 --numeric-suffixes=1 fat16.img split.
truncate -s 20M gpt.img
printf 'label: gpt\nstart=2048, size=36000, type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7\n' | sfdisk -q gpt.img
mkfs.fat -F 16 --offset 2048 gpt.img 18000 >/dev/null 2>&1
truncate -s 20M logical.img
printf 'start=2048, size=30000, type=5\nstart=4096, type=6\n' | sfdisk -q logical.img 2>/dev/null || true
mke2fs -q -F -t ext2 ext2.img 2M; mkdir iso; xorriso -as mkisofs -quiet -o cd.iso iso 2>/dev/null
truncate -s 8M exfat.img; mkfs.exfat exfat.img >/dev/null 2>&1
head -c 1100000 fat16.img >cut.img
)";
        const support::RunResult made =
            support::run_program({"/bin/bash", "-c", "set -e\n" + script}, kToolEnvironment, "", "");
        ASSERT_EQ(made.status, 0) << made.errors;
    }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }
    static std::string image(const std::string& name) { return world_->path(name); }
    static support::TempWorld* world_;
};
support::TempWorld* FatImage::world_ = nullptr;

void split(const std::string& path, std::vector<std::string>* names) {
    // Empty pieces are dropped, so a lone slash gives no names, which means the root, and /VEX/OLD
    // gives VEX and OLD.
    names->clear();
    std::stringstream in(path);
    for (std::string name; std::getline(in, name, '/');) {
        if (!name.empty()) names->push_back(name);
    }
}

// A file's bytes read through `File` in steps that cross every kind of boundary, and how the
// reads ended.
std::string read_whole(image::File& file) {
    std::string bytes;
    std::string cause;
    // 700 is no multiple of the 512-byte sector, so the first full read ends 188 bytes into the
    // second sector and later ones begin in the middle of one.
    char buffer[700];
    for (std::int64_t at = 0;;) {
        const long got = file.read_at(at, buffer, sizeof buffer, &cause);
        // The offset is that of the first byte not read, and the bytes before it are kept. Without
        // this mark a chain that breaks early would look like a shorter file.
        if (got < 0) return bytes + "<damage at " + std::to_string(at) + ">";
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
    return bytes + "<" + std::to_string(file.size()) + " bytes>";
}

// What a reader makes of the volume: every folder of its walk with its entries as listed, and
// every file's bytes.
std::string everything(image::Image& image, std::size_t volume) {
    std::ostringstream out;
    std::vector<std::string> folders;
    std::string cause;
    // The order of folders and entries is part of the text, so two readers agree only if they walk
    // alike. The cause is left out, so they may word a failure differently.
    const bool walked = image.walk(volume, [&](const std::string& folder,
                                               const std::vector<image::Entry>& files) {
        folders.push_back(folder);
        out << "walk " << folder << ":";
        for (const image::Entry& file : files) out << " [" << file.name << "|" << file.short_name << "]";
        out << "\n";
    }, &cause);
    out << "walked " << walked << "\n";
    for (const std::string& folder : folders) {
        std::vector<std::string> names;
        split(folder, &names);
        std::vector<image::Entry> entries;
        out << folder << " listed " << image.list(volume, names, &entries, &cause) << "\n";
        for (const image::Entry& entry : entries) {
            out << "  " << entry.name << "|" << entry.short_name << "|" << entry.directory << "|"
                << entry.short_name_bytes << "\n";
            if (entry.directory) continue;
            std::vector<std::string> path = names;
            // A file is opened by its short name where it has one, so a long name is checked in
            // the listing alone.
            path.push_back(entry.short_name.empty() ? entry.name : entry.short_name);
            std::unique_ptr<image::File> file = image.open(volume, path, &cause);
            out << "    " << (file ? read_whole(*file) : "not opened") << "\n";
        }
    }
    return out.str();
}

// The volume the drive would take: its partition `partition`, or with -1 the first FAT one.
std::size_t chosen(const image::Image& image, int partition) {
    // A volume with a fault is passed over even if its number matches. For two.img, -1 gives
    // partition 1 and 2 gives partition 2. No match gives an index one past the last, which the
    // caller must test before using it.
    const auto& volumes = image.volumes();
    for (std::size_t v = 0; v < volumes.size(); ++v) {
        if (!volumes[v].fault.empty()) continue;
        if (partition >= 0 ? volumes[v].number == partition
                           : volumes[v].file_system.compare(0, 3, "fat") == 0) {
            return v;
        }
    }
    return volumes.size();
}

void expect_as_the_library(const std::string& path, int partition) {
    SCOPED_TRACE(path + " partition " + std::to_string(partition));
    std::string cause;
    std::unique_ptr<image::Image> library = image::open_library_image(path, &cause);
    std::unique_ptr<image::Image> own = image::open_fat_drive(path, partition);
    ASSERT_TRUE(library) << cause;
    ASSERT_TRUE(own) << "the FAT reader declined it";
    const std::size_t volume = chosen(*library, partition);
    ASSERT_LT(volume, library->volumes().size());
    // The drive reader holds just the chosen volume, at index 0, while the library's image holds
    // them all, so each side is asked by its own index.
    ASSERT_EQ(own->volumes().size(), 1u);
    EXPECT_EQ(own->volumes()[0].number, library->volumes()[volume].number);
    EXPECT_EQ(own->volumes()[0].start, library->volumes()[volume].start);
    EXPECT_EQ(own->volumes()[0].file_system, library->volumes()[volume].file_system);
    const std::string listed = everything(*own, 0);
    EXPECT_EQ(listed, everything(*library, volume));
    // Two empty readings would be equal too; FRAG.DAT, which fill puts on each of these volumes,
    // shows that there was a tree to compare.
    EXPECT_NE(listed.find("FRAG.DAT"), std::string::npos) << listed;
}

// Volumes are asked for as the first FAT one and by number, where 0 is a volume with no partition
// table around it. split.001 is the first of five 4 MiB pieces of fat16.img, and the rest must be
// found from it.
TEST_F(FatImage, ReadsEveryVolumeAsTheLibraryDoes) {
    for (const char* name : {"floppy.img", "fat16.img", "fat32.img", "split.001", "super16.img",
                             "super32.img"})
        expect_as_the_library(image(name), -1);
    expect_as_the_library(image("fat16.img"), 1);
    expect_as_the_library(image("floppy.img"), 0);
    expect_as_the_library(image("two.img"), -1);
    expect_as_the_library(image("two.img"), 2);
}

// The image with every volume, as the export opens it: the library's volumes, each read alike.
std::string volumes_text(const image::Image& image) {
    std::string text = "table fault: " + image.table_fault() + "\n";
    for (const image::Volume& volume : image.volumes()) {
        text += std::to_string(volume.number) + " " + std::to_string(volume.start) + " [" +
                volume.type + "] " + volume.file_system + " [" + volume.fault + "]\n";
    }
    return text;
}

std::unique_ptr<image::Image> fat_image_of(std::unique_ptr<image::Bytes> bytes) {
    return image::open_fat_image(bytes, nullptr);
}

std::unique_ptr<image::Image> fat_image_at(const std::string& path) {
    image::Container kind = image::Container::kRaw;
    std::string cause;
    std::unique_ptr<image::PieceBytes> pieces = image::open_pieces(path, &kind, &cause);
    // Null stands both for pieces that do not open and for an image the reader declines, so one
    // check serves no-such.img and cd.iso alike. The container kind is not looked at.
    return pieces ? fat_image_of(std::move(pieces)) : nullptr;
}

void expect_image_as_the_library(image::Image* own, image::Image& library) {
    ASSERT_TRUE(own) << "the FAT reader declined it";
    EXPECT_EQ(volumes_text(*own), volumes_text(library));
    // Differing volume counts have already failed above, but EXPECT_EQ does not stop the test, so
    // the loop keeps within both lists.
    for (std::size_t v = 0; v < library.volumes().size() && v < own->volumes().size(); ++v)
        EXPECT_EQ(everything(*own, v), everything(library, v)) << "volume " << v;
}

TEST_F(FatImage, ReadsEveryVolumeOfTheImageAsTheLibraryDoes) {
    for (const char* name : {"floppy.img", "fat16.img", "fat32.img", "split.001", "super16.img",
                             "super32.img", "two.img"}) {
        SCOPED_TRACE(name);
        std::string cause;
        std::unique_ptr<image::Image> library = image::open_library_image(image(name), &cause);
        ASSERT_TRUE(library) << cause;
        std::unique_ptr<image::Image> own = fat_image_at(image(name));
        expect_image_as_the_library(own.get(), *library);
        // And it is the one that the export opens.
        std::unique_ptr<image::Image> opened = image::open_image(image(name), &cause);
        ASSERT_TRUE(opened) << cause;
        EXPECT_EQ(volumes_text(*opened), volumes_text(*library));
    }
    // Each type of the table's entry that it takes, named as the library names it; others
    // are the library's.
    std::string bytes = world_->read_file("fat16.img");
    // This pointer stays good because the loop changes one byte in place and never resizes the
    // string. Each reader is opened afresh after the change.
    const auto* memory = reinterpret_cast<const unsigned char*>(bytes.data());
    for (unsigned type : {0x01, 0x04, 0x06, 0x0b, 0x0c, 0x0e, 0x11, 0x14, 0x16, 0x1b, 0x1c, 0x1e,
                          0x83, 0x07, 0x0d, 0x12, 0xc6, 0xda}) {
        SCOPED_TRACE(type);
        // The partition table starts at byte 446 of the first sector, and the type is the fifth
        // byte of an entry.
        bytes[446 + 4] = static_cast<char>(type);
        std::string cause;
        std::unique_ptr<image::Image> library = image::open_library_memory(memory, bytes.size(), &cause);
        ASSERT_TRUE(library) << cause;
        std::unique_ptr<image::Image> own =
            fat_image_of(std::make_unique<image::MemoryBytes>(memory, bytes.size()));
        // The volume behind the entry is FAT16 throughout, so the type byte alone decides: 13 of
        // the 18 are taken, 0x83 among them, and five are left to the library.
        const bool taken = type != 0x07 && type != 0x0d && type != 0x12 && type != 0xc6 && type != 0xda;
        EXPECT_EQ(own != nullptr, taken);
        if (own) {
            EXPECT_EQ(volumes_text(*own), volumes_text(*library));
        }
        std::unique_ptr<image::Image> opened = image::open_memory(memory, bytes.size(), &cause);
        ASSERT_TRUE(opened) << cause;
        EXPECT_EQ(volumes_text(*opened), volumes_text(*library));
    }
}

// Everything else is the library's: containers, other tables and file systems, a partition
// the table lacks, a volume cut short.
TEST_F(FatImage, DeclinesWhatItIsNotSureOf) {
    // With -1 the first FAT volume is asked for. fat16.img has only partition 1, so 2 and 0 are
    // both refused; the floppy has no table, so 1 is.
    const struct {
        const char* name;
        int partition;
    } declined[] = {
        {"fat16.vhd", -1}, {"gpt.img", -1},   {"logical.img", -1}, {"ext2.img", -1},
        {"cd.iso", -1},    {"exfat.img", -1}, {"cut.img", -1},     {"fat16.img", 2},
        {"fat16.img", 0},  {"floppy.img", 1}, {"no-such.img", -1},
    };
    for (const auto& image_file : declined) {
        SCOPED_TRACE(image_file.name);
        EXPECT_FALSE(image::open_fat_drive(image(image_file.name), image_file.partition));
        // fat_image_at takes no partition number, so only the rows with -1 say anything about it.
        if (image_file.partition < 0) {
            EXPECT_FALSE(fat_image_at(image(image_file.name)));
        }
    }
    // The export takes an image whole: one volume that is not FAT leaves it to the library.
    std::string bytes = world_->read_file("two.img");
    // Sector 22528 is where the second partition begins, so this wipes its boot sector and leaves
    // the first partition whole. Partition 1 therefore still opens by itself just below, while the
    // image as a whole is declined.
    std::memset(&bytes[22528 * 512], 0, 512);
    const auto* memory = reinterpret_cast<const unsigned char*>(bytes.data());
    EXPECT_TRUE(image::open_fat_memory(memory, bytes.size(), 1));
    EXPECT_FALSE(fat_image_of(std::make_unique<image::MemoryBytes>(memory, bytes.size())));
    std::string cause;
    std::unique_ptr<image::Image> opened = image::open_memory(memory, bytes.size(), &cause);
    ASSERT_TRUE(opened) << cause;
    ASSERT_EQ(opened->volumes().size(), 2u);
    EXPECT_NE(opened->volumes()[1].fault, "");
}

// Entries that DOS, a later system or damage wrote, each in a slot of the floppy's root.
TEST_F(FatImage, NamesEachEntryAsTheLibraryDoes) {
    std::string bytes = world_->read_file("floppy.img");
    // The boot sector and two FATs of nine sectors come before the root folder: 19 * 512 = 9728.
    // These are the figures of a 1440 KiB floppy and would not suit another size.
    const std::size_t root = (1 + 2 * 9) * 512;
    // The floppy has 2847 data clusters, numbered 2 to 2848, so MIDCLUS's 3000 and FARCLUS's 5000
    // both lie past the volume. They differ in the FAT: its nine sectors have room for 4608 * 2 /
    // 3 = 3072 entries, which takes in 3000 but not 5000.
    const struct {
        // Eleven bytes as they stand on disk, eight of name and three of extension without a dot,
        // plus the literal's NUL. Some literals are split because a hex escape swallows every hex
        // digit after it: the B and C behind \x05 would become part of it.
        const char name[12];
        unsigned char attributes;
        // Byte 12, where later systems note lower case for a name stored in capitals: 0x08 for the
        // name, 0x10 for the extension, 0x18 for both.
        unsigned char case_flags;
        // Packed as years since 1980, month and day: 20 << 9 | 1 << 5 | 1 = 0x2821.
        int written = 0x2821;  // 1 January 2000
        unsigned cluster = 0;
        unsigned size = 0;
    } entries[] = {
        {"AB CD   TXT", 0x20, 0},    {"\x05" "BC     TXT", 0x20, 0}, {"M\x9a" "LLER     ", 0x10, 0},
        {"lower   txt", 0x20, 0},    {"README  TXT", 0x20, 0x18},     {"MIXED   TXT", 0x20, 0x08},
        {"A\x01" "B     TXT", 0x20, 0}, {"NOEXT      ", 0x20, 0},     {"CAR^T   ^^^", 0x20, 0},
        {"\x9a" "BER    TXT", 0x20, 0x08}, {"LABEL2     ", 0x28, 0},  {"HIDDEN  SYS", 0x27, 0},
        {"DIR     EXT", 0x10, 0x10}, {"SPACE    AB", 0x20, 0},
        {"BADDATE TXT", 0x20, 0, (20 << 9) | (13 << 5) | 1}, {"ZERODATETXT", 0x20, 0, 0},
        {"ATTR40  TXT", 0x60, 0}, {"CASE20  TXT", 0x20, 0x20}, {"FARCLUS TXT", 0x20, 0, 0x2821, 5000, 10},
        {"BIGSIZE TXT", 0x20, 0, 0x2821, 3, 2000000}, {"NOCLUS  TXT", 0x20, 0, 0x2821, 0, 10},
        {"PLUS+   TXT", 0x20, 0}, {"DOT.X   TXT", 0x20, 0}, {"QUOTE\"  TXT", 0x20, 0},
        {"BRACK[  TXT", 0x20, 0}, {"LOWERa  TXT", 0x20, 0}, {"TILDE~1 TXT", 0x20, 0},
        {" LEAD   TXT", 0x20, 0}, {"A       B C", 0x20, 0}, {"HIGH\xe4   TXT", 0x20, 0},
        {"EXTSP   T X", 0x20, 0}, {"EXTLO   txt", 0x20, 0}, {"DIRSIZE    ", 0x10, 0, 0x2821, 0, 512},
        {"ATTR80  TXT", 0xa0, 0}, {"EXTHI   T\x9aT", 0x20, 0}, {"MIDCLUS TXT", 0x20, 0, 0x2821, 3000, 10},
        {"HICLUS  TXT", 0x20, 0, 0x2821, 0x10000 + 3000, 10}, {"LFNATTR TXT", 0x1f, 0},
        {"EXT7F   \x7f  ", 0x20, 0}, {"N\x7f      TXT", 0x20, 0}, {"AB\xff" "C    TXT", 0x20, 0},
        {"NOEXT   \xff" "XY", 0x20, 0}, {"\xff       TXT", 0x20, 0},
    };
    // Each entry dated as given, as the library takes only entries with sound dates.
    auto blank = [&](std::size_t slot, int written) {
        char* at = &bytes[root + 32 * slot];
        std::memset(at, 0, 32);
        // The creation and access dates, at 16 and 18, are the same good date in every entry, so
        // only the written date at 24 varies between the cases.
        for (int date : {16, 18}) {
            at[date] = 0x21;
            at[date + 1] = 0x28;
        }
        at[24] = static_cast<char>(written & 0xff);
        at[25] = static_cast<char>(written >> 8);
        return at;
    };
    // Slot 0 keeps what it had; the entries go over the tree's own from slot 1 on.
    std::size_t slot = 1;
    for (const auto& entry : entries) {
        char* at = blank(slot++, entry.written);
        std::memcpy(at, entry.name, 11);
        at[11] = static_cast<char>(entry.attributes);
        at[12] = static_cast<char>(entry.case_flags);
        at[26] = static_cast<char>(entry.cluster & 0xff);
        at[27] = static_cast<char>(entry.cluster >> 8 & 0xff);
        // The cluster's upper bits go to byte 20, part of the high word that FAT32 uses. HICLUS's
        // 0x10000 + 3000 thus puts 1 here and 3000 in bytes 26 and 27.
        at[20] = static_cast<char>(entry.cluster >> 16 & 0xff);
        for (int i = 0; i < 4; ++i) at[28 + i] = static_cast<char>(entry.size >> (8 * i));
    }
    // A long name's piece whose checksum is not its 8.3 entry's, then that entry.
    char* piece = &bytes[root + 32 * slot++];
    std::memset(piece, 0, 32);
    // 0x41 is piece number 1 with 0x40 for the last piece, so this one slot is a complete long
    // name, x.
    piece[0] = 0x41;
    piece[1] = 'x';
    piece[11] = 0x0f;
    // The checksum of ORPHAN's eleven bytes comes to 0x6f, not 0x55.
    piece[13] = 0x55;
    char* orphan = blank(slot++, 0x2821);
    std::memcpy(orphan, "ORPHAN  TXT", 11);
    orphan[11] = 0x20;
    // A zero first byte marks the folder's end and cuts off whatever the tree had in later slots.
    // The slot number is not moved on, so slot + 1 below is the first place past the mark.
    std::memset(&bytes[root + 32 * slot], 0, 32);
    const auto* memory = reinterpret_cast<const unsigned char*>(bytes.data());
    std::string cause;
    std::unique_ptr<image::Image> library = image::open_library_memory(memory, bytes.size(), &cause);
    std::unique_ptr<image::Image> own = image::open_fat_memory(memory, bytes.size(), -1);
    ASSERT_TRUE(library) << cause;
    ASSERT_TRUE(own);
    std::vector<image::Entry> by_library, by_own;
    ASSERT_TRUE(library->list(0, {}, &by_library, &cause)) << cause;
    ASSERT_TRUE(own->list(0, {}, &by_own, &cause)) << cause;
    auto text = [](const std::vector<image::Entry>& listed) {
        std::string out;
        for (const image::Entry& entry : listed) {
            out += entry.name + "|" + entry.short_name + "|" + std::to_string(entry.directory) + "|" +
                   entry.short_name_bytes + "\n";
        }
        return out;
    };
    EXPECT_EQ(text(by_own), text(by_library));
    // Past the folder's end mark, where DOS stops and the library does not, nothing is listed.
    char* after = blank(slot + 1, 0x2821);
    std::memcpy(after, "AFTER   TXT", 11);
    after[11] = 0x20;
    own = image::open_fat_memory(memory, bytes.size(), -1);
    by_own.clear();
    ASSERT_TRUE(own->list(0, {}, &by_own, &cause));
    // The library is not asked again, as it would now list AFTER.TXT; its listing from before that
    // entry was written is the one to match.
    EXPECT_EQ(text(by_own), text(by_library));
}

// The FAT12 entry for `cluster` in the FAT at `fat` of the image's bytes.
void set_fat12(std::string* bytes, std::size_t fat, unsigned cluster, unsigned value) {
    // Two 12-bit entries share three bytes, so an entry starts at one and a half times its cluster
    // number: 2800 at byte 4200 and 2801 at 4201, which both of them use.
    auto* at = reinterpret_cast<unsigned char*>(&(*bytes)[fat + cluster + cluster / 2]);
    // An even cluster has its low eight bits first and its top four in the low half of the next
    // byte. For 2800 pointing at 2801, which is 0xaf1, that is 0xf1 and then 0xa, with the
    // neighbour's half kept.
    if (cluster % 2 == 0) {
        at[0] = static_cast<unsigned char>(value);
        at[1] = static_cast<unsigned char>((at[1] & 0xf0) | (value >> 8 & 0x0f));
    } else {
        // An odd cluster begins in the high half of the shared byte: 2801 pointing at 2800, which
        // is 0xaf0, puts 0 there and 0xaf in the next byte.
        at[0] = static_cast<unsigned char>((at[0] & 0x0f) | (value << 4 & 0xf0));
        at[1] = static_cast<unsigned char>(value >> 4);
    }
}

// Damaged chains read as far as they go, and then as damage, never past the volume: one that
// loops, one through a cluster past the volume's last, one through a free cluster, one that
// ends before the size; a size past the image's is no file to open.
TEST_F(FatImage, ADamagedChainReadsAsFarAsItGoes) {
    std::string bytes = world_->read_file("floppy.img");
    const std::size_t fat = 512;
    const std::size_t root = (1 + 2 * 9) * 512;
    // The root has 224 entries of 32 bytes, so the data begins at 9728 + 7168 = 16896.
    const std::size_t data = root + 224 * 32;
    // Only the first FAT is written here; the second keeps its old values.
    auto set_fat = [&](unsigned cluster, unsigned value) { set_fat12(&bytes, fat, cluster, value); };
    // Each cluster of a chain holds one letter: the first 'a', the second 'b'.
    const std::string a(512, 'a'), b(512, 'b');
    // WHOLE's 700 bytes are the 512 of cluster 2840 and 188 of 2842, which are not neighbours, so
    // the chain must be followed. SHORT's chain ends properly after 1024 bytes, but its size says
    // 2000, and that too counts as damage.
    const struct {
        const char name[12];
        std::vector<unsigned> chain;  // the clusters, each pointing at the next; the last's value
        unsigned size;
        std::string read;
    } files[] = {
        {"LOOP    DAT", {2800, 2801, 2800}, 2000, a + b + "<damage at 1024>"},
        {"PAST    DAT", {2810, 4000}, 2000, a + "<damage at 512>"},
        {"FREE    DAT", {2820, 0}, 2000, a + "<damage at 512>"},
        {"SHORT   DAT", {2830, 2831, 0xfff}, 2000, a + b + "<damage at 1024>"},
        {"WHOLE   DAT", {2840, 2842, 0xfff}, 700, a + b.substr(0, 188) + "<700 bytes>"},
    };
    std::size_t slot = 1;
    for (const auto& file : files) {
        char* entry = &bytes[root + 32 * slot++];
        std::memset(entry, 0, 32);
        std::memcpy(entry, file.name, 11);
        entry[11] = 0x20;
        entry[24] = 0x21;
        entry[25] = 0x28;
        entry[26] = static_cast<char>(file.chain[0] & 0xff);
        entry[27] = static_cast<char>(file.chain[0] >> 8);
        for (int i = 0; i < 4; ++i) entry[28 + i] = static_cast<char>(file.size >> (8 * i));
        // A chain's last number is only the value of the entry before it and gets no entry or
        // letter here. For LOOP, 2800 holds a and points at 2801, which holds b and points back.
        for (std::size_t i = 0; i + 1 < file.chain.size(); ++i) {
            set_fat(file.chain[i], file.chain[i + 1]);
            // Cluster numbers start at 2, so 2800 lies at 16896 + 2798 * 512 = 1449472.
            bytes.replace(data + (file.chain[i] - 2) * 512, 512, 512, static_cast<char>('a' + i));
        }
    }
    std::memset(&bytes[root + 32 * slot], 0, 32);
    const auto* memory = reinterpret_cast<const unsigned char*>(bytes.data());
    std::unique_ptr<image::Image> own = image::open_fat_memory(memory, bytes.size(), -1);
    ASSERT_TRUE(own);
    std::string cause;
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        std::unique_ptr<image::File> opened = own->open(0, {image::fat_shown_name(
                                                               reinterpret_cast<const unsigned char*>(file.name))},
                                                        &cause);
        ASSERT_TRUE(opened) << cause;
        EXPECT_EQ(read_whole(*opened), file.read);
    }
    // Opened as the export opens an image, damage leaves the reading to the library, which
    // reads a chain that loops as nothing.
    std::unique_ptr<image::Image> library = image::open_library_memory(memory, bytes.size(), &cause);
    ASSERT_TRUE(library) << cause;
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const std::vector<std::string> path = {
            image::fat_shown_name(reinterpret_cast<const unsigned char*>(file.name))};
        // Opened anew for each file, because an image that has shown damage is read by the library
        // from then on; with one shared image only the first file would meet the change of reader.
        std::unique_ptr<image::Image> opened = image::open_memory(memory, bytes.size(), &cause);
        ASSERT_TRUE(opened) << cause;
        std::unique_ptr<image::File> by_export = opened->open(0, path, &cause);
        std::unique_ptr<image::File> by_library = library->open(0, path, &cause);
        ASSERT_TRUE(by_export && by_library) << cause;
        EXPECT_EQ(read_whole(*by_export), read_whole(*by_library));
    }
    // A size past the volume's data.
    char* entry = &bytes[root + 32];
    // Slot 1 is LOOP.DAT. Its size is stored low byte first, so 0x01 in the last byte makes
    // 16777216, against an image of 1474560 bytes. The reader opened before this change is
    // expected to see it.
    entry[28] = entry[29] = entry[30] = 0;
    entry[31] = 0x01;
    EXPECT_FALSE(own->open(0, {"LOOP.DAT"}, &cause));
}

// Opened as the export opens an image, one that shows damage, or a thing that no system
// writes, is read by the library from then on: its reading is the library's, byte for byte.
TEST_F(FatImage, AnImageThatShowsDamageIsReadAsTheLibraryReadsIt) {
    const std::string floppy = world_->read_file("floppy.img");
    const std::size_t fat = 512, root = (1 + 2 * 9) * 512;
    // The first zero byte is the end mark, so this becomes the slot just after the last used one.
    std::size_t free_slot = 0;
    while (floppy[root + 32 * free_slot] != '\0') ++free_slot;
    // The root's entry for VEX, and the first cluster of its folder.
    std::size_t vex_slot = 0;
    while (floppy.compare(root + 32 * vex_slot, 11, "VEX        ") != 0) ++vex_slot;
    // Only the low byte of the cluster is read, and only that byte is written for TWICE below, so
    // VEX must start below cluster 256.
    const unsigned vex = static_cast<unsigned char>(floppy[root + 32 * vex_slot + 26]);
    auto fat12 = [&](std::string& bytes, unsigned cluster, unsigned value) {
        // Both FATs get the value, 9 * 512 = 4608 bytes apart, so the damage is in the chain
        // itself and not in two tables that disagree.
        for (int copy = 0; copy < 2; ++copy) set_fat12(&bytes, fat + copy * 9 * 512, cluster, value);
    };
    // Sets just the name, attributes and written date. At free_slot the name replaces the end
    // mark, and the zero slot behind it becomes the end; at free_slot + 1 the mark stays in front
    // of the new entry.
    auto entry_at = [&](std::string& bytes, std::size_t slot, const char* name, char attributes) {
        char* at = &bytes[root + 32 * slot];
        std::memcpy(at, name, 11);
        at[11] = attributes;
        at[24] = 0x21;
        at[25] = 0x28;
    };
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;
    } damages[] = {
        {"an entry past the folder's end mark",
         [&](std::string& b) { entry_at(b, free_slot + 1, "AFTER   TXT", 0x20); }},
        {"a table's size in the boot sector", [&](std::string& b) { b[446 + 12] = 100; }},
        {"a folder whose chain goes to a free cluster", [&](std::string& b) { fat12(b, vex, 0); }},
        {"a folder in two places",
         [&](std::string& b) {
             // Attribute 0x10 makes this a folder, and VEX's cluster makes it the same folder, so
             // one chain is reached by two paths.
             entry_at(b, free_slot, "TWICE      ", 0x10);
             b[root + 32 * free_slot + 26] = static_cast<char>(vex);
         }},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        // Each damage starts from its own copy, so they do not add up and the slots found above
        // stay right.
        std::string bytes = floppy;
        damage.damage(bytes);
        const auto* memory = reinterpret_cast<const unsigned char*>(bytes.data());
        std::string cause;
        std::unique_ptr<image::Image> library = image::open_library_memory(memory, bytes.size(), &cause);
        std::unique_ptr<image::Image> opened = image::open_memory(memory, bytes.size(), &cause);
        ASSERT_TRUE(library && opened) << cause;
        // With the lists of volumes equal, the index v below is good for both images.
        ASSERT_EQ(volumes_text(*opened), volumes_text(*library));
        for (std::size_t v = 0; v < library->volumes().size(); ++v) {
            // A volume that the library faults is compared by its line in the list alone.
            if (library->volumes()[v].fault.empty()) {
                EXPECT_EQ(everything(*opened, v), everything(*library, v));
            }
        }
    }
}

}  // namespace
