/*
 * Finds index sets and records where each one lies. A host folder is searched by recursion and a
 * disk image volume by volume, and both paths test names with id_of and append FoundSet values to
 * the caller's vector. A fault is reported where it is met and the search goes on, so a false
 * result can still come with sets found. In an image, a FoundSet holds the volume's position and
 * the folder's names, which open_found_set needs to reach the file again, so it must be given the
 * image that the set was found in.
 */
#include "exporter/sources.h"

#include <cerrno>
#include <cinttypes>

#include "exporter/messages.h"
#include "exporter/options.h"
#include "host/host.h"
#include "index_set/index_set.h"

namespace exporter {
namespace {

// Folders of a host tree deeper than this are not searched: a loop of bind mounts or a
// hostile tree could go on without end.
constexpr int kDeepestFolder = 64;

// An empty string means that the name is not a file index's; callers test for that instead of a
// separate flag. The buffer has one char more than the ID for its terminator.
std::string id_of(const std::string& name) {
    char id[index_set::kIdLength + 1];
    return index_set::is_file_index_name(name.c_str(), id) ? id : "";
}

// `where` is taken by value: the caller fills in the place, and each match overwrites only the
// name and the ID in this copy.
void found_in(const std::vector<image::Entry>& files, FoundSet where,
              std::vector<FoundSet>* found) {
    for (const image::Entry& file : files) {
        if (file.directory) continue;
        std::string id = id_of(file.name);
        // The 8.3 name is tried only when the long one does not match. The set still keeps
        // file.name, so later messages and the opening use the long name.
        if (id.empty()) id = id_of(file.short_name);
        if (id.empty()) continue;
        where.file_name = file.name;
        where.id = id;
        found->push_back(where);
    }
}

// Splits at either slash and drops empty names and ".", so "/VEX\SUB/" gives VEX and SUB, and "/"
// gives no names at all. A ".." is kept as a name like others.
std::vector<std::string> names_of(const std::string& folder) {
    std::vector<std::string> names;
    std::string name;
    // The slash added at the end makes the loop store the last name too.
    for (char c : folder + "/") {
        if (c == '/' || c == '\\') {
            if (!name.empty() && name != ".") names.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    return names;
}

// Joins names as names_of splits them: VEX and SUB give "/VEX/SUB", and no names give the root,
// "/".
std::string folder_text(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += "/" + name;
    return text.empty() ? "/" : text;
}

bool search_folder(const std::string& source, const std::string& folder, int depth,
                   std::vector<FoundSet>* found) {
    std::vector<host::FolderEntry> entries;
    if (!host::list_folder(folder, &entries)) {
        // An errno of 0 would give the text of no error, so EACCES stands in for it.
        report_file(folder, "%s", host::error_text(errno ? errno : EACCES));
        return false;
    }
    bool complete = true;
    FoundSet here;
    here.source = source;
    here.folder = folder;
    // This folder's own files are taken before any subfolder is entered, which fixes the order in
    // which sets are found.
    for (const host::FolderEntry& entry : entries) {
        if (!entry.file) continue;
        here.id = id_of(entry.name);
        if (here.id.empty()) continue;
        here.file_name = entry.name;
        found->push_back(here);
    }
    // The source itself is depth 0, so files in a folder at depth 64 are still taken, but its
    // subfolders are not entered.
    if (depth >= kDeepestFolder) return complete;
    for (const host::FolderEntry& entry : entries) {
        if (entry.folder) {
            // The call stands before `&& complete`: the other way round, one unreadable folder
            // would short-circuit the search of those after it.
            complete = search_folder(source, host::join(folder, entry.name), depth + 1, found) &&
                       complete;
        }
    }
    return complete;
}

// Reports what keeps a volume from being searched; false when something did.
bool report_volumes(const std::string& source, const image::Image& opened) {
    bool complete = true;
    if (!opened.table_fault().empty()) {
        report_file(source, messages::kTableFault, opened.table_fault().c_str());
        complete = false;
    }
    for (const image::Volume& volume : opened.volumes()) {
        if (volume.fault.empty()) continue;
        report_file(source, messages::kVolumeFault, volume.number,
                    static_cast<long long>(volume.start), volume.fault.c_str());
        complete = false;
    }
    return complete;
}

// `index` is the position in volumes(), with which the image is asked for files; volume.number is
// what messages show and --partition is compared with. The two need not be equal.
void describe_volume(const image::Volume& volume, std::size_t index, FoundSet* set) {
    set->in_image = true;
    set->volume = index;
    set->partition = volume.number;
    set->start = volume.start;
    set->partition_type = volume.type;
    set->file_system = volume.file_system;
}

// `report_faults` is false when the caller has already run report_volumes, as choose_set has, so
// that no fault is reported twice.
bool find_in_volumes(const std::string& source, image::Image& opened,
                     std::vector<FoundSet>* found, bool report_faults) {
    bool complete = !report_faults || report_volumes(source, opened);
    for (std::size_t v = 0; v < opened.volumes().size(); ++v) {
        const image::Volume& volume = opened.volumes()[v];
        if (!volume.fault.empty()) continue;
        FoundSet where;
        where.source = source;
        describe_volume(volume, v, &where);
        std::string cause;
        // The callback reuses one `where` for the whole volume, replacing only its folder and
        // names. Sets found before a walk fails stay in *found.
        const bool walked = opened.walk(
            v,
            [&](const std::string& folder, const std::vector<image::Entry>& files) {
                where.folder = folder;
                where.names = names_of(folder);
                found_in(files, where, found);
            },
            &cause);
        if (!walked) {
            report_file(partition_place(source, volume.number), "%s", cause.c_str());
            complete = false;
        }
    }
    return complete;
}

}  // namespace

std::string partition_place(const std::string& source, int partition) {
    return source + ", partition " + std::to_string(partition);
}

std::string file_index_place(const FoundSet& set) {
    if (!set.in_image) return host::join(set.folder, set.file_name);
    std::string path = folder_text(set.names);
    // The root's text already ends in a slash: without this test its files would read
    // "//VEXFILIX.DAT".
    if (path.back() != '/') path += '/';
    return partition_place(set.source, set.partition) + ", " + path + set.file_name;
}

bool is_image_source(const SourceArgument& argument) {
    // A negative partition means that none was given. Either option settles the answer before the
    // disk is touched.
    if (argument.partition >= 0 || argument.has_inside) return true;
    if (argument.path.empty() || host::is_directory(argument.path)) return false;
    int handle = -1;
    // Opened only to see whether it can be. A path that cannot be opened counts as a folder, and
    // search_folder then reports why it cannot be listed.
    if (host::open_read_only(argument.path, &handle) != 0) return false;
    host::close_file(handle);
    return true;
}

bool find_sets(const std::string& source, std::unique_ptr<image::Image>* opened,
               std::vector<FoundSet>* found) {
    SourceArgument argument;
    argument.path = source;
    if (!is_image_source(argument)) {
        // An empty source searches the current folder, while each set's `source` stays as the user
        // gave it.
        const std::string folder = source.empty() ? "." : source;
        return search_folder(source, folder, 0, found);
    }
    std::string cause;
    *opened = image::open_image(source, &cause);
    if (!*opened) {
        report_file(source, "%s", cause.c_str());
        return false;
    }
    return find_in_image(source, **opened, found);
}

bool find_in_image(const std::string& source, image::Image& opened, std::vector<FoundSet>* found) {
    return find_in_volumes(source, opened, found, true);
}

// Gathers every set that fits the options, then demands exactly one. *chosen and *whole are
// written only on success.
Outcome choose_set(const SourceArgument& argument, const std::string& id, bool id_given,
               image::Image& opened, FoundSet* chosen, bool* whole) {
    std::vector<FoundSet> sets;
    bool complete = report_volumes(argument.path, opened);
    if (argument.has_inside) {
        // Named by its path, which is looked up name by name: the 8.3 name finds it too. The
        // folder's sets of any ID, or of the one asked for.
        const std::vector<std::string> names = names_of(argument.inside);
        for (std::size_t v = 0; v < opened.volumes().size(); ++v) {
            const image::Volume& volume = opened.volumes()[v];
            std::vector<image::Entry> files;
            std::string cause;
            // Without a partition given, the same path is looked up in each volume, so two volumes
            // that both hold it can end in the kSeveralSets message.
            if (argument.partition >= 0 && volume.number != argument.partition) continue;
            if (!volume.fault.empty() || !opened.list(v, names, &files, &cause)) continue;
            FoundSet where;
            where.source = argument.path;
            describe_volume(volume, v, &where);
            where.names = names;
            where.folder = folder_text(names);
            std::vector<FoundSet> here;
            found_in(files, where, &here);
            for (const FoundSet& set : here) {
                if (!id_given || set.id == id) sets.push_back(set);
            }
        }
    } else {
        std::vector<FoundSet> all;
        // The search stands before `&& complete`, so it runs even when report_volumes has already
        // found a fault.
        complete = find_in_volumes(argument.path, opened, &all, false) && complete;
        for (const FoundSet& set : all) {
            if (argument.partition >= 0 && set.partition != argument.partition) continue;
            if (id_given && set.id != id) continue;
            sets.push_back(set);
        }
    }
    if (sets.empty()) {
        std::string where;
        // Builds the end of the message from the options given, such as " in partition 1 in /VEX";
        // it stays empty when there were none.
        if (argument.partition >= 0) where += " in partition " + std::to_string(argument.partition);
        if (argument.has_inside) where += " in " + argument.inside;
        report_file(argument.path, messages::kNoSetFound, where.c_str());
        return Outcome::kFailed;
    }
    if (sets.size() > 1) {
        report_file(argument.path, messages::kSeveralSets, sets.size());
        for (const FoundSet& set : sets) {
            report(messages::kSetLine, set.partition, set.folder.c_str(), set.id.c_str(),
                   set.file_system.c_str());
        }
        return usage_failed();
    }
    *whole = complete;
    *chosen = sets.front();
    return Outcome::kComplete;
}

std::unique_ptr<index_set::Source> open_found_set(image::Image& opened, const FoundSet& set) {
    // A copy, as the file's name is added to the folder's names to make the full path.
    std::vector<std::string> names = set.names;
    names.push_back(set.file_name);
    std::string cause;
    std::unique_ptr<image::File> file = opened.open(set.volume, names, &cause);
    if (!file) {
        report_file(file_index_place(set), "%s", cause.c_str());
        return nullptr;
    }
    return std::make_unique<index_set::ImageFileSource>(std::move(file));
}

// Records before the damage are counted too. The reader must outlive the loop, because the damage
// is read from it afterwards.
std::int64_t count_records(index_set::Source& source, const std::string& place, bool* damaged) {
    auto reader = std::make_unique<index_set::RecordReader>(source);
    std::int64_t records = 0;
    index_set::Step step;
    while ((step = reader->next()) == index_set::Step::kRecord) ++records;
    *damaged = step == index_set::Step::kDamaged;
    if (*damaged) report_damage(place, reader->damage(), source);
    return records;
}

void report_damage(const std::string& path, const index_set::Damage& damage,
                   const index_set::Source& source) {
    // These arguments go through a printf-style call, which converts nothing to the format's type,
    // so the widths are fixed here and by the unsigned{} below.
    const long long number = damage.record;
    const long long offset = damage.offset;
    switch (damage.kind) {
        case index_set::Damage::kCutLength:
            report_file(path, messages::kCutLength, number, offset, damage.got);
            break;
        case index_set::Damage::kCutBody:
            report_file(path, messages::kCutBody, number, offset, unsigned{damage.length},
                        damage.got);
            break;
        case index_set::Damage::kOverLong:
            report_file(path, messages::kOverLong, number, offset, unsigned{damage.length},
                        static_cast<unsigned>(index_set::record_layout::kMaxLength));
            break;
        // Each remaining kind is reported as a read error, the one case that needs `source`, to
        // turn the error into text.
        default:
            report_file(path, messages::kReadError, number, offset,
                        source.cause(damage.error).c_str());
            break;
    }
}

}  // namespace exporter
