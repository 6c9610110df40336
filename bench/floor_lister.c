/* bench_floor: the floor that the whole listing is timed against. A lister in plain C, tuned
 * by hand, that writes for every record of a file index the line that `quorvel C:\ /S` writes,
 * and the same banner and totals, byte for byte (the bench checks that). It knows nothing of
 * the program's code: the record's layout and the lines' formats are written out here again,
 * as a careful C programmer writes a one-off lister: one read-ahead of 256 KiB, memchr for
 * the texts' ends, numbers from a table of digit pairs, each line built straight into one
 * output buffer of 256 KiB, one write per full buffer, no call per line but memchr and memcpy.
 *
 *     bench_floor FILE_INDEX plain|D|A HEADER_FILE
 *
 * HEADER_FILE holds the banner as the program printed it. The C locale only: bytes as stored.
 */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum {
    kBlock = 256 * 1024,
    kOutSize = 256 * 1024,
    kMostRecord = 578,
    kLeastListed = 74,
    kName = 10,
    kNameSize = 13,
    kStatus = 23,
    kFileStamp = 24,
    kFileSize = 28,
    kCompressedSize = 38,
    kArchiveStamp = 42,
    kExpiry = 46,
    kDirectory = 74,
    kTextMost = 30,
    kTextStroke = 32,
    kLongestLine = 160
};

enum Layout { kPlain, kDescription, kArchive };

/* A word more than the records need: a field is read a word at a time. */
static unsigned char in[kMostRecord + kBlock + 8];
static char out[kOutSize];
static size_t held;

static const char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

static const uint32_t kPowers[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

/* The status column's eight characters, right-aligned. */
static const char kStatusTexts[3][8] = {
    {' ', ' ', 'A', 'c', 't', 'i', 'v', 'e'},
    {' ', 'D', 'e', 'l', 'e', 't', 'e', 'd'},
    {' ', 'E', 'x', 'p', 'i', 'r', 'e', 'd'}};

/* The hour field's 32 values as "HH:" with the suffix after the minutes. */
static char hours[32][3];
static char suffixes[32];
/* The year field's 128 values as two digits. */
static char years[128][2];

static void make_tables(void) {
    unsigned hour;
    for (hour = 0; hour < 32; ++hour) {
        unsigned shown = hour;
        char suffix = 'a';
        if (hour == 12) suffix = 'p';
        if (hour == 0) shown = 12;
        if (shown > 12) {
            shown -= 12;
            suffix = 'p';
        }
        hours[hour][0] = shown >= 10 ? (char)('0' + shown / 10) : ' ';
        hours[hour][1] = (char)('0' + shown % 10);
        hours[hour][2] = ':';
        suffixes[hour] = suffix;
    }
    for (hour = 0; hour < 128; ++hour) memcpy(years[hour], kPairs + 2 * ((hour + 80) % 100), 2);
}

static void flush_out(void) {
    size_t at = 0;
    while (at < held) {
        const ssize_t wrote = write(1, out + at, held - at);
        if (wrote <= 0) exit(1);
        at += (size_t)wrote;
    }
    held = 0;
}

static unsigned u16(const unsigned char* at) {
    return (unsigned)at[0] | (unsigned)at[1] << 8;
}

static uint32_t u32(const unsigned char* at) {
    uint32_t value;
    memcpy(&value, at, sizeof value); /* little-endian hosts only, as the bench runs */
    return value;
}

static uint64_t load8(const void* at) {
    uint64_t word;
    memcpy(&word, at, sizeof word);
    return word;
}

#define kOnes 0x0101010101010101ULL
#define kHighs 0x8080808080808080ULL
#define kBlanks (kOnes * ' ')
/* "C:\\" as the first three bytes of a little-endian word. */
#define kDriveC ((uint32_t)'C' | (uint32_t)':' << 8 | (uint32_t)'\\' << 16)

/* The high bit of each byte of `word` that is `byte`, exact up to the first such byte. */
static uint64_t marked(uint64_t word, unsigned char byte) {
    const uint64_t bits = word ^ (kOnes * byte);
    return (bits - kOnes) & ~bits & kHighs;
}

/* The bytes before the first marked one kept, blanks from there on. */
static uint64_t blanks_from_mark(uint64_t word, uint64_t marks) {
    const uint64_t kept = ((marks & (0 - marks)) >> 7) - 1;
    return (word & kept) | (kBlanks & ~kept);
}

/* "%7ld" of `value`, or wider, at `at`, where blanks stand; where it ends. Two digits a
 * step, back from the end. */
static char* put_any_number(char* at, int32_t value) {
    uint32_t magnitude = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
    size_t length = magnitude < 100000000 ? 8 : magnitude < 1000000000 ? 9 : 10;
    char* end;
    if (length == 8)
        while (length > 1 && magnitude < kPowers[length - 1]) --length;
    length += value < 0;
    end = at + (length > 7 ? length : 7);
    at = end;
    while (magnitude >= 100) {
        const uint32_t rest = magnitude / 100;
        at -= 2;
        memcpy(at, kPairs + 2 * (magnitude - rest * 100), 2);
        magnitude = rest;
    }
    if (magnitude >= 10) {
        at -= 2;
        memcpy(at, kPairs + 2 * magnitude, 2);
    } else {
        *--at = (char)('0' + magnitude);
    }
    if (value < 0) at[-1] = '-';
    return end;
}

/* The common size, 0 to 99,999,999: its eight digits from four pairs in one word, the leading
 * zeros turned to blanks, stored ending where the column ends (the blank before the column
 * taken by a digit or left a blank). */
static inline char* put_number(char* at, int32_t value) {
    const uint32_t magnitude = (uint32_t)value;
    uint32_t high, low;
    char digits[8];
    uint64_t word, differs, kept;
    size_t zeros, length;
    char* end;
    if (magnitude >= 100000000) return put_any_number(at, value);
    high = magnitude / 10000;
    low = magnitude - high * 10000;
    memcpy(digits, kPairs + 2 * (high / 100), 2);
    memcpy(digits + 2, kPairs + 2 * (high % 100), 2);
    memcpy(digits + 4, kPairs + 2 * (low / 100), 2);
    memcpy(digits + 6, kPairs + 2 * (low % 100), 2);
    memcpy(&word, digits, sizeof word);
    /* The last digit is shown even when it is a 0. */
    differs = (word ^ (kOnes * '0')) | (uint64_t)1 << 56;
    zeros = (size_t)__builtin_ctzll(differs) / 8;
    kept = zeros ? ~(((uint64_t)1 << (8 * zeros)) - 1) : ~(uint64_t)0;
    word = (word & kept) | (kBlanks & ~kept);
    length = 8 - zeros;
    end = at + (length > 7 ? length : 7);
    memcpy(end - 8, &word, sizeof word);
    return end;
}

/* "MM-DD-YY HH:MMa" (15 bytes), the date left blank when out of range. */
static inline void put_stamp(char* at, uint32_t stamp) {
    const unsigned date = stamp & 0xFFFF;
    const unsigned time_word = stamp >> 16;
    const unsigned month = date >> 5 & 0x0F;
    const unsigned day = date & 0x1F;
    const unsigned hour = time_word >> 11 & 0x1F;
    if (month - 1 < 12 && day != 0) {
        memcpy(at, kPairs + 2 * month, 2);
        at[2] = '-';
        memcpy(at + 3, kPairs + 2 * day, 2);
        at[5] = '-';
        memcpy(at + 6, years[date >> 9], 2);
    }
    memcpy(at + 9, hours[hour], 3);
    memcpy(at + 12, kPairs + 2 * (time_word >> 5 & 0x3F), 2);
    at[14] = suffixes[hour];
}

/* The text from `start` to its NUL or `end`, at most kTextMost bytes; the line has room for
 * kTextStroke bytes after it, so the copy is of a fixed size where the record holds that many. */
static char* put_text(char* at, const unsigned char* start, const unsigned char* end) {
    size_t room = (size_t)(end - start);
    const unsigned char* nul;
    if (room >= kTextStroke) {
        nul = memchr(start, 0, kTextMost);
        memcpy(at, start, kTextStroke);
        return at + (nul ? (size_t)(nul - start) : kTextMost);
    }
    if (room > kTextMost) room = kTextMost;
    nul = memchr(start, 0, room);
    if (nul) room = (size_t)(nul - start);
    memcpy(at, start, room);
    return at + room;
}

/* The name column: "BASE     EXT" for a name with a dot, else the name; at least 14 wide.
 * The blanks are already there. */
static char* put_any_name(char* at, const unsigned char* name) {
    const unsigned char* nul = memchr(name, 0, kNameSize);
    const size_t length = nul ? (size_t)(nul - name) : kNameSize;
    const unsigned char* dot_at = memchr(name, '.', length);
    char* end;
    if (!dot_at) {
        memcpy(at, name, length);
        end = at + length;
    } else {
        const size_t dot = (size_t)(dot_at - name);
        const size_t extension = length - dot - 1;
        memcpy(at, name, dot);
        end = at + (dot > 8 ? dot : 8) + 1;
        memcpy(end, name + dot + 1, extension);
        end += extension > 3 ? extension : 3;
    }
    return end - at < 14 ? at + 14 : end;
}

/* The common names, a base of at most eight and an extension of at most three, a word at a
 * time; the rest by put_any_name. */
static char* put_name(char* at, const unsigned char* name) {
    const uint64_t base = load8(name);
    const uint64_t marks = marked(base, '.') | marked(base, 0);
    const size_t stop = marks ? (size_t)__builtin_ctzll(marks) / 8 : 8;
    if (name[stop] == 0) {
        const uint64_t shown = blanks_from_mark(base, marks);
        memcpy(at, &shown, 8);
        return at + 14;
    }
    if (name[stop] == '.') {
        uint32_t four;
        uint64_t extension, ends;
        memcpy(&four, name + stop + 1, 4);
        extension = four;
        ends = marked(extension, 0);
        if (ends != 0 && __builtin_ctzll(ends) / 8 <= 3) {
            const uint64_t shown = blanks_from_mark(base, marks);
            const uint32_t shown_extension = (uint32_t)blanks_from_mark(extension, ends);
            memcpy(at, &shown, 8);
            memcpy(at + 9, &shown_extension, 4);
            return at + 14;
        }
    }
    return put_any_name(at, name);
}

static unsigned today_packed(void) {
    const time_t now = time(NULL);
    const struct tm* local = localtime(&now);
    return (unsigned)(local->tm_year + 1900 - 1980) << 9 | (unsigned)(local->tm_mon + 1) << 5 |
           (unsigned)local->tm_mday;
}

static long long listed;
static long long total_bytes;

/* Inline, and called with a constant layout: each layout's loop is made on its own. */
static inline void list(const unsigned char* record, enum Layout layout, unsigned today) {
    const unsigned length = u16(record);
    const unsigned char* end = record + 2 + length;
    const unsigned expiry = u16(record + kExpiry);
    const int32_t size = (int32_t)u32(record + kFileSize);
    unsigned kind = 0;
    char* line;
    char* at;
    uint32_t drive;
    const uint64_t blanks = kBlanks;
    int i;
    memcpy(&drive, record + kDirectory, sizeof drive);
    if (length < kLeastListed || end < record + kDirectory + 3 || (drive & 0xFFFFFF) != kDriveC)
        return;
    if (record[kStatus] == 'D') kind = 1;
    if (expiry != 0 && expiry < today) kind = 2;
    if (held + kLongestLine > sizeof out) flush_out();
    line = out + held;
    /* The columns' blanks first: each column then writes its text alone. */
    for (i = 0; i < 64; i += 8) memcpy(line + i, &blanks, 8);
    at = put_name(line, record + kName) + 1;
    if (layout == kArchive) {
        at = put_number(at, (int32_t)u32(record + kCompressedSize)) + 1;
        put_stamp(at, u32(record + kArchiveStamp));
    } else {
        at = put_number(at, size) + 1;
        put_stamp(at, u32(record + kFileStamp));
    }
    at += 16;
    memcpy(at, kStatusTexts[kind], 8);
    at += 8;
    if (layout == kPlain) {
        at = put_text(at + 1, record + kDirectory, end);
    } else if (layout == kDescription) {
        const unsigned char* directory = record + kDirectory;
        const unsigned char* nul = memchr(directory, 0, (size_t)(end - directory));
        at += 2;
        if (nul && nul + 1 < end) at = put_text(at, nul + 1, end);
    }
    *at++ = '\n';
    held = (size_t)(at - out);
    listed += 1;
    total_bytes += size;
}

/* The whole records of in[next, filled); where the first that is cut begins, or -1 for a
 * length no record has. */
static inline size_t list_held(size_t next, size_t filled, enum Layout layout, unsigned today) {
    while (filled - next >= 2) {
        const size_t record_length = u16(in + next);
        if (record_length > kMostRecord - 2) return (size_t)-1;
        if (filled - next < 2 + record_length) break;
        list(in + next, layout, today);
        next += 2 + record_length;
    }
    return next;
}

static void put_header(const char* path) {
    FILE* header = fopen(path, "rb");
    if (!header) exit(1);
    held = fread(out, 1, sizeof out, header);
    fclose(header);
}

int main(int argc, char** argv) {
    enum Layout layout = kPlain;
    const unsigned today = today_packed();
    /* The read-ahead's records start at `next`; a record cut by its end moves before
     * in + kMostRecord, so that the next read lands on the same place. */
    size_t next = kMostRecord;
    size_t filled = kMostRecord;
    int file;
    if (argc != 4) {
        fprintf(stderr, "usage: bench_floor FILE_INDEX plain|D|A HEADER_FILE\n");
        return 2;
    }
    if (strcmp(argv[2], "D") == 0) layout = kDescription;
    if (strcmp(argv[2], "A") == 0) layout = kArchive;
    make_tables();
    file = open(argv[1], O_RDONLY);
    if (file < 0) return 1;
    put_header(argv[3]);
    for (;;) {
        ssize_t got;
        size_t cut;
        if (layout == kPlain) next = list_held(next, filled, kPlain, today);
        if (layout == kDescription) next = list_held(next, filled, kDescription, today);
        if (layout == kArchive) next = list_held(next, filled, kArchive, today);
        if (next == (size_t)-1) return 1;
        cut = filled - next;
        memmove(in + kMostRecord - cut, in + next, cut);
        next = kMostRecord - cut;
        got = read(file, in + kMostRecord, kBlock);
        if (got < 0) return 1;
        if (got == 0) break;
        filled = kMostRecord + (size_t)got;
    }
    if (next != kMostRecord) return 1;
    if (held + 64 > sizeof out) flush_out();
    if (listed == 0) {
        memcpy(out + held, "File not found\n", 15);
        held += 15;
    } else {
        held += (size_t)sprintf(out + held, "     %lld file(s) %8lld bytes\n", listed, total_bytes);
    }
    flush_out();
    close(file);
    return 0;
}
