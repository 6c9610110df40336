// quorvel's own texts: the refusals of the command line and of start-up, what kept the index
// set from being opened, the damage met in the file index (the reader's messages, which begin
// with its routines' names), the help screen, the --help page, and the news that standard
// output failed.
#pragma once

namespace program::quorvel::messages {
// The refusals from here to kCommandLineNotInCodePage are formats for the table in answers.cpp,
// whose Shows value picks the arguments. A change to a conversion here needs the matching change
// there: %s takes the typed text made printable, or the code page's name, and %d the reading's
// limit.
constexpr const char* kInvalidSwitch = "%s is not a valid switch parameter.\n";
// Has no conversion, so it is printed through %s. The verdict decides whether this text or the
// next is shown; both end the run with status 0.
constexpr const char* kArchiveWithDescription = "/A and /D cannot be used together\n";
constexpr const char* kDescriptionWithArchive = "/D and /A cannot be used together\n";
constexpr const char* kInvalidId = "Invalid ID parameter.  Proper usage is /ID:xxx\n";
constexpr const char* kIdTooLong = "/ID parameter is limited to 3 characters\n";
constexpr const char* kIdTooShort = "/ID parameter must me at least 3 characters long\n";

constexpr const char* kCommandLineTooLong =
    "The command line is too long: it has room for %d characters\n";
constexpr const char* kPathTooLong = "%s is too long: a path has room for %d characters\n";
constexpr const char* kPatternTooLong =
    "%s is too long for a file pattern: a pattern has room for %d characters\n";
constexpr const char* kDirectoryTooLong =
    "%s is too long: a directory has room for %d characters\n";
// Says "names a directory too long" where kDirectoryTooLong says "is too long": the message blames
// the directory that the text leads to, not the text shown.
constexpr const char* kResolvedDirectoryTooLong =
    "%s names a directory too long: a directory has room for %d characters\n";
// Shows no typed text, only the limit, and ends with 8 where the too-long texts above end with
// 255.
constexpr const char* kCurrentDirectoryTooLong =
    "The current directory is too long: a directory has room for %d characters\n";
constexpr const char* kCurrentDirectoryNotInCodePage =
    "The current directory's name holds a character that code page %s lacks\n";
constexpr const char* kCommandLineNotInCodePage =
    "The command line holds a character that code page %s lacks\n";

// Start-up: QUORVEL_CODEPAGE, and a drive variable that names a file no drive is made of.
constexpr const char* kUnknownCodePage = "%s=%s names no code page this program knows: %s\n";
// Variable, value and cause, in that order. For a refused partition setting the cause is itself
// made of a variable, its setting and kNoPartitionNumber: with X=disk.img and P=abc the line reads
// "X=disk.img is no drive: P=abc is no partition number".
constexpr const char* kNoImageDrive = "%s=%s is no drive: %s\n";
// The leading space parts it from the setting it is appended to.
constexpr const char* kNoPartitionNumber = " is no partition number";
// On standard error, once, as the write fails.
constexpr const char* kWriteFailed = "quorvel: cannot write to standard output: %s\n";

// The index set beside the program, and the file index read.
constexpr const char* kIndexesNotFound[] = {
    "Archive indexes not found.  Possible reasons are:\n\n",
    "   1)  Quorvel.EXE must be found on the same drive/directory as VEXMARLO\n",
    "   2)  An invalid /ID has been used.\n",
};
// The texts from here to kGroupOpenError carry no line end, and report_opening adds none, so
// whatever is printed next goes on in the same line.
constexpr const char* kOptionsOpenError = "Error opening options/status file";
constexpr const char* kOptionsReadError = "Error %d reading options file";
// The count read comes first, then the size expected: 100 read where 200 are needed gives "100
// characters read, 200 expected".
constexpr const char* kOptionsTooShort = "Invalid options file.  %d characters read, %d expected";
// %s is the path kept in the opening. This failure ends with status 0, while the other rows of
// kOpeningFailures end with 8.
constexpr const char* kWorkFileOpenError = "File open error on %s";
constexpr const char* kVolumeCreateError = "Error creating volume index file...";
constexpr const char* kVolumeOpenError = "Error opening volume index file";
constexpr const char* kFileIndexCreateError = "Error creating file index file...";
constexpr const char* kFileIndexOpenError = "Error opening file index file";
constexpr const char* kGroupCreateError = "Error creating group index file...";
constexpr const char* kGroupOpenError = "Error opening group index file";
constexpr const char* kProgramPathTooLong =
    "The program's path is too long: an index path has room for %d characters\n";
constexpr const char* kProgramPathNotInCodePage =
    "The program's directory's name holds a character that code page %s lacks\n";

constexpr const char* kSeekError = "IOMF-seek error on FILHAND";
// Chosen when a read fails at a record's length; kBodyReadError is chosen when it fails in the
// body. %d is the error number in both.
constexpr const char* kLengthReadError = "RFR-Error %d reading file index len...";
// Serves two kinds of damage: a length cut short, where the expected count is the size of the
// length field, and a body cut short, where it is the length the record gave. A record of 80 bytes
// of which 50 could be read gives "expected 80, received 50".
constexpr const char* kIncorrectLength = "RFR-Incorrect length, expected %d, received %d";
constexpr const char* kBodyReadError = "RFR-Error %d reading file index file...";
// %u takes the record's length as unsigned, so that a large one is not shown as negative; %d takes
// the highest length allowed. This text ends its line, which the four above do not.
constexpr const char* kLengthOverLimit = "RFR-Record length %u is over the limit of %d\n";

// The maker's notice, then the version's major and minor number.
constexpr const char* kHelpTitleFormat = "Quorvel             %s            Version %s";
constexpr const char* kProgramName = "quorvel";

// --help: the page for a user at a shell; %s is the documents' folder. Every example line
// works as it stands when pasted into bash (the text after # is a comment there).
constexpr const char* kHostHelpFormat = R"page(Usage: quorvel [PATH\FILESPEC] [SWITCHES]
  or:  quorvel --help | --version
List the files that the VEXMARLO archiver has recorded in its index set, like
DIR: one line for each archived file that came from a directory (name, size,
date, time, status), then the count and the sum of the sizes. Without a path:
the current directory, all names (*.*).

The path comes first, then the switches, in upper or lower case, written apart
or together (/S /D, /S/D):
  /S          the directory and every directory below it
  /P          pause after each screenful; Ctrl-C at the pause ends the listing
  /D          the description instead of the directory
  /A          the compressed size, archive date and time (not with /D)
  /C, /L, /X  only active, deleted or expired files; together, the union
  /ID:xxx     the index set whose files begin with xxx instead of VEX
  /H, /?      the help screen of the DOS program
  --help      this page; --version: the version (each only as the whole
              command line, else a file pattern)
Besides * and ?, a pattern may begin with ~ (names that sound like it), ; (the
same letters without vowels), ! (these letters in this order) or ^ (any of the
three).

Drives and folders:
  QUORVEL_DRIVE_X   the folder that holds drive X: (A to Z); with none set,
                    drive C: is /. DOS names are looked up without regard to
                    case; the current drive and directory are those of the
                    folder you start in.
  QUORVEL_EXE       the program's own DOS path, as C:\VEX\QUORVEL.EXE: the
                    index set is looked for in its directory. Without it, in
                    the folder of the path the program was started by.
  QUORVEL           switches added to every command line that has arguments
  QUORVEL_CODEPAGE  the archive's DOS code page: 437 (the default), 850, 852,
                    858, 866, or none for the bytes as they are

In a shell, put every path and pattern in single quotes: unquoted, bash takes
the backslashes away (C:\WP\LETTERS arrives as C:WPLETTERS), waits for another
line after a last backslash, and may expand * and ?. For example:
  quorvel                    # the current directory
  quorvel 'C:\'              # the root directory of drive C:
  quorvel 'C:\WP' /S         # C:\WP\ and every directory below it
  quorvel /P                 # the current directory, pausing
  quorvel 'C:\WP\*.DOC'      # the .DOC files of C:\WP\
  quorvel '..\*.*' /D        # the directory above, with descriptions
  QUORVEL=/S quorvel 'D:'    # all of drive D:, QUORVEL adding /S

Exit status:
  0    a listing ("File not found" too), a help page, the version, Ctrl-C
       at the pause, /A with /D, a bad /ID, no index set, no work file
  8    the index set cannot be opened or read, a damaged file index, a
       current or program directory too long or not in the code page,
       standard output that cannot be written
  255  an invalid switch, a command line, path, pattern or directory too
       long, a character the code page lacks, an unknown QUORVEL_CODEPAGE

Full documentation: man quorvel, and README.md in %s
)page";
// show_help puts the title where an entry is null and adds the line end to each, so the entries
// carry none. Its loop takes the array's own size: lines can be added or taken out with no count
// to change. Entries are printed through %s, so a percent sign in one needs no doubling.
constexpr const char* kHelpLines[] = {
    nullptr,  // the title line, made from kHelpTitleFormat
    " ",
    " Quorvel is a companion to VEXMARLO that lists lists all archived files",
    " in any directory.  Use it like the DOS DIR command to determine what",
    " files have been archived.",
    " ",
    "  Usage:  Quorvel <path\\filespec> <switches>",
    " ",
    " The following are examples of usage",
    " ",
    " Command:              Displays all files that have been archived from...",
    " ",
    "  Quorvel                The current directory",
    "  Quorvel C:\\            The C:\\ directory",
    "  Quorvel C:\\WP /S       All files from the \\WP directory down",
    "  Quorvel /P             All files in the current directory, with PAUSE",
    "  Quorvel C:\\WP\\*.DOC    All the .DOC files in the \\WP directory",
    " ",
    " Valid switches are:",
    " ",
    " /S=Sytem  /P=Pause  /D=Show description  /C=Show only active files",
    " /L=Show deLeted files   /X=Show eXpired files  /X/L/C may be combined.",
};
}  // namespace program::quorvel::messages
