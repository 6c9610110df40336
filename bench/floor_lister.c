/* bench_floor: the floor that the whole listing is timed against. A minimal lister in plain
 * C that writes, for every record of a file index, the line that `quorvel C:\ /S` writes, and
 * the same banner and totals, byte for byte (the bench checks that). It knows nothing of the
 * program's code: the record's layout and the lines' formats are written out here again, in
 * the plainest way that is not wasteful: large reads, one pass, one buffer, one write per
 * buffer, no formatting calls per line.
 *
 *     bench_floor FILE_INDEX plain|D|A HEADER_FILE
 *
 * HEADER_FILE holds the banner as the program printed it. The C locale only: bytes as stored.
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum {
    kBlock = 64 * 1024,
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
    kLongestLine = 160
};

enum Layout { kPlain, kDescription, kArchive };

static unsigned char in[kBlock + kMostRecord];
static char out[kBlock];
static size_t held;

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

static unsigned long u32(const unsigned char* at) {
    return (unsigned long)u16(at) | (unsigned long)u16(at + 2) << 16;
}

/* Right-aligned in `width`. */
static char* put_right(char* at, const char* text, size_t length, size_t width) {
    while (width > length) {
        *at++ = ' ';
        --width;
    }
    memcpy(at, text, length);
    return at + length;
}

static char* put_number(char* at, long value, size_t width) {
    char digits[16];
    char* start = digits + sizeof digits;
    unsigned long magnitude = value < 0 ? 0UL - (unsigned long)value : (unsigned long)value;
    do {
        *--start = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) *--start = '-';
    return put_right(at, start, (size_t)(digits + sizeof digits - start), width);
}

static char* put_two(char* at, unsigned value) {
    *at++ = (char)('0' + value / 10 % 10);
    *at++ = (char)('0' + value % 10);
    return at;
}

/* "MM-DD-YY  HH:MMa": the date, a blank, the time right-aligned in six. */
static char* put_stamp(char* at, unsigned long stamp) {
    const unsigned date = (unsigned)(stamp & 0xFFFF);
    const unsigned time_word = (unsigned)(stamp >> 16);
    const unsigned month = date >> 5 & 0x0F;
    const unsigned day = date & 0x1F;
    unsigned hour = time_word >> 11 & 0x1F;
    char suffix = 'a';
    if (month >= 1 && month <= 12 && day >= 1) {
        at = put_two(at, month);
        *at++ = '-';
        at = put_two(at, day);
        *at++ = '-';
        at = put_two(at, ((date >> 9 & 0x7F) + 80) % 100);
    } else {
        memset(at, ' ', 8);
        at += 8;
    }
    *at++ = ' ';
    if (hour == 12) suffix = 'p';
    if (hour == 0) hour = 12;
    if (hour > 12) {
        hour -= 12;
        suffix = 'p';
    }
    *at++ = hour >= 10 ? (char)('0' + hour / 10) : ' ';
    *at++ = (char)('0' + hour % 10);
    *at++ = ':';
    at = put_two(at, time_word >> 5 & 0x3F);
    *at++ = suffix;
    return at;
}

/* The text at `start`, to its NUL or `end`, at most kTextMost bytes. */
static char* put_text(char* at, const unsigned char* start, const unsigned char* end) {
    size_t length = 0;
    while (start + length < end && start[length] != 0 && length < kTextMost) ++length;
    memcpy(at, start, length);
    return at + length;
}

static char* put_name(char* at, const unsigned char* name) {
    size_t length = 0;
    size_t dot = kNameSize;
    char* start = at;
    while (length < kNameSize && name[length] != 0) {
        if (name[length] == '.' && dot == kNameSize) dot = length;
        ++length;
    }
    memset(at, ' ', kNameSize + 1 + 3 + 1); /* the widest column: a long base, a dot at its end */
    if (dot == kNameSize) {
        memcpy(at, name, length);
        at += length;
    } else {
        memcpy(at, name, dot);
        at += dot > 8 ? dot : 8;
        *at++ = ' ';
        memcpy(at, name + dot + 1, length - dot - 1);
        at += length - dot - 1 > 3 ? length - dot - 1 : 3;
    }
    return at - start < 14 ? start + 14 : at;
}

static unsigned today_packed(void) {
    const time_t now = time(NULL);
    const struct tm* local = localtime(&now);
    return (unsigned)(local->tm_year + 1900 - 1980) << 9 | (unsigned)(local->tm_mon + 1) << 5 |
           (unsigned)local->tm_mday;
}

static long long listed;
static long long total_bytes;

static void list(const unsigned char* record, enum Layout layout, unsigned today) {
    const unsigned length = u16(record);
    const unsigned char* end = record + 2 + length;
    const unsigned expiry = u16(record + kExpiry);
    const long size = (long)(int)u32(record + kFileSize);
    const char* status = "Active";
    char* at;
    if (length < kLeastListed || end < record + kDirectory + 3 ||
        memcmp(record + kDirectory, "C:\\", 3) != 0)
        return;
    if (record[kStatus] == 'D') status = "Deleted";
    if (expiry != 0 && expiry < today) status = "Expired";
    if (held + kLongestLine > sizeof out) flush_out();
    at = put_name(out + held, record + kName);
    *at++ = ' ';
    if (layout == kArchive) {
        at = put_number(at, (long)(int)u32(record + kCompressedSize), 7);
        *at++ = ' ';
        at = put_stamp(at, u32(record + kArchiveStamp));
    } else {
        at = put_number(at, size, 7);
        *at++ = ' ';
        at = put_stamp(at, u32(record + kFileStamp));
    }
    *at++ = ' ';
    at = put_right(at, status, strlen(status), 8);
    if (layout == kPlain) {
        *at++ = ' ';
        at = put_text(at, record + kDirectory, end);
    } else if (layout == kDescription) {
        const unsigned char* directory_end = record + kDirectory;
        while (directory_end < end && *directory_end != 0) ++directory_end;
        *at++ = ' ';
        *at++ = ' ';
        if (directory_end + 1 < end) at = put_text(at, directory_end + 1, end);
    }
    *at++ = '\n';
    held = (size_t)(at - out);
    listed += 1;
    total_bytes += size;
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
    size_t filled = 0;
    size_t next = 0;
    int file;
    if (argc != 4) {
        fprintf(stderr, "usage: bench_floor FILE_INDEX plain|D|A HEADER_FILE\n");
        return 2;
    }
    if (strcmp(argv[2], "D") == 0) layout = kDescription;
    if (strcmp(argv[2], "A") == 0) layout = kArchive;
    file = open(argv[1], O_RDONLY);
    if (file < 0) return 1;
    put_header(argv[3]);
    for (;;) {
        ssize_t got;
        /* Whole records where they lie; what is cut moves to the front for the next read. */
        while (filled - next >= 2 && filled - next >= 2 + (size_t)u16(in + next)) {
            if (u16(in + next) > kMostRecord - 2) return 1;
            list(in + next, layout, today);
            next += 2 + u16(in + next);
        }
        memmove(in, in + next, filled - next);
        filled -= next;
        next = 0;
        got = read(file, in + filled, kBlock);
        if (got < 0) return 1;
        if (got == 0) break;
        filled += (size_t)got;
    }
    if (filled != 0) return 1;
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
