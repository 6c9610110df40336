// quorvel-export over disk images made here with Debian's tools (tests/support/images/make-images, no
// root, no mount): every kind the library reads exports the demo index set byte for byte as
// the folder does; --find names each set's place; names inside are found in any case and by
// their 8.3 name; damaged and hostile images give messages that name the source and partition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/export_world.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_world.h"

using support::run_export;
using support::RunResult;

namespace {

// The sbin folders are on the path because Debian installs file system makers there, and TZ pins
// local time to UTC so that no tool's result depends on the machine's zone.
const support::Environment kToolEnvironment = {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"},
                                               {"TZ", "UTC0"}};

// All the tests share one world: the index set is made once, and the images are built from it
// once. The tests therefore read the shared images in place and do damage only to copies. A test
// that patched a shared image would change what the later ones see.
class ExportImage : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        world_ = new support::TempWorld();
        const std::string set = world_->make_dir("set");
        RunResult made = support::run_program(
            {MAKE_INDEX_SET_BIN, std::string(QUORVEL_SOURCE_DIR) + "/demo/demo-index.txt", set},
            {}, "");
        ASSERT_EQ(made.status, 0) << made.errors;
        const std::string images = world_->make_dir("images");
#ifndef QUORVEL_HAVE_TSK
        // Any file: it is refused before it is read.
        world_->write_file("images/fat16.img", std::string(65536, '\0'));
        // In a build without the library no image tool runs. The one test compiled for it needs
        // only a file of this name.
        return;
#endif
        // The script is handed to bash as an argument, so it needs no execute permission. The set
        // must exist by now, as it is what goes into the images.
        made = support::run_program(
            {"/bin/bash", std::string(QUORVEL_SOURCE_DIR) + "/tests/support/images/make-images", set, images},
            kToolEnvironment, "");
        ASSERT_EQ(made.status, 0) << made.errors;
    }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }
    static std::string image(const std::string& name) { return world_->path("images/" + name); }
    static std::string set() { return world_->path("set"); }
    static support::TempWorld* world_;
};
support::TempWorld* ExportImage::world_ = nullptr;

// Fixes the program's today, so that two exports compared with each other cannot differ because
// midnight passed between them. The caller's arguments come last and so may end with the sources.
RunResult exported(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"-q", "--today", "2020-06-01"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return run_export(all);
}

// Returns the destination so that a call can stand where the path is wanted. Both streams close on
// return, so a patch() that follows works on the complete copy.
std::string copy_of(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return to;
}

// Overwrites bytes of a file in place.
void patch(const std::string& file, long long offset, const std::string& bytes) {
    // Opening for input as well as output keeps the existing contents; output alone would truncate
    // the file to nothing. The file must already exist.
    std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(offset);
    io.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Low byte first, as FAT and the partition table store numbers: 0xfff7 gives the bytes f7 ff. The
// string is two bytes long even when one of them is zero. Only the low 16 bits of the value
// survive.
std::string le16(unsigned value) {
    return std::string{static_cast<char>(value & 0xff), static_cast<char>(value >> 8)};
}
// Low half first, each half through le16(): 1000000 is 0x000f4240 and gives 40 42 0f 00.
std::string le32(unsigned long value) {
    return le16(value & 0xffff) + le16((value >> 16) & 0xffff);
}

#ifdef QUORVEL_HAVE_TSK

struct Kind {
    const char* image;
    const char* find_line;  // after the source's own path
};
// Each line follows the columns of kFindHeader after the source. An image without a partition
// table is listed as partition 0 at byte 0 with an empty type. The FAT16 disk must give the same
// line whether it is raw, split or inside an E01, VHD or VMDK container. ext4 keeps the folder's
// lower case, and the NTFS set lies in the root.
const Kind kKinds[] = {
    {"floppy.img", ",0,0,,fat12,/Archive Indexes,VEX,38,4203"},
    {"fat16.img", ",1,1048576,DOS FAT16 (0x06),fat16,/VEX,VEX,38,4203"},
    {"fat32.img", ",1,1048576,Win95 FAT32 (0x0c),fat32,/VEX,VEX,38,4203"},
    {"gpt.img", ",1,1048576,ARCHIVE,fat16,/VEX,VEX,38,4203"},
    {"ext4.img", ",0,0,,ext4,/vex,VEX,38,4203"},
    {"cd.iso", ",0,0,,iso9660,/VEX,VEX,38,4203"},
    {"ntfs.img", ",0,0,,ntfs,/,VEX,38,4203"},
    {"split.001", ",1,1048576,DOS FAT16 (0x06),fat16,/VEX,VEX,38,4203"},
    {"fat16.E01", ",1,1048576,DOS FAT16 (0x06),fat16,/VEX,VEX,38,4203"},
    {"fat16.vhd", ",1,1048576,DOS FAT16 (0x06),fat16,/VEX,VEX,38,4203"},
    {"fat16.vmdk", ",1,1048576,DOS FAT16 (0x06),fat16,/VEX,VEX,38,4203"},
};
// The listing ends its lines with CR LF. This header alone is also the whole output when a search
// finds nothing, which the exFAT check relies on.
constexpr const char* kFindHeader =
    "source,partition,start,partition_type,file_system,folder,id,records,file_index_size\r\n";

TEST_F(ExportImage, EveryKindIsFoundAndExportsAsTheFolderDoes) {
    for (const char* format : {"csv", "tsv", "jsonl", "json"}) {
        // The folder's export is the reference for every image in this format. The test stops if
        // it fails, since comparing against a failed export would prove nothing.
        const RunResult folder = exported({"-f", format, set()});
        ASSERT_EQ(folder.status, 0) << folder.errors;
        for (const Kind& kind : kKinds) {
            SCOPED_TRACE(std::string(kind.image) + " " + format);
            const RunResult from_image = exported({"-f", format, image(kind.image)});
            EXPECT_EQ(from_image.status, 0);
            EXPECT_EQ(from_image.errors, "");
            // EXPECT_TRUE on the comparison, unlike EXPECT_EQ, keeps a mismatch from printing two
            // whole exports.
            EXPECT_TRUE(from_image.output == folder.output);
        }
    }
    for (const Kind& kind : kKinds) {
        const RunResult found = run_export({"--find", image(kind.image)});
        EXPECT_EQ(found.status, 0) << found.errors;
        EXPECT_EQ(found.output, kFindHeader + image(kind.image) + kind.find_line + "\r\n");
    }
    // The image is compared before and after a database export, the one format here that has the
    // program create a file of its own.
    const std::string before = world_->read_file("images/fat16.img");
    exported({"-f", "sqlite", "-o", world_->path("out.db"), image("fat16.img")});
    EXPECT_TRUE(world_->read_file("images/fat16.img") == before) << "the image was written";
}

// The export of `arguments` run in `folder`, named there as it is in every other.
RunResult exported_in(const std::string& folder, const std::vector<std::string>& arguments) {
    std::vector<std::string> all = support::program_command(QUORVEL_EXPORT_BIN);
    all.insert(all.end(), {"-q", "--today", "2020-06-01"});
    all.insert(all.end(), arguments.begin(), arguments.end());
    // Running inside the folder lets the source be given as a bare file name. Messages and source
    // columns then read the same for both folders, which a full path would prevent.
    return support::run_program(all, support::kExportEnvironment, folder);
}

// Runs the same command in two folders holding files of the same names and demands equal status,
// messages and output. It does not check that either run succeeded, so refusals can be compared
// too; callers that need a certain result test it separately.
void expect_alike(const std::string& raw_folder, const std::string& library_folder,
                  const std::vector<std::string>& arguments) {
    std::string shown;
    for (const std::string& argument : arguments) shown += " " + argument;
    SCOPED_TRACE(shown);
    const RunResult own = exported_in(raw_folder, arguments);
    const RunResult library = exported_in(library_folder, arguments);
    EXPECT_EQ(own.status, library.status);
    EXPECT_EQ(own.errors, library.errors);
    EXPECT_TRUE(own.output == library.output) << own.output.substr(0, 2000) << "\nwhere the library gives\n"
                                              << library.output.substr(0, 2000);
}

// A raw FAT image is read by the image room's own FAT reader, its VHD copy (images/library/,
// under the same name) by the library: every format, every way of finding a set, every
// refusal and every damage alike, byte for byte.
TEST_F(ExportImage, TheFatReaderExportsAsTheLibraryDoes) {
    const std::string raw = world_->path("images");
    const std::string library = world_->path("images/library");
    // The lists mix selections that work with ones that match nothing, such as partition 3 or the
    // folder /nowhere. Partition 0 is the number an unpartitioned volume like the floppy goes by.
    // On two.img, with its three sets, a plain export is refused, and both readers must refuse it
    // in the same words.
    const std::vector<std::vector<std::string>> every_image = {
        {"--find"}, {"--find", "-f", "json"}, {"-f", "csv"}, {"-f", "tsv"}, {"-f", "jsonl"},
        {"-f", "json"}, {"-f", "html"}, {"--all", "-f", "jsonl"}, {"--partition", "1"},
        {"--partition", "0"}, {"--partition", "3"}, {"--inside", "/nowhere"}, {"--id", "XYZ"},
        {"--columns", "path,file_size", "--status", "deleted", "-f", "csv"},
    };
    for (const char* name : {"floppy.img", "fat16.img", "fat32.img", "two.img", "split.001"}) {
        // Taken by value, because the image's name is appended to each list and must not stay
        // there for the next image.
        for (std::vector<std::string> arguments : every_image) {
            arguments.push_back(name);
            expect_alike(raw, library, arguments);
        }
        // Nothing in these images leaves them to the library, which is then never loaded.
        support::Environment logged = support::kExportEnvironment;
        // LD_DEBUG=files makes the dynamic loader report each object it handles, and
        // LD_DEBUG_OUTPUT sends that to files named after this path with the process number added,
        // which keeps it out of the program's own output.
        const std::string log = world_->path("loads");
        logged.emplace_back("LD_DEBUG", "files");
        logged.emplace_back("LD_DEBUG_OUTPUT", log);
        std::vector<std::string> command = support::program_command(QUORVEL_EXPORT_BIN);
        command.insert(command.end(), {"-q", "-f", "csv", "--all", name});
        EXPECT_EQ(support::run_program(command, logged, raw).status, 0);
        // The shell receives the log path as $0, and the star outside the quotes matches the added
        // process numbers. The logs are removed after reading so that the next image's check does
        // not see this one's.
        const std::string loads = support::run_program(
            {"/bin/sh", "-c", "cat \"$0\".*; rm -f \"$0\".*", log}, kToolEnvironment, "").output;
        // Proves first that logging worked. With an empty log the next check would pass without
        // showing anything.
        EXPECT_NE(loads.find("file="), std::string::npos) << name << ": the loader logged nothing";
        EXPECT_EQ(loads.find("libtsk"), std::string::npos) << name << ": the library was loaded";
    }
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--inside", "/ARCHIV~1", "floppy.img"},
             {"--inside", "\\archive indexes\\", "floppy.img"},
             {"--inside", "/vex/", "--id", "vex", "fat32.img"},
             {"--partition=2", "--inside=/old/index", "two.img"},
             {"--id", "abc", "--partition", "2", "two.img"},
             {"--find", "two.img", "fat16.img", "floppy.img"},
         }) {
        expect_alike(raw, library, arguments);
    }
    // The database holds the same (but for the time it was made).
    const std::string tables =
        "SELECT * FROM files; SELECT * FROM sources; "
        "SELECT folder, id, code_page, records, hex(folder_bytes) FROM index_set";
    std::string databases[2];
    const char* folders[2] = {"images", "images/library"};
    for (int i = 0; i < 2; ++i) {
        // Both runs write all.db in their own folder and name two.img without a path, so the
        // sources table holds the same name in both databases.
        const RunResult made = exported_in(world_->path(folders[i]),
                                           {"-f", "sqlite", "-o", "all.db", "--all", "two.img"});
        EXPECT_EQ(made.status, 0) << made.errors;
        databases[i] = support::sqlite_query(world_->path(std::string(folders[i]) + "/all.db"), tables);
    }
    // Makes sure the queries returned rows, including the nested set, since two empty results
    // would also be equal.
    EXPECT_NE(databases[0].find("|/OLD/INDEX|"), std::string::npos) << databases[0];
    EXPECT_EQ(databases[0], databases[1]);

    // Damage, in the raw image and in its VHD copy: the FAT reader leaves a damaged image to
    // the library, which reads it as it always has.
    const std::string bytes = world_->read_file("images/fat16.img");
    // The bytes go through unsigned char because plain char may be signed, and a byte of 0x80 or
    // more would then fill the upper bits with ones. Bytes 00 02 give 512.
    auto le16_at = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) |
                                     static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    const long long volume = 1048576;
    // Offsets 14 and 22 of a FAT boot sector hold the number of reserved sectors and the sectors
    // in one FAT. The first FAT follows the reserved sectors, and the FAT16 root directory follows
    // the second FAT.
    const unsigned reserved = le16_at(volume + 14), fat_sectors = le16_at(volume + 22);
    const long long fat = volume + reserved * 512LL;
    const long long root = fat + 2LL * fat_sectors * 512;
    // A FAT directory entry stores a name as eight plus three characters without the dot, so this
    // finds the start of the file's 32-byte entry, and not any text inside a file. Its size field
    // is at offset 28, which the large.img damage overwrites.
    const std::size_t file_index = bytes.find("VEXFILIXDAT", volume);
    ASSERT_NE(file_index, std::string::npos);
    // The FAT's entry for `cluster`, in both its copies.
    auto fat_entry = [&](unsigned cluster, unsigned value) {
        // A FAT16 entry takes two bytes, so cluster 3 is at byte 6 of each copy. Both copies get
        // the same value, so it makes no difference which one a reader uses.
        std::vector<std::pair<long long, std::string>> patches;
        for (int copy = 0; copy < 2; ++copy)
            patches.emplace_back(fat + copy * fat_sectors * 512LL + 2 * cluster, le16(value));
        return patches;
    };
    const unsigned vex = 2, first_file = 3;  // the root's VEX folder, the first file in it
    // In the FAT an entry of 0 means a free cluster, 0xfff7 a bad one, and an entry holding its
    // own number a chain without end. folder-twice.img writes a second root entry: 11 name bytes,
    // the folder attribute 0x10, 14 zero bytes, then the cluster at offset 26 and the size at 28,
    // 32 bytes in all. It points to the cluster VEX already uses, so two folders share one chain.
    const struct {
        const char* name;
        std::vector<std::pair<long long, std::string>> patches;
    } damages[] = {
        {"loop.img", fat_entry(first_file, first_file)},
        {"large.img", {{static_cast<long long>(file_index) + 28, le32(0x7fffff00)}}},
        {"folder-free.img", fat_entry(vex, 0)},
        {"folder-past.img", fat_entry(vex, 0xf000)},
        {"folder-bad.img", fat_entry(vex, 0xfff7)},
        {"folder-loop.img", fat_entry(vex, vex)},
        {"folder-twice.img",
         {{root + 32, std::string("HIDDEN     \x10", 12) + std::string(14, '\0') + le16(vex) +
                          le32(0)}}},
    };
    const std::string damaged = world_->make_dir("damaged");
    const std::string damaged_library = world_->make_dir("damaged/library");
    for (const auto& damage : damages) {
        const std::string path = copy_of(image("fat16.img"), damaged + "/" + damage.name);
        for (const auto& at : damage.patches) patch(path, at.first, at.second);
        // The conversion comes after the patches so that the VHD carries the same damage.
        // force_size=on keeps the exact disk size, which qemu-img would otherwise round to a disk
        // geometry. The copy keeps its .img name so that both runs take identical arguments.
        const RunResult converted = support::run_program(
            {"/usr/bin/qemu-img", "convert", "-f", "raw", "-O", "vpc", "-o", "force_size=on", path,
             damaged_library + "/" + damage.name},
            kToolEnvironment, "");
        ASSERT_EQ(converted.status, 0) << converted.errors;
        for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
                 {"-f", "jsonl", damage.name}, {"--find", damage.name}})
            expect_alike(damaged, damaged_library, arguments);
    }
    // expect_alike() would also pass if both readers overlooked the loop, so the message itself is
    // checked once.
    EXPECT_NE(exported_in(damaged, {"loop.img"}).errors.find("end early or run in a loop"),
              std::string::npos);
}

TEST_F(ExportImage, NamesInsideAreFoundInAnyCaseAndByTheir83Name) {
    const std::string folder = exported({set()}).output;
    // Each list must lead to one set with the demo records. Partition 1 of two.img holds a single
    // set and needs no folder, while partition 2 holds /OLD and /OLD/INDEX and does. The last list
    // puts the switches after the image and leaves out the leading slash.
    const std::vector<std::vector<std::string>> named = {
        {"--inside", "/ARCHIV~1", image("floppy.img")},
        {"--inside", "\\archive indexes\\", image("floppy.img")},
        {"--inside", "/VEX", image("ext4.img")},
        {"--inside", "/", "--partition", "0", image("ntfs.img")},
        {"--partition", "1", image("two.img")},
        {"--partition=2", "--inside=/old/index", image("two.img")},
        {image("two.img"), "--partition", "2", "--inside", "old/INDEX"},
    };
    for (const auto& arguments : named) {
        SCOPED_TRACE(arguments.front() + " " + arguments.back());
        const RunResult result = exported(arguments);
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_TRUE(result.output == folder);
    }
    // The ID is matched in any case and picks /OLD out of the two sets in partition 2. The output
    // can equal the folder's although the IDs differ, because an export of a single source has no
    // index_id column.
    const RunResult by_id = exported({"--id", "abc", "--partition", "2", image("two.img")});
    EXPECT_EQ(by_id.status, 0) << by_id.errors;
    EXPECT_TRUE(by_id.output == folder);
}

TEST_F(ExportImage, SeveralSetsAreListedAndOneMustBeNamed) {
    const RunResult several = exported({image("two.img")});
    // An ambiguous image ends with status 2, while damaged and missing sources elsewhere in these
    // tests end with 1. Nothing is exported, so no set is chosen on the user's behalf.
    EXPECT_EQ(several.status, 2);
    EXPECT_EQ(several.output, "");
    EXPECT_EQ(several.errors,
              "quorvel-export: " + image("two.img") +
                  ": 3 index sets found: name one with --partition and --inside before the image\n"
                  "quorvel-export:   --partition=1 --inside=/VEX   (ID VEX, file system fat16)\n"
                  "quorvel-export:   --partition=2 --inside=/OLD   (ID ABC, file system fat16)\n"
                  "quorvel-export:   --partition=2 --inside=/OLD/INDEX   (ID VEX, file system fat16)\n"
                  "Try 'quorvel-export --help' for more information.\n");
    const RunResult in_json = run_export({"--find", "-f", "json", image("two.img"), set()});
    EXPECT_EQ(in_json.status, 0) << in_json.errors;
    const std::string jq = support::run_program(
        {"/usr/bin/jq", "-r", ".[] | [.partition, .folder, .id, .records] | @tsv"},
        kToolEnvironment, "", in_json.output).output;
    // The last row begins with a tab because a plain folder has no partition, and its folder
    // column is the full path on disk.
    EXPECT_EQ(jq, "1\t/VEX\tVEX\t38\n2\t/OLD\tABC\t38\n2\t/OLD/INDEX\tVEX\t38\n\t" + set() +
                      "\tVEX\t38\n");
    // A folder is searched below it.
    const RunResult below = run_export({"--find", "-f", "jsonl", world_->root()});
    EXPECT_EQ(below.status, 0) << below.errors;
    // Only this one entry is looked for, since the world's root also holds whatever the other
    // tests have written by then.
    EXPECT_NE(below.output.find("\"folder\":\"" + set() + "\""), std::string::npos) << below.output;
    // An exFAT volume holds nothing, and the search ends.
    EXPECT_EQ(run_export({"--find", image("exfat.img")}).output, kFindHeader);
}

// The rows of `csv` after its header, each without its first `fields` fields.
std::vector<std::string> rows_without(const std::string& csv, int fields, std::string* header) {
    std::vector<std::string> rows;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, *header);
    while (std::getline(lines, line)) {
        std::size_t at = 0;
        // Each pass moves just beyond the next comma: with four fields, "a.img,1,/VEX,VEX,0,..."
        // leaves "0,...". Quotes are not interpreted, so the skipped fields must contain no comma
        // themselves. With zero fields the whole line is kept.
        for (int f = 0; f < fields; ++f) at = line.find(',', at) + 1;
        rows.push_back(line.substr(at));
    }
    return rows;
}

TEST_F(ExportImage, SeveralSourcesGoIntoOneCatalogueEachRowSayingWhence) {
    std::string header;
    const std::vector<std::string> folder_rows = rows_without(exported({set()}).output, 0, &header);
    // A folder, an image's one set, every set of another, and an image that is not there.
    const RunResult all = exported({set(), image("fat16.img"), "--all", image("two.img"),
                                    world_->path("missing.img")});
    // The missing source turns the status to 1, but the sets of the other sources are still
    // exported in full, as the row count below shows.
    EXPECT_EQ(all.status, 1);
    EXPECT_EQ(all.errors, "quorvel-export: " + world_->path("missing.img") +
                              "/VEXFILIX.DAT: No such file or directory\n");
    std::string all_header;
    const std::vector<std::string> rows = rows_without(all.output, 4, &all_header);
    EXPECT_EQ(all_header, "source,partition,folder,index_id," + header);
    // Five sets: one from the folder, one from fat16.img and three from two.img. This stops the
    // test on a mismatch because the loops below index by these blocks.
    ASSERT_EQ(rows.size(), 5 * folder_rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // The remainder maps each row to its place within its own set, so every block must repeat
        // the folder's rows in the same order.
        EXPECT_EQ(rows[r], folder_rows[r % folder_rows.size()]) << r;
    }
    // The start of each block's first row: source, partition, folder and ID, then the 0 that opens
    // the first record's own columns. The folder source has an empty partition and its path in
    // both other places.
    const std::vector<std::string> starts = {
        set() + ",," + set() + ",VEX,0,", image("fat16.img") + ",1,/VEX,VEX,0,",
        image("two.img") + ",1,/VEX,VEX,0,", image("two.img") + ",2,/OLD,ABC,0,",
        image("two.img") + ",2,/OLD/INDEX,VEX,0,"};
    std::istringstream lines(all.output);
    std::string line;
    std::getline(lines, line);
    for (std::size_t r = 0; std::getline(lines, line); ++r) {
        // Only the first row of each block is held against its start. The row count asserted above
        // keeps the quotient within the five entries.
        if (r % folder_rows.size() != 0) continue;
        EXPECT_EQ(line.rfind(starts[r / folder_rows.size()], 0), 0u) << line;
    }

    const std::string database = world_->path("all.db");
    const RunResult to_database =
        exported({"-f", "sqlite", "-o", database, "--all", image("two.img"), image("cd.iso")});
    EXPECT_EQ(to_database.status, 0) << to_database.errors;
    // The source is compared inside the query, giving 1 or 0, so the expected text does not
    // contain the temporary path. The second partition starts at 11534336 bytes, which is 11 MiB.
    EXPECT_EQ(support::sqlite_query(database,
                                    "SELECT source = '" + image("two.img") +
                                        "', partition, start, file_system, folder, index_id, "
                                        "records, rows FROM sources ORDER BY number"),
              "1|1|1048576|fat16|/VEX|VEX|38|38\n1|2|11534336|fat16|/OLD|ABC|38|38\n"
              "1|2|11534336|fat16|/OLD/INDEX|VEX|38|38\n0|0|0|iso9660|/VEX|VEX|38|38\n");
    // Equal plain and distinct counts show that no record is lost or doubled, even for the two
    // sets that share partition 2.
    EXPECT_EQ(support::sqlite_query(database,
                                    "SELECT partition, folder, count(*), count(DISTINCT record) "
                                    "FROM files GROUP BY source, partition, folder, index_id "
                                    "ORDER BY 1, 2"),
              "0|/VEX|38|38\n1|/VEX|38|38\n2|/OLD|38|38\n2|/OLD/INDEX|38|38\n");
}

TEST_F(ExportImage, DamagedAndHostileImagesNameTheSourcePartitionAndCause) {
    const std::string folder = exported({set()}).output;
    const std::string fat16 = image("fat16.img");
    const std::string place = ", partition 1, /VEX/VEXFILIX.DAT: ";
    // Cut short inside the file index: the records before the cut are kept.
    const std::string cut = world_->path("cut.img");
    std::string bytes = world_->read_file("images/fat16.img");
    // The search starts at the partition. The first record's name lies 10 bytes into the file
    // index, hence the subtraction that follows.
    const std::size_t first_name = bytes.find("REPORT.DOC", 1048576);
    ASSERT_NE(first_name, std::string::npos);
    const std::size_t file_index_at = first_name - 10;
    // Keeps 1000 of the index's 4203 bytes, so the cut falls among the records.
    world_->write_file("cut.img", bytes.substr(0, file_index_at + 1000));
    RunResult result = exported({cut});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find(cut + place), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find("the image ends before the file: cut short"), std::string::npos)
        << result.errors;
    // The lower bound matters because an empty output would also pass as a beginning of the
    // folder's export, which is all the next check asks.
    EXPECT_GT(result.output.size(), 500u);
    EXPECT_EQ(folder.compare(0, result.output.size(), result.output), 0);

    // A FAT chain that loops on its first cluster: the file reads as nothing, which is damage.
    const std::string loop = copy_of(fat16, world_->path("loop.img"));
    const unsigned reserved = static_cast<unsigned char>(bytes[1048576 + 14]) |
                              static_cast<unsigned char>(bytes[1048576 + 15]) << 8;
    const unsigned fat_sectors = static_cast<unsigned char>(bytes[1048576 + 22]) |
                                 static_cast<unsigned char>(bytes[1048576 + 23]) << 8;
    const long long fat = 1048576LL + reserved * 512LL;
    const std::size_t first_cluster = 3;  // after the root's VEX folder (cluster 2)
    // Cluster 3 is made its own successor in both copies of the FAT.
    for (int copy = 0; copy < 2; ++copy) {
        patch(loop, fat + copy * fat_sectors * 512LL + 2 * first_cluster, le16(first_cluster));
    }
    result = exported({loop});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find(loop + place), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find("end early or run in a loop"), std::string::npos) << result.errors;

    // A second table entry past the image's end: the library refuses the table, the entries
    // are tried by hand and the set is still found.
    const std::string past = copy_of(fat16, world_->path("past.img"));
    // The partition table starts at byte 446 with 16 bytes an entry, and the type is at offset 4
    // of an entry. The type and three zero bytes are followed by the first sector, 1000000, and
    // the length, 2048 sectors. The explicit length of 4 is needed because the literal contains
    // zero bytes.
    patch(past, 446 + 16 + 4, std::string("\x06\0\0\0", 4) + le32(1000000) + le32(2048));
    result = exported({past});
    EXPECT_EQ(result.status, 1);
    // The records come out complete although the status is 1: the faulty table is reported, but
    // does not cost the user the set.
    EXPECT_TRUE(result.output == folder);
    EXPECT_NE(result.errors.find(past + ": partition table: "), std::string::npos) << result.errors;

    // Not an image at all, no file system in the partition, and a missing image.
    world_->write_file("junk.img", std::string(70000, '\x5a'));
    const std::string no_fs = copy_of(fat16, world_->path("nofs.img"));
    // Clears the start of the volume, boot sector included, but leaves the partition table alone.
    // The message must therefore name partition 1, where the junk file, having no table, is
    // reported as partition 0.
    patch(no_fs, 1048576, std::string(4096, '\0'));
    const struct {
        std::string source;
        std::string message;
    } refused[] = {
        {world_->path("junk.img"),
         ": partition 0 at byte 0: no partition table or file system found that The Sleuth Kit "
         "reads\n"},
        {no_fs, ": partition 1 at byte 1048576: "},
        {world_->path("missing.img"), "/VEXFILIX.DAT: No such file or directory\n"},
    };
    for (const auto& image_case : refused) {
        SCOPED_TRACE(image_case.source);
        result = exported({image_case.source});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "");
        // rfind() with position 0 tests only the beginning, so the expected message may stop
        // early, as it does for the cleared partition, whose cause is left open.
        EXPECT_EQ(result.errors.rfind("quorvel-export: " + image_case.source + image_case.message, 0),
                  0u)
            << result.errors;
    }
}

#else

// The refusal must name the image and say why, with status 1, and the help text must say the same.
TEST_F(ExportImage, AnImageIsRefusedWhereTheBuildReadsNone) {
    const RunResult result = exported({image("fat16.img")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "quorvel-export: " + image("fat16.img") +
                                 ": this build reads no disk images (it was made without The "
                                 "Sleuth Kit, libtsk)\n");
    EXPECT_NE(run_export({"--help"}).output.find("This build reads no disk images"),
              std::string::npos);
}

#endif

}  // namespace
