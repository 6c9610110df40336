// Any bytes as a disk image: read by the image room's own FAT reader (as they are, and as the
// start of a larger image; as a drive's one volume and as the export's every volume); the
// finding of index sets in it, served from memory (by that reader where it serves the image,
// else by the library), then each set's file index read to its end or its damage, every
// record made into a row; then the same bytes as an image file, exported in this process to
// JSON Lines, and mounted as a drive. Checked: nothing the library or this program does with
// a hostile image crashes or breaks the sanitizers; the export ends with status 0, 1 or 2,
// and where the image holds one sound set its rows are its records.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "code_page/code_page.h"
#include "exporter/export_run.h"
#include "exporter/options.h"
#include "exporter/row.h"
#include "exporter/sources.h"
#include "fuzz/checks.h"
#include "host/host.h"
#include "image/fat_image.h"
#include "image/image.h"
#include "image/image_drive.h"
#include "index_set/record.h"
#include "listing/record_view.h"
#include "program/quorvel_export/exit_status.h"
#include "program/quorvel_export/messages.h"
#include "program/quorvel_export/options.h"
#include "tests/support/temp_world.h"

namespace fuzz {
namespace {

support::TempWorld* world = nullptr;

// The records of every set found in memory; -1 when there is not exactly one sound set.
long long read_in_memory(const std::uint8_t* data, std::size_t size) {
    std::string cause;
    std::unique_ptr<image::Image> opened = image::open_memory(data, size, &cause);
    if (!opened) return -1;
    std::vector<exporter::FoundSet> found;
    exporter::find_in_image("memory", *opened, &found);
    long long sound = -1;
    auto row = std::make_unique<exporter::ExportRow>();
    for (const exporter::FoundSet& set : found) {
        std::unique_ptr<index_set::Source> source = exporter::open_found_set(*opened, set);
        if (!source) continue;
        auto reader = std::make_unique<index_set::RecordReader>(*source);
        long long records = 0;
        while (reader->next() == index_set::Step::kRecord) {
            if (reader->length() >= index_set::record_layout::kMinListedLength) {
                exporter::make_row(reader->record(), reader->number(), listing::RecordStatus{}, true,
                                  row.get());
                ++records;
            }
        }
        const bool damaged = reader->damage().kind != index_set::Damage::kNone;
        sound = found.size() == 1 && !damaged ? records : -1;
    }
    return sound;
}

// The image as a DOS drive: the seam's lookups, opens, reads and seeks, as the DOS model makes
// them (names in any case, the 8.3 form, folders that are files, a file read past its end).
void walk_as_drive(const std::string& image_path) {
    std::string root, cause;
    if (!image::mount_drive(image_path, -1, code_page::to_host, &root, &cause)) return;
    require(host::is_directory(root), "a drive's root is a folder");
    std::string found;
    for (const char* folder : {"VEX", "vex", "WP", "DATA", "ARCHIV~1", "M\xc3\x9cLLER"}) {
        if (!host::find_entry(root, folder, &found)) continue;
        const std::string inside = host::join(root, found);
        host::is_directory(inside);
        for (const char* name : {"VEXFILIX.DAT", "vexmarlo.dat", "DISK.FIL"}) {
            std::string file;
            if (!host::find_entry(inside, name, &file)) continue;
            int handle = -1;
            if (host::open_existing(host::join(inside, file), &handle) != 0) continue;
            char buffer[4096];
            int error = 0;
            while (host::read_file(handle, buffer, sizeof buffer, &error) > 0) {
            }
            host::seek_file(handle, 0);
            host::read_file(handle, buffer, sizeof buffer, &error);
            host::close_file(handle);
        }
        require(host::open_work_file(host::join(inside, "DISK.FIL")) != 0,
                "nothing is written inside an image");
    }
    image::unmount_drives();
}

// The bytes as the first of an image of 4 MiB whose rest is zeros: a FAT16 volume of that
// size keeps its folders and a small set in its first 128 KiB.
class ZeroTail : public image::Bytes {
  public:
    ZeroTail(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::int64_t size() const override { return std::max<std::int64_t>(size_, kSize); }
    bool read(std::int64_t offset, char* buffer, std::size_t count) override {
        std::memset(buffer, 0, count);
        if (offset < static_cast<std::int64_t>(size_)) {
            const std::size_t at = static_cast<std::size_t>(offset);
            std::memcpy(buffer, data_ + at, std::min(count, size_ - at));
        }
        return true;
    }

  private:
    static constexpr std::int64_t kSize = 4 << 20;
    const std::uint8_t* data_;
    std::size_t size_;
};

// The image room's own FAT reader: every folder of each volume walked and listed, every file
// opened and read to its end or its damage, in reads that cross its clusters' edges; each read
// held to what was asked and to the file's size.
void read_volume(image::Image& opened, std::size_t volume) {
    std::vector<std::string> folders;
    std::string cause;
    opened.walk(volume, [&](const std::string& folder, const std::vector<image::Entry>&) {
        folders.push_back(folder);
    }, &cause);
    for (const std::string& folder : folders) {
        std::vector<std::string> names;
        std::size_t from = 1;
        for (std::size_t slash; (slash = folder.find('/', from)) != std::string::npos; from = slash + 1)
            names.push_back(folder.substr(from, slash - from));
        if (from < folder.size()) names.push_back(folder.substr(from));
        std::vector<image::Entry> entries;
        if (!opened.list(volume, names, &entries, &cause)) continue;
        for (const image::Entry& entry : entries) {
            std::vector<std::string> path = names;
            path.push_back(entry.name);
            std::unique_ptr<image::File> file = opened.open(volume, path, &cause);
            if (!file) continue;
            char buffer[1000];
            std::int64_t at = 0;
            for (long got; (got = file->read_at(at, buffer, sizeof buffer, &cause)) > 0; at += got)
                require(got <= static_cast<long>(sizeof buffer), "a read is held to its count");
            require(at <= file->size(), "a file is read no further than its size");
        }
    }
}

// As a drive (one volume), or as the export opens the image (every volume, where the reader
// serves them all).
void read_with_fat_reader(std::unique_ptr<image::Image> opened, bool drive) {
    if (!opened) return;
    if (drive) require(opened->volumes().size() == 1, "the FAT reader serves a drive one volume");
    require(!opened->volumes().empty() && opened->volumes().size() <= 4,
            "the FAT reader serves the image or its table's primary entries");
    for (std::size_t v = 0; v < opened->volumes().size(); ++v) read_volume(*opened, v);
}

int test_one_input(const std::uint8_t* data, std::size_t size) {
    for (int partition : {-1, 0, 2}) {
        read_with_fat_reader(image::open_fat_memory(data, size, partition), true);
        read_with_fat_reader(image::open_fat_bytes(std::make_unique<ZeroTail>(data, size), partition), true);
    }
    std::unique_ptr<image::Bytes> whole[] = {std::make_unique<image::MemoryBytes>(data, size),
                                             std::make_unique<ZeroTail>(data, size)};
    for (std::unique_ptr<image::Bytes>& bytes : whole)
        read_with_fat_reader(image::open_fat_image(bytes, nullptr), false);
    const long long sound = read_in_memory(data, size);
    const std::string image_path = world->path("disk.img");
    const std::string output = world->path("out.jsonl");
    world->write_file("disk.img", std::string(reinterpret_cast<const char*>(data), size));
    std::remove(output.c_str());
    std::vector<std::string> words = {"quorvel-export", "-q", "-f", "jsonl", "-o", output,
                                      image_path};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    exporter::ExportOptions options;
    exporter::Outcome outcome = exporter::Outcome::kComplete;
    if (program::quorvel_export::read_options(static_cast<int>(words.size()), argv.data(),
                                              &options, &outcome)) {
        outcome = exporter::run_export(options);
    }
    const int status = program::quorvel_export::exit_status(outcome);
    require(status == 0 || status == 1 || status == 2, "the export's status is 0, 1 or 2");
    walk_as_drive(image_path);
    if (sound >= 0 && status == 0) {
        std::ifstream written(output, std::ios::binary);
        long long lines = 0;
        for (std::string line; std::getline(written, line);) ++lines;
        require(lines == sound, "one row for each record of the one sound set");
    }
    return 0;
}

}  // namespace
}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static support::TempWorld the_world;
    fuzz::world = &the_world;
    exporter::set_report_sink(program::quorvel_export::show_report);
    return fuzz::test_one_input(data, size);
}
