// bench_driver: times the benchmark's jobs on one world and reports medians, peak memory and
// ratios against a baseline measured in the same run: cat of the file index for the listings,
// the whole listing to a file for the exports, and for the listings of the accented world in
// UTF-8 (converted out of code page 850) the same listing in the C locale (bytes as stored).
// The whole listings to a file are also timed against the floor: bench_floor, a minimal lister
// in plain C that writes the same bytes, which the untimed round checks byte for byte. Every job runs once, untimed
// and checked, before the timed rounds; then the jobs take turns, each round starting one job
// later, so that drift on the host is spread over all of them.
//
//     bench_driver run --records N --rounds R --drive-c DIR --accented-drive-c DIR
//                      --program LINK --export PROGRAM --floor PROGRAM --file-index FILE
//                      --zip FILE --tar FILE --image FILE --large-image FILE
//                      --tenth-set DIR --out FILE --results FILE [--only TEXT]
//     bench_driver scaling --results FILE
//
// Each run is one fork and exec; its wall time is taken around the fork and the wait, and its
// peak memory from wait4's usage, so both come from the same run. Run results are appended to
// the results file, one line a run, which `scaling` reads to compare sizes.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/world_layout.h"

extern char** environ;

namespace {

constexpr double kMemoryTargetMb = 4.0;
constexpr double kExportMemoryTargetMb = 8.0;
constexpr double kOneDirectoryTarget = 1.3;
constexpr double kPatternTarget = 3.0;
constexpr double kConvertedTarget = 1.15;
constexpr double kFloorTarget = 1.0;
constexpr char kAccentedCodePage[] = "850";
// A text export against cat of its own bytes to the same place; the database against the
// export of the commit that bench/run names as the database's baseline.
constexpr double kTextExportTarget = 1.2;
// The csv export from the file index inside a raw FAT32 image, against the same from the folder;
// the whole listing with that image as drive C likewise, and its memory.
constexpr double kImageExportTarget = 1.3;
constexpr double kImageListingTarget = 1.3;
constexpr double kImageOneDirectoryTarget = 1.5;
constexpr double kImageListingMemoryMb = 8.0;
// Finding the one set in an image of 4 GiB against the same in one of a few hundred MiB: the
// file systems' metadata, not the images' size.
constexpr double kFindTarget = 1.3;
// Ten sources of a tenth of the records each into one database, against the one source of
// them all: the sources add their columns, nothing that grows with their number.
constexpr double kSourcesTarget = 1.3;
constexpr int kTenthSources = 10;
constexpr double kDatabaseExportTarget = 0.85;
// The other listers take seconds a run at a million entries: every third round is enough.
constexpr int kListerEvery = 3;
constexpr int kExecFailed = 127;
// Room for the last line of every output, a JSON Lines row among them.
constexpr std::size_t kTailBytes = 1024;
constexpr char kNullDevice[] = "/dev/null";
constexpr char kFileNotFound[] = "File not found";
// The listing's banner: a blank line, the program's line, the directory line, a blank line;
// with /A also the column heads.
constexpr int kBannerLines = 4;
constexpr char kDatabaseMagic[] = "SQLite format 3";
constexpr char kResultsHeader[] = "records\tround\tjob\tseconds\tuser_s\tsystem_s\tmax_rss_kb\n";
constexpr int kUsageStatus = 2;
constexpr int kFailureStatus = 1;

struct Settings {
    long long records = 0;
    int rounds = 0;
    std::string drive_c, accented_drive_c, program, export_program, floor, file_index, zip, tar, image,
        large_image, tenth_set,
        out, results;
    // Optional: the output file's place on tmpfs, and the baseline's export program.
    std::string tmpfs_out, baseline_export, baseline_label;
    // Only the jobs whose names hold this text, with what they need; empty: every job.
    std::string only;
    int core = -1;  // the one core every timed process runs on
};

// --- The jobs -----------------------------------------------------------------------------

// kNamed: the program writes the output file itself, named on its command line, and its
// standard output goes to the null device.
enum class Sink { kFile, kNull, kNamed };
enum class Tool { kQuorvel, kCat, kLister, kExport, kFloor };
// What a good run's output shows: the count on the listing's totals line, for an export its
// last row (the last record's) or a database, or for the other tools the bytes of the file
// index (cat) or just something.
enum class Expect {
    kAllRecords,
    kOneDirectory,
    kSubtree,
    kSome,
    kLastRow,
    kDatabase,
    kIndexBytes,
    kCopy,  // the bytes of the file it copies (Job::copy_of)
    kAnything
};
// The places of the two cat jobs at the head of the job list; a baseline is a job's place.
constexpr std::size_t kCatToNull = 0;
constexpr std::size_t kCatToFile = 1;

struct Job {
    std::string name;
    Tool tool;
    std::vector<std::string> argv;  // argv[0] is the program's path
    std::string folder;             // the host folder it starts in
    Sink sink;
    std::size_t baseline;
    double target;  // the greatest ratio to its baseline that meets the goal; 0 for none
    Expect expect;
    int every;  // runs in every round, or in every third
    double memory_target_mb = 0;  // peak memory below this meets the goal; 0 for none
    std::string last_row_start = {};  // Expect::kLastRow: how the output's last line begins
    std::vector<std::string> environment = {};  // the child's whole environment
    const char* label = "";  // how the table names this job where it is another's baseline
    // The floor: the file that the job before it (the program) wrote, to be the same bytes,
    // and where the program's banner is given to the floor, with its number of lines.
    std::string same_as = {};
    std::string header_file = {};
    int header_lines = 0;
    // Where its output goes, when not to Settings::out: the exports to tmpfs and their cats.
    std::string out = {};
    // An export's output kept here after the untimed round, for the cat that is its baseline,
    // and for that cat the file it copies.
    std::string keep_as = {};
    std::string copy_of = {};
};

const std::string& output_of(const Job& job, const Settings& settings) {
    return job.out.empty() ? settings.out : job.out;
}

// The children see the host's environment without any QUORVEL variable, drive C set, and the
// C locale so that the other listers' output does not depend on the host's language. The
// accented world's listings name their code page, and are run in C.UTF-8 or in C.
enum class Locale { kPlain, kAccentedUtf8, kAccentedBytes };

std::vector<std::string> child_environment(const Settings& settings, Locale locale) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, "QUORVEL", 7) == 0 || std::strncmp(*entry, "LC_", 3) == 0 ||
            std::strncmp(*entry, "LANG", 4) == 0)
            continue;
        environment.push_back(*entry);
    }
    if (locale == Locale::kPlain) {
        environment.push_back("QUORVEL_DRIVE_C=" + settings.drive_c);
        environment.push_back("LC_ALL=C");
        return environment;
    }
    environment.push_back("QUORVEL_DRIVE_C=" + settings.accented_drive_c);
    environment.push_back(std::string("QUORVEL_CODEPAGE=") + kAccentedCodePage);
    environment.push_back(locale == Locale::kAccentedUtf8 ? "LC_ALL=C.UTF-8" : "LC_ALL=C");
    return environment;
}

// The full path of a program found on PATH, or an empty text.
std::string find_on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

std::string host_folder(const Settings& settings, const char* dos_directory) {
    return settings.drive_c + "/" + bench_world::below_root(dos_directory);
}

Job quorvel_job(const Settings& settings, const std::string& name, const char* dos_directory,
                std::vector<std::string> arguments, Sink sink, std::size_t baseline, double target,
                Expect expect) {
    arguments.insert(arguments.begin(), settings.program);
    const std::string folder = host_folder(settings, dos_directory);
    Job job{name, Tool::kQuorvel, arguments, folder, sink, baseline, target, expect, 1,
            kMemoryTargetMb};
    job.environment = child_environment(settings, Locale::kPlain);
    return job;
}

Job cat_job(const Settings& settings, const std::string& name, Sink sink, std::size_t baseline,
            const char* label) {
    const std::vector<std::string> argv = {find_on_path("cat"), settings.file_index};
    Job job{name, Tool::kCat, argv, settings.drive_c, sink, baseline, 0, Expect::kIndexBytes, 1};
    job.environment = child_environment(settings, Locale::kPlain);
    job.label = label;
    return job;
}

// A listing of the accented world in the C locale, then the same in UTF-8 timed against it.
void add_accented_pair(const Settings& settings, const std::string& name,
                       const char* dos_directory, const std::vector<std::string>& arguments,
                       Sink sink, Expect expect, std::vector<Job>* jobs) {
    const std::string to = sink == Sink::kFile ? " > file" : " > null";
    Job as_bytes = quorvel_job(settings, name + " C" + to, dos_directory, arguments, sink,
                               sink == Sink::kNull ? kCatToNull : kCatToFile, 0, expect);
    as_bytes.argv[0] = settings.accented_drive_c + "/" + bench_world::kProgramLink;
    as_bytes.folder = settings.accented_drive_c + "/" + bench_world::below_root(dos_directory);
    as_bytes.environment = child_environment(settings, Locale::kAccentedBytes);
    as_bytes.label = "C";
    Job converted = as_bytes;
    converted.baseline = jobs->size();
    converted.name = name + " UTF-8" + to;
    converted.target = kConvertedTarget;
    converted.environment = child_environment(settings, Locale::kAccentedUtf8);
    converted.label = "UTF-8";
    jobs->push_back(as_bytes);
    jobs->push_back(converted);
}

// Each pair to a file and to the null device.
void add_accented_listings(const Settings& settings, std::vector<Job>* jobs) {
    for (const Sink sink : {Sink::kFile, Sink::kNull}) {
        add_accented_pair(settings, "accented one dir", bench_world::kOneDirectory, {}, sink,
                          Expect::kOneDirectory, jobs);
        for (const char* layout_switch : {"", "/D", "/A"}) {
            std::vector<std::string> arguments = {"C:\\", "/S"};
            if (*layout_switch) arguments.push_back(layout_switch);
            const std::string name = std::string("accented /S") + (*layout_switch ? " " : "") +
                                     layout_switch;
            add_accented_pair(settings, name, "C:\\", arguments, sink, Expect::kAllRecords,
                              jobs);
        }
        add_accented_pair(settings, "accented *.TXT /S", "C:\\", {"C:\\*.TXT", "/S"}, sink,
                          Expect::kSome, jobs);
    }
}

// The floor of a whole listing in one layout ("plain", "D" or "A"), its banner taken from
// the program's output of the same listing.
Job floor_job(const Settings& settings, const std::string& name, const char* layout) {
    const std::string header = settings.out + ".header-" + layout;
    const std::vector<std::string> argv = {settings.floor, settings.file_index, layout, header};
    Job job{name, Tool::kFloor, argv, settings.drive_c, Sink::kFile, kCatToFile, 0,
            Expect::kAllRecords, 1, kMemoryTargetMb};
    job.environment = child_environment(settings, Locale::kPlain);
    job.label = "floor";
    job.same_as = settings.out + ".program";
    job.header_file = header;
    job.header_lines = std::strcmp(layout, "A") == 0 ? kBannerLines + 1 : kBannerLines;
    return job;
}

// The whole listing of C:\ /S, in one layout, to a file and to the null device, each timed
// against its floor to the same place.
void add_whole_listings(const Settings& settings, const std::string& layout_switch,
                        std::vector<Job>* jobs) {
    std::vector<std::string> arguments = {"C:\\", "/S"};
    if (!layout_switch.empty()) arguments.push_back(layout_switch);
    const std::string name = "C:\\ /S" + (layout_switch.empty() ? "" : " " + layout_switch);
    const char* layout = layout_switch.empty() ? "plain" : layout_switch.c_str() + 1;
    jobs->push_back(quorvel_job(settings, name + " > file", "C:\\", arguments, Sink::kFile,
                                jobs->size() + 1, kFloorTarget, Expect::kAllRecords));
    jobs->push_back(floor_job(settings, "floor " + name + " > file", layout));
    Job floor_to_null = floor_job(settings, "floor " + name + " > null", layout);
    floor_to_null.sink = Sink::kNull;
    floor_to_null.baseline = kCatToNull;
    floor_to_null.same_as.clear();
    jobs->push_back(floor_to_null);
    jobs->push_back(quorvel_job(settings, name + " > null", "C:\\", arguments, Sink::kNull,
                                jobs->size() - 1, kFloorTarget, Expect::kAllRecords));
}

// A listing with drive C the raw FAT32 image that bench/run makes of the world, the program
// started as C:\VEX\QUORVEL.EXE inside it, timed against the same listing from the folder.
Job image_listing_job(const Settings& settings, const std::string& name,
                      const std::vector<std::string>& arguments, std::size_t baseline,
                      double target, Expect expect) {
    Job job = quorvel_job(settings, name, "C:\\", arguments, Sink::kFile, baseline, target, expect);
    for (std::string& variable : job.environment) {
        if (variable.rfind("QUORVEL_DRIVE_C=", 0) == 0) variable = "QUORVEL_DRIVE_C=" + settings.image;
    }
    job.environment.push_back("QUORVEL_EXE=C:\\VEX\\QUORVEL.EXE");
    job.folder = settings.image.substr(0, settings.image.rfind('/'));
    job.memory_target_mb = kImageListingMemoryMb;
    return job;
}

// The whole file index exported by `program` to `out`, which it names itself. The folder of
// the index set is given as the user gives it, no drive involved.
Job export_job(const Settings& settings, const std::string& name, const std::string& program,
               const char* format, const std::string& out, std::size_t baseline, double target) {
    const std::string folder = settings.file_index.substr(0, settings.file_index.rfind('/'));
    const std::vector<std::string> argv = {program, "-q", "-f", format, "-o", out, folder};
    const bool database = std::strcmp(format, "sqlite") == 0;
    Job job{name,
            Tool::kExport,
            argv,
            settings.drive_c,
            Sink::kNamed,
            baseline,
            target,
            database ? Expect::kDatabase : Expect::kLastRow,
            1,
            database ? 0 : kExportMemoryTargetMb};
    // The last record is the last row, its number first; a JSON array ends with its bracket.
    const std::string last = std::to_string(settings.records - 1);
    job.last_row_start = std::strcmp(format, "csv") == 0   ? last + ","
                         : std::strcmp(format, "tsv") == 0 ? last + "\t"
                         : std::strcmp(format, "json") == 0 ? "]"
                                                           : "{\"record\":" + last + ",";
    job.environment = child_environment(settings, Locale::kPlain);
    job.out = out;
    return job;
}

// A text format exported to `out` (on tmpfs or on disk), timed against cat of the same bytes
// to the same place: the export's output is kept after the untimed round for the cat. The
// export syncs its file before it takes its name, so on disk the copy syncs too (dd's
// conv=fsync, in blocks of the export's 256 KiB).
void add_text_export(const Settings& settings, const char* format, const std::string& out,
                     const char* place, bool synced, std::vector<Job>* jobs) {
    const std::string kept = settings.out + ".kept." + format;
    Job job = export_job(settings, std::string("export ") + format + " > " + place,
                         settings.export_program, format, out, jobs->size() + 1,
                         kTextExportTarget);
    job.keep_as = kept;
    jobs->push_back(job);
    Job cat = cat_job(settings, std::string(synced ? "dd+sync " : "cat ") + format + " > " + place,
                      Sink::kFile, 0, synced ? "dd" : "cat");
    cat.argv.back() = kept;
    if (synced) cat.argv = {find_on_path("dd"), "if=" + kept, "bs=256K", "conv=fsync", "status=none"};
    cat.expect = Expect::kCopy;
    cat.copy_of = kept;
    cat.out = out;
    cat.baseline = jobs->size();
    jobs->push_back(cat);
}

// After the database of the whole file index: the same records from ten sources of a tenth
// each; and --find in the two images.
void add_source_scaling(const Settings& settings, std::vector<Job>* jobs) {
    const std::size_t whole = jobs->size() - 1;
    (*jobs)[whole].label = "sqlite";
    Job sources = export_job(settings, "export sqlite, 10 sources", settings.export_program,
                             "sqlite", settings.out, whole, kSourcesTarget);
    sources.argv.pop_back();
    for (int s = 0; s < kTenthSources; ++s) sources.argv.push_back(settings.tenth_set);
    jobs->push_back(sources);
    Job find = export_job(settings, "find, FAT32 image", settings.export_program, "csv",
                          settings.out, jobs->size(), 0);
    find.argv = {settings.export_program, "--find", settings.image};
    find.sink = Sink::kFile;
    find.expect = Expect::kAnything;
    find.memory_target_mb = 0;
    find.label = "find";
    jobs->push_back(find);
    Job large = find;
    large.name = "find, 4 GiB FAT32 image";
    large.argv.back() = settings.large_image;
    large.baseline = jobs->size() - 1;
    large.target = kFindTarget;
    large.label = "";
    jobs->push_back(large);
}

void add_exports(const Settings& settings, std::vector<Job>* jobs) {
    std::size_t csv_to_disk = 0;
    for (const char* format : {"csv", "tsv", "jsonl", "json"}) {
        if (!settings.tmpfs_out.empty())
            add_text_export(settings, format, settings.tmpfs_out, "tmpfs", false, jobs);
        if (std::strcmp(format, "csv") == 0) csv_to_disk = jobs->size();
        add_text_export(settings, format, settings.out, "disk", true, jobs);
    }
    // The same csv export from the disk image that bench/run makes of the world.
    (*jobs)[csv_to_disk].label = "csv";
    Job from_image = export_job(settings, "export csv, FAT32 image", settings.export_program,
                                "csv", settings.out, csv_to_disk, kImageExportTarget);
    from_image.argv.back() = settings.image;
    jobs->push_back(from_image);
    if (settings.baseline_export.empty()) {
        jobs->push_back(export_job(settings, "export sqlite", settings.export_program, "sqlite",
                                   settings.out, jobs->size(), 0));
        add_source_scaling(settings, jobs);
        return;
    }
    // The baseline's export did not sync its file, which the export now does before the file
    // takes its name: the baseline's database is synced in the same run, so that both make
    // a database on the medium.
    Job before = export_job(settings, "sqlite at " + settings.baseline_label + " +sync",
                            settings.baseline_export, "sqlite", settings.out, jobs->size(), 0);
    before.argv.insert(before.argv.begin(),
                       {find_on_path("sh"), "-c", "\"$0\" \"$@\" && exec sync -- \"$5\""});
    before.label = "before";
    jobs->push_back(before);
    jobs->push_back(export_job(settings, "export sqlite", settings.export_program, "sqlite",
                               settings.out, jobs->size() - 1, kDatabaseExportTarget));
    add_source_scaling(settings, jobs);
}

// A lister that is not installed is left out without a word.
void add_lister(const Settings& settings, const std::string& program,
                const std::vector<std::string>& arguments, std::vector<Job>* jobs) {
    const std::string found = find_on_path(program);
    if (found.empty()) return;
    std::vector<std::string> argv = {found};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::string name = program;
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) name += " " + arguments[i];
    Job job{name, Tool::kLister, argv, settings.drive_c, Sink::kFile, kCatToFile, 0,
            Expect::kAnything, kListerEvery};
    job.environment = child_environment(settings, Locale::kPlain);
    jobs->push_back(job);
}

std::vector<Job> make_jobs(const Settings& settings) {
    std::vector<Job> jobs = {
        cat_job(settings, "cat file index > null", Sink::kNull, kCatToNull, "null"),
        cat_job(settings, "cat file index > file", Sink::kFile, kCatToFile, "file")};
    jobs.push_back(quorvel_job(settings, "one directory (no /S)", bench_world::kOneDirectory, {},
                               Sink::kFile, kCatToNull, kOneDirectoryTarget,
                               Expect::kOneDirectory));
    // Named, as no start folder lies inside an image.
    jobs.push_back(image_listing_job(settings, "one directory, FAT32 image > file",
                                     {bench_world::kOneDirectory}, jobs.size() - 1,
                                     kImageOneDirectoryTarget, Expect::kOneDirectory));
    jobs.push_back(quorvel_job(settings, std::string(bench_world::kSubtree) + " /S",
                               bench_world::kSubtree, {"/S"}, Sink::kFile, kCatToNull, 0,
                               Expect::kSubtree));
    const std::size_t whole_listing = jobs.size();
    for (const char* layout_switch : {"", "/D", "/A"})
        add_whole_listings(settings, layout_switch, &jobs);
    jobs[whole_listing].label = "/S";
    jobs.push_back(image_listing_job(settings, "C:\\ /S, FAT32 image > file", {"C:\\", "/S"},
                                     whole_listing, kImageListingTarget, Expect::kAllRecords));
    for (const char* pattern : {"*.TXT", "~SMITH", ";RDM.TXT", "!AB", "^XBC"}) {
        const std::string path = std::string("C:\\") + pattern;
        jobs.push_back(quorvel_job(settings, path + " /S", "C:\\", {path, "/S"}, Sink::kFile,
                                   kCatToNull, kPatternTarget, Expect::kSome));
    }
    jobs.push_back(quorvel_job(settings, "C:\\ /S /L", "C:\\", {"C:\\", "/S", "/L"}, Sink::kFile,
                               kCatToNull, 0, Expect::kSome));
    add_accented_listings(settings, &jobs);
    add_exports(settings, &jobs);
    add_lister(settings, "unzip", {"-l", settings.zip}, &jobs);
    add_lister(settings, "bsdtar", {"-tvf", settings.tar}, &jobs);
    add_lister(settings, "tar", {"-tvf", settings.tar}, &jobs);
    return jobs;
}

// --- One run ------------------------------------------------------------------------------

struct Measurement {
    int round = 0;  // of the timed rounds, from 0
    double seconds = 0;
    double user_seconds = 0;
    double system_seconds = 0;
    long max_rss_kb = 0;
    int wait_status = 0;
};

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(&text[0]);
    pointers.push_back(nullptr);
    return pointers;
}

double seconds_of(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// A fresh file each time: truncating the last run's output at open would make some file
// systems write it all out when the next run closes it, inside the timed span.
// A program that names its own output file finds no old one to replace.
int open_sink(Sink sink, const std::string& out) {
    if (sink != Sink::kFile) {
        if (sink == Sink::kNamed) unlink(out.c_str());
        return open(kNullDevice, O_WRONLY);
    }
    unlink(out.c_str());
    return open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
}

// Everything the child needs is made before the clock starts; the child only moves its
// descriptors, changes folder and execs.
Measurement run_once(const Job& job, Sink sink, const Settings& settings) {
    std::vector<std::string> argv_texts = job.argv;
    std::vector<char*> argv = pointers_to(argv_texts);
    std::vector<std::string> environment_texts = job.environment;
    std::vector<char*> environment = pointers_to(environment_texts);
    const std::string error_file = settings.out + ".err";
    const int input = open(kNullDevice, O_RDONLY);
    const int output = open_sink(sink, output_of(job, settings));
    const int error = open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Measurement measurement;
    if (input < 0 || output < 0 || error < 0) {
        std::perror("bench_driver: cannot open the run's streams");
        std::exit(kFailureStatus);
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(input, STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        dup2(error, STDERR_FILENO);
        if (chdir(job.folder.c_str()) == 0) execve(argv[0], argv.data(), environment.data());
        _exit(kExecFailed);
    }
    rusage usage{};
    if (child < 0 || wait4(child, &measurement.wait_status, 0, &usage) != child) {
        std::perror("bench_driver: cannot run a job");
        std::exit(kFailureStatus);
    }
    const auto end = std::chrono::steady_clock::now();
    measurement.seconds = std::chrono::duration<double>(end - start).count();
    measurement.user_seconds = seconds_of(usage.ru_utime);
    measurement.system_seconds = seconds_of(usage.ru_stime);
    measurement.max_rss_kb = usage.ru_maxrss;
    for (int descriptor : {input, output, error}) close(descriptor);
    return measurement;
}

bool same_bytes(const std::string& one, const std::string& other);

// --- Checking a run's output --------------------------------------------------------------

std::string file_tail(const std::string& path, long long* size) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    *size = in ? static_cast<long long>(in.tellg()) : -1;
    if (*size <= 0) return "";
    const long long from = std::max(0LL, *size - static_cast<long long>(kTailBytes));
    in.seekg(from);
    std::string tail(static_cast<std::size_t>(*size - from), '\0');
    in.read(&tail[0], static_cast<std::streamsize>(tail.size()));
    return tail;
}

std::string last_line(const std::string& tail) {
    if (tail.empty() || tail.back() != '\n') return "";
    const std::string lines = tail.substr(0, tail.size() - 1);
    const std::size_t newline = lines.rfind('\n');
    return newline == std::string::npos ? lines : lines.substr(newline + 1);
}

// The count on the listing's totals line ("     500 file(s)  1234 bytes"), 0 for "File not
// found", -1 when the last line is neither: the run broke off or printed something else.
long long listed_count(const std::string& line) {
    if (line == kFileNotFound) return 0;
    long long count = 0;
    long long bytes = 0;
    int end = 0;
    if (std::sscanf(line.c_str(), " %lld file(s) %lld bytes%n", &count, &bytes, &end) != 2 ||
        line[end] != '\0')
        return -1;
    return count;
}

long long expected_count(Expect expect, const Settings& settings) {
    switch (expect) {
        case Expect::kAllRecords:
            return settings.records;
        case Expect::kOneDirectory:
            return bench_world::kOneDirectoryRecords;
        case Expect::kSubtree:
            return bench_world::kSubtreeRecords;
        default:
            return -1;
    }
}

// An empty text for a run that ended well, else what went wrong.
std::string status_problem(const Job& job, const Measurement& run) {
    if (WIFEXITED(run.wait_status) && WEXITSTATUS(run.wait_status) == kExecFailed)
        return "it could not be started (" + job.argv[0] + " in " + job.folder + ")";
    if (!WIFEXITED(run.wait_status) || WEXITSTATUS(run.wait_status) != 0)
        return "it did not exit with status 0 (wait status " + std::to_string(run.wait_status) +
               ")";
    return "";
}

// An empty text when the output file holds what a good run gives, else what is wrong with it.
std::string output_problem(const Job& job, const Settings& settings) {
    long long size = 0;
    const std::string& out = output_of(job, settings);
    const std::string tail = file_tail(out, &size);
    if (size <= 0) return "its output is empty";
    if (job.expect == Expect::kAnything) return "";
    if (job.expect == Expect::kDatabase) {
        std::ifstream in(out, std::ios::binary);
        char magic[sizeof kDatabaseMagic] = {};
        in.read(magic, sizeof magic);
        return std::memcmp(magic, kDatabaseMagic, sizeof magic) == 0 ? "" : "it is no database";
    }
    if (job.expect == Expect::kLastRow) {
        const std::string line = last_line(tail);
        return line.compare(0, job.last_row_start.size(), job.last_row_start) == 0
                   ? ""
                   : "its last line does not begin " + job.last_row_start;
    }
    if (job.expect == Expect::kCopy)
        return same_bytes(out, job.copy_of) ? "" : "it is no copy of " + job.copy_of;
    if (job.expect == Expect::kIndexBytes) {
        long long index_size = 0;
        file_tail(settings.file_index, &index_size);
        return size == index_size ? "" : "it copied " + std::to_string(size) + " bytes";
    }
    const long long count = listed_count(last_line(tail));
    if (count < 0) return "its output does not end with the totals line or \"File not found\"";
    const long long expected = expected_count(job.expect, settings);
    if (expected >= 0 && count != expected)
        return "it listed " + std::to_string(count) + " files, not " + std::to_string(expected);
    if (job.expect == Expect::kSome && count == 0) return "it found no file";
    return "";
}

// Output on the null device is checked in the untimed round only; its status, every time.
void check_or_stop(const Job& job, const Measurement& run, Sink sink, const Settings& settings) {
    std::string problem = status_problem(job, run);
    if (problem.empty() && sink != Sink::kNull) problem = output_problem(job, settings);
    if (problem.empty()) return;
    long long size = 0;
    std::fprintf(stderr, "bench_driver: the job \"%s\" is broken: %s.\nEnd of its output:\n%s\n",
                 job.name.c_str(), problem.c_str(),
                 file_tail(output_of(job, settings), &size).c_str());
    std::fprintf(stderr, "Its standard error:\n%s\n",
                 file_tail(settings.out + ".err", &size).c_str());
    std::exit(kFailureStatus);
}

long long count_lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 16);
    long long lines = 0;
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
        lines += std::count(buffer.begin(), buffer.begin() + in.gcount(), '\n');
    return lines;
}

// --- Rounds and the table -----------------------------------------------------------------

struct JobResults {
    std::vector<Measurement> runs;
    long long lines = 0;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double median_seconds(const JobResults& results) {
    std::vector<double> seconds;
    for (const Measurement& run : results.runs) seconds.push_back(run.seconds);
    return median(seconds);
}

// The job's time over its baseline's in each round where both ran: a load on the machine
// that comes and goes then weighs on both sides of each ratio. Their median is the job's ratio,
// their quartiles its spread.
struct Ratios {
    double median, low, high;
};

double quantile(const std::vector<double>& sorted, double at) {
    const double place = at * static_cast<double>(sorted.size() - 1);
    const std::size_t below = static_cast<std::size_t>(place);
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (place - static_cast<double>(below));
}

Ratios round_ratios(const JobResults& job, const JobResults& baseline) {
    std::vector<double> ratios;
    for (const Measurement& run : job.runs) {
        for (const Measurement& base : baseline.runs) {
            if (base.round == run.round && base.seconds > 0)
                ratios.push_back(run.seconds / base.seconds);
        }
    }
    if (ratios.empty()) {
        const double ratio = median_seconds(job) / median_seconds(baseline);
        return {ratio, ratio, ratio};
    }
    std::sort(ratios.begin(), ratios.end());
    return {median(ratios), quantile(ratios, 0.25), quantile(ratios, 0.75)};
}

double min_seconds(const JobResults& results) {
    double least = results.runs.front().seconds;
    for (const Measurement& run : results.runs) least = std::min(least, run.seconds);
    return least;
}

double max_rss_mb(const JobResults& results) {
    long most = 0;
    for (const Measurement& run : results.runs) most = std::max(most, run.max_rss_kb);
    return static_cast<double>(most) / 1024.0;
}

std::string grouped(long long number) {
    std::string digits = std::to_string(number);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
    return digits;
}

void append_result(std::FILE* results, long long records, int round, const Job& job,
                   const Measurement& run) {
    std::fprintf(results, "%lld\t%d\t%s\t%.6f\t%.6f\t%.6f\t%ld\n", records, round, job.name.c_str(),
                 run.seconds, run.user_seconds, run.system_seconds, run.max_rss_kb);
}

// The untimed first pass: every job once to the output file, its output checked, its lines
// counted. It also brings the index and the archives into the page cache.
// The program's output kept for the floor after it: the floor's banner is its first lines.
void keep_for_floor(const Job& floor, const Settings& settings) {
    std::ifstream program(settings.out, std::ios::binary);
    std::ofstream header(floor.header_file, std::ios::binary | std::ios::trunc);
    std::string line;
    for (int i = 0; i < floor.header_lines && std::getline(program, line); ++i)
        header << line << '\n';
    program.close();
    header.close();
    if (!header || std::rename(settings.out.c_str(), floor.same_as.c_str()) != 0) {
        std::fprintf(stderr, "bench_driver: cannot keep the output for %s\n", floor.name.c_str());
        std::exit(kFailureStatus);
    }
}

bool same_bytes(const std::string& one, const std::string& other) {
    std::ifstream a(one, std::ios::binary);
    std::ifstream b(other, std::ios::binary);
    std::vector<char> block_a(1 << 16), block_b(1 << 16);
    for (;;) {
        a.read(block_a.data(), static_cast<std::streamsize>(block_a.size()));
        b.read(block_b.data(), static_cast<std::streamsize>(block_b.size()));
        if (a.gcount() != b.gcount()) return false;
        if (a.gcount() == 0) return true;
        if (std::memcmp(block_a.data(), block_b.data(), static_cast<std::size_t>(a.gcount())))
            return false;
    }
}

bool copy_file(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    out.close();
    return in && out;
}

void check_round(const std::vector<Job>& jobs, const Settings& settings,
                 std::vector<JobResults>* results) {
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const Sink sink = jobs[i].sink == Sink::kNull ? Sink::kFile : jobs[i].sink;
        const Measurement run = run_once(jobs[i], sink, settings);
        check_or_stop(jobs[i], run, sink, settings);
        (*results)[i].lines = count_lines(output_of(jobs[i], settings));
        if (!jobs[i].keep_as.empty() && !copy_file(output_of(jobs[i], settings), jobs[i].keep_as)) {
            std::fprintf(stderr, "bench_driver: cannot keep the output of %s\n",
                         jobs[i].name.c_str());
            std::exit(kFailureStatus);
        }
        if (i + 1 < jobs.size() && !jobs[i + 1].same_as.empty())
            keep_for_floor(jobs[i + 1], settings);
        if (jobs[i].same_as.empty()) continue;
        const bool same = same_bytes(settings.out, jobs[i].same_as);
        std::remove(jobs[i].same_as.c_str());
        if (!same) {
            std::fprintf(stderr, "bench_driver: \"%s\" does not write what the program writes\n",
                         jobs[i].name.c_str());
            std::exit(kFailureStatus);
        }
    }
}

void timed_rounds(const std::vector<Job>& jobs, const Settings& settings, std::FILE* results_file,
                  std::vector<JobResults>* results) {
    for (int round = 0; round < settings.rounds; ++round) {
        for (std::size_t turn = 0; turn < jobs.size(); ++turn) {
            const std::size_t i = (turn + static_cast<std::size_t>(round)) % jobs.size();
            const Job& job = jobs[i];
            if (round % job.every != 0) continue;
            Measurement run = run_once(job, job.sink, settings);
            run.round = round;
            check_or_stop(job, run, job.sink, settings);
            (*results)[i].runs.push_back(run);
            append_result(results_file, settings.records, round + 1, job, run);
        }
    }
}

std::string verdict(bool meets) {
    return meets ? "meets" : "misses";
}

std::string time_target_text(const Job& job, double ratio) {
    if (job.target <= 0) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "<= %5.2fx %-6s", job.target,
                  verdict(ratio <= job.target).c_str());
    return text;
}

std::string memory_target_text(const Job& job, double rss_mb) {
    if (job.memory_target_mb <= 0) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "< %.0f MB %s", job.memory_target_mb,
                  verdict(rss_mb < job.memory_target_mb).c_str());
    return text;
}

void print_table(const std::vector<Job>& jobs, const std::vector<JobResults>& results,
                 const Settings& settings) {
    long long index_size = 0;
    file_tail(settings.file_index, &index_size);
    std::printf("\n%s records, file index %.1f MB, %d round(s) (other listers every %d)\n",
                grouped(settings.records).c_str(), static_cast<double>(index_size) / 1e6,
                settings.rounds, kListerEvery);
    std::printf("%-30s %4s %10s %8s %8s %7s %6s %13s %-6s  %-16s %s\n", "job", "runs", "lines",
                "median s", "min s", "maxRSS", "x base", "quartiles", "base", "time target",
                "memory target");
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const Job& job = jobs[i];
        const double seconds = median_seconds(results[i]);
        const Ratios ratios = round_ratios(results[i], results[job.baseline]);
        const double ratio = ratios.median;
        const double rss = max_rss_mb(results[i]);
        const bool has_lines = job.tool != Tool::kCat && job.expect != Expect::kDatabase;
        const std::string lines = has_lines ? grouped(results[i].lines) : "-";
        char spread[32];
        std::snprintf(spread, sizeof spread, "%.2f-%.2f", ratios.low, ratios.high);
        std::printf("%-30s %4zu %10s %8.4f %8.4f %4.1f MB %6.2f %13s %-6s  %-16s %s\n",
                    job.name.c_str(), results[i].runs.size(), lines.c_str(), seconds,
                    min_seconds(results[i]), rss, ratio, spread, jobs[job.baseline].label,
                    time_target_text(job, ratio).c_str(), memory_target_text(job, rss).c_str());
    }
    std::printf(
        "x base: the median over the rounds of the job's time over its baseline's in the same "
        "round,\nquartiles: the middle half of those ratios. Baselines: cat of the file index "
        "to the null\ndevice (null) or to a file (file); for a whole listing its floor to the "
        "same place\n(floor: bench/floor_lister.c, a lister in plain C tuned by hand, whose "
        "output the untimed\nround found byte for byte the program's); for an accented job in "
        "UTF-8 (code page %s\nconverted) the same job in the C locale (C); for a text export "
        "cat of its own output\nbytes to the same place (cat; on disk dd conv=fsync, as the "
        "export syncs its file: dd);\nfor the database the export of "
        "%s, its file then synced as the export's is (before).\nEvery timed process ran on core %d.\n",
        kAccentedCodePage,
        settings.baseline_label.empty() ? "-" : settings.baseline_label.c_str(), settings.core);
}

std::FILE* open_results(const std::string& path) {
    struct stat info;
    const bool fresh = stat(path.c_str(), &info) != 0 || info.st_size == 0;
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (file && fresh) std::fputs(kResultsHeader, file);
    return file;
}

// Every timed process on the core the driver starts on: the children inherit it, so a job and
// its baseline meet the same caches and the same neighbours.
int pin_to_one_core() {
    const int core = sched_getcpu();
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    if (core < 0 || sched_setaffinity(0, sizeof one, &one) != 0) {
        std::perror("bench_driver: cannot keep to one core");
        std::exit(kFailureStatus);
    }
    return core;
}

// The jobs whose names hold `text`, and those they need: their baselines, a floor's program
// before it (whose banner it is given), the export whose output a cat copies.
std::vector<Job> only_jobs(const std::vector<Job>& all, const std::string& text) {
    std::vector<bool> kept(all.size(), false);
    for (std::size_t i = 0; i < all.size(); ++i)
        kept[i] = all[i].name.find(text) != std::string::npos;
    for (bool grew = true; grew;) {
        grew = false;
        const auto keep = [&](std::size_t i) {
            if (!kept[i]) kept[i] = grew = true;
        };
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (!kept[i]) continue;
            keep(all[i].baseline);
            for (std::size_t k = 1; k < all.size(); ++k) {
                if (!all[i].header_file.empty() && all[k].header_file == all[i].header_file &&
                    !all[k].same_as.empty())
                    keep(k - 1), keep(k);
                if (!all[i].copy_of.empty() && all[k].keep_as == all[i].copy_of) keep(k);
            }
        }
    }
    std::vector<std::size_t> place(all.size());
    std::vector<Job> jobs;
    for (std::size_t i = 0; i < all.size(); ++i) {
        place[i] = jobs.size();
        if (kept[i]) jobs.push_back(all[i]);
    }
    for (Job& job : jobs) job.baseline = place[job.baseline];
    return jobs;
}

int run_jobs(Settings settings) {
    settings.core = pin_to_one_core();
    std::vector<Job> jobs = make_jobs(settings);
    if (!settings.only.empty()) jobs = only_jobs(jobs, settings.only);
    std::FILE* results_file = open_results(settings.results);
    if (!results_file) {
        std::fprintf(stderr, "bench_driver: cannot write %s\n", settings.results.c_str());
        return kFailureStatus;
    }
    std::vector<JobResults> results(jobs.size());
    check_round(jobs, settings, &results);
    timed_rounds(jobs, settings, results_file, &results);
    if (std::fclose(results_file) != 0) return kFailureStatus;
    print_table(jobs, results, settings);
    return 0;
}

// --- Scaling: the same jobs at several sizes, from the results file -----------------------

struct SizeResults {
    std::vector<double> seconds;
    long max_rss_kb = 0;
};

// job name -> records -> its runs; the job order is that of the first run.
struct ResultsBySize {
    std::vector<std::string> jobs;
    std::vector<long long> sizes;
    std::map<std::string, std::map<long long, SizeResults>> runs;
};

bool read_results(const std::string& path, ResultsBySize* by_size) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string records, round, job, seconds, user, system, rss;
        std::getline(fields, records, '\t');
        std::getline(fields, round, '\t');
        std::getline(fields, job, '\t');
        fields >> seconds >> user >> system >> rss;
        const long long size = std::stoll(records);
        if (by_size->runs.find(job) == by_size->runs.end()) by_size->jobs.push_back(job);
        if (std::find(by_size->sizes.begin(), by_size->sizes.end(), size) == by_size->sizes.end())
            by_size->sizes.push_back(size);
        SizeResults& results = by_size->runs[job][size];
        results.seconds.push_back(std::stod(seconds));
        results.max_rss_kb = std::max(results.max_rss_kb, std::stol(rss));
    }
    std::sort(by_size->sizes.begin(), by_size->sizes.end());
    return true;
}

int print_scaling(const std::string& path) {
    ResultsBySize by_size;
    if (!read_results(path, &by_size) || by_size.sizes.size() < 2) {
        std::fprintf(stderr, "bench_driver: %s holds fewer than two sizes\n", path.c_str());
        return kFailureStatus;
    }
    const long long smallest = by_size.sizes.front();
    const long long largest = by_size.sizes.back();
    std::printf("\nScaling: median seconds and peak memory by number of records\n%-24s", "job");
    for (long long size : by_size.sizes) std::printf(" %20s", grouped(size).c_str());
    std::printf("  time x for records x%lld\n", largest / smallest);
    for (const std::string& job : by_size.jobs) {
        std::printf("%-24s", job.c_str());
        std::map<long long, SizeResults>& sizes = by_size.runs[job];
        for (long long size : by_size.sizes) {
            const auto found = sizes.find(size);
            if (found == sizes.end()) {
                std::printf(" %20s", "-");
                continue;
            }
            std::printf(" %9.4f s %5.1f MB", median(found->second.seconds),
                        static_cast<double>(found->second.max_rss_kb) / 1024.0);
        }
        if (sizes.count(smallest) && sizes.count(largest))
            std::printf("  %8.1f",
                        median(sizes[largest].seconds) / median(sizes[smallest].seconds));
        std::printf("\n");
    }
    return 0;
}

// --- The command line ---------------------------------------------------------------------

bool read_settings(int argc, char** argv, Settings* settings) {
    std::map<std::string, std::string*> texts = {{"--drive-c", &settings->drive_c},
                                                 {"--accented-drive-c", &settings->accented_drive_c},
                                                 {"--program", &settings->program},
                                                 {"--export", &settings->export_program},
                                                 {"--floor", &settings->floor},
                                                 {"--file-index", &settings->file_index},
                                                 {"--zip", &settings->zip},
                                                 {"--tar", &settings->tar},
                                                 {"--image", &settings->image},
                                                 {"--large-image", &settings->large_image},
                                                 {"--tenth-set", &settings->tenth_set},
                                                 {"--out", &settings->out},
                                                 {"--results", &settings->results}};
    std::string records, rounds;
    texts["--records"] = &records;
    texts["--rounds"] = &rounds;
    // These may be left out.
    const std::map<std::string, std::string*> optional = {
        {"--tmpfs-out", &settings->tmpfs_out},
        {"--baseline-export", &settings->baseline_export},
        {"--baseline-label", &settings->baseline_label},
        {"--only", &settings->only}};
    for (int i = 2; i + 1 < argc; i += 2) {
        const auto required = texts.find(argv[i]);
        const auto other = optional.find(argv[i]);
        if (required != texts.end()) {
            *required->second = argv[i + 1];
        } else if (other != optional.end()) {
            *other->second = argv[i + 1];
        } else {
            return false;
        }
    }
    for (const auto& entry : texts)
        if (entry.second->empty()) return false;
    settings->records = std::atoll(records.c_str());
    settings->rounds = std::atoi(rounds.c_str());
    return argc % 2 == 0 && settings->records > 0 && settings->rounds > 0;
}

int run(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "scaling" && argc == 4 && std::strcmp(argv[2], "--results") == 0)
        return print_scaling(argv[3]);
    Settings settings;
    if (mode == "run" && read_settings(argc, argv, &settings)) return run_jobs(settings);
    std::fprintf(stderr,
                 "usage: bench_driver run --records N --rounds R --drive-c DIR\n"
                 "           --accented-drive-c DIR --program LINK --export PROGRAM\n"
                 "           --floor PROGRAM --file-index FILE --zip FILE --tar FILE\n"
                 "           --image FILE --large-image FILE --tenth-set DIR --out FILE\n"
                 "           --results FILE [--tmpfs-out FILE]\n"
                 "           [--baseline-export PROGRAM --baseline-label TEXT] [--only TEXT]\n"
                 "       bench_driver scaling --results FILE\n");
    return kUsageStatus;
}

}  // namespace

int main(int argc, char** argv) {
    return run(argc, argv);
}
