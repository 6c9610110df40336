// Where an export's records come from: a folder that holds an index set, or an index set found
// inside a disk image (a partition and a folder inside it), and the finding of index sets of
// any ID in either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exporter/options.h"
#include "image/image.h"
#include "index_set/record_reader.h"
#include "index_set/source.h"

namespace exporter {

// An index set found in a source.
struct FoundSet {
    std::string source;  // as the user gave it
    bool in_image = false;
    std::size_t volume = 0;  // the image's volume
    int partition = 0;       // as Volume::number
    std::int64_t start = 0;
    std::string partition_type;
    std::string file_system;
    std::string folder;  // inside the image ("/VEX"); a host folder as found below the source
    std::vector<std::string> names;  // the folder's names inside the image
    std::string file_name;           // the file index's name as its folder lists it
    std::string id;
};

// How a message names the set's file index: "disk.img, partition 1, /VEX/VEXFILIX.DAT".
std::string file_index_place(const FoundSet& set);
// How a message names a partition of an image: "disk.img, partition 1".
std::string partition_place(const std::string& source, int partition);

// Whether `argument` names a disk image rather than a folder: a file, or a --partition or
// --inside given for it.
bool is_image_source(const SourceArgument& argument);

// Every index set in `source`, an image or a folder and the folders below it, in the order
// they are met. What cannot be read is reported (naming the source and the partition);
// false then, after what could be read was found.
bool find_sets(const std::string& source, std::unique_ptr<image::Image>* opened,
               std::vector<FoundSet>* found);

// Every index set in an image already opened, as find_sets finds them.
bool find_in_image(const std::string& source, image::Image& opened, std::vector<FoundSet>* found);

// The one set `argument` names in the opened image, with `id` when the user gave one: kComplete
// with *chosen set, and *whole false when a part of the image could not be searched
// (reported); else kFailed (none found) or kUsageError (several), after the message.
Outcome choose_set(const SourceArgument& argument, const std::string& id, bool id_given,
               image::Image& opened, FoundSet* chosen, bool* whole);

// The set's file index, opened; nullptr after the message.
std::unique_ptr<index_set::Source> open_found_set(image::Image& opened, const FoundSet& set);

// How many whole records the file index holds, read to its end or to its damage (reported).
std::int64_t count_records(index_set::Source& source, const std::string& place, bool* damaged);

// The damage the reader met, as a message naming the record and its place.
void report_damage(const std::string& path, const index_set::Damage& damage,
                   const index_set::Source& source);

}  // namespace exporter
