// Bad input of every kind must end in one of the program's own statuses, never a crash:
// seeded random file indexes and command lines, run against the built program.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/quorvel_world.h"

using support::Environment;
using support::QuorvelWorld;
using support::RunResult;

namespace {

// A file index of records with random length words and random bodies, sometimes cut short.
std::string random_file_index(std::mt19937* random) {
    // A count of 0 leaves the index empty, so a file with no records is one of the inputs too.
    std::uniform_int_distribution<int> byte(0, 255), count(0, 12), length(0, 700);
    std::string bytes;
    const int records = count(*random);
    for (int r = 0; r < records; ++r) {
        // About half the bodies stay below 120 bytes, the rest range up to 699: a drawn length of
        // 700 wraps to 0.
        const int body = length(*random) % ((*random)() % 2 ? 120 : 700);
        // The length word goes low byte first: a body of 300 bytes, 0x012C, is written as 2C 01.
        bytes += static_cast<char>(body & 0xFF);
        bytes += static_cast<char>(body >> 8);
        for (int i = 0; i < body; ++i) {
            // Mostly plausible text, so that some records reach the listing.
            const char* plausible = "C:\\WP\\.*?ABCD";
            // Two bytes in three come from the 13 plausible characters, the rest from the whole
            // range, zero bytes included. The 13 must match the string's length.
            bytes +=
                (*random)() % 3 ? plausible[(*random)() % 13] : static_cast<char>(byte(*random));
        }
    }
    // The remainder is below the current size, so a cut always drops at least one byte and may
    // split a length word or a body. The check for empty keeps the remainder from dividing by
    // zero.
    if (!bytes.empty() && (*random)() % 4 == 0) bytes.resize((*random)() % bytes.size());
    return bytes;
}

// Joins 0 to 13 pieces without separators, so that "/", "ID" and ":" can meet as "/ID:"; no pieces
// at all give an empty argument.
std::string random_argument(std::mt19937* random) {
    const char* pieces[] = {"/",
                            "S",
                            "P",
                            "D",
                            "A",
                            "C",
                            "L",
                            "X",
                            "H",
                            "ID",
                            ":",
                            "\\",
                            "..",
                            ".",
                            "*",
                            "?",
                            "C:",
                            "Q:",
                            "D:",
                            "~",
                            ";",
                            "!",
                            "^",
                            " ",
                            "WP",
                            "SUB",
                            "ab",
                            "%s",
                            "%n",
                            "\xE9",
                            "ABCDEFGHIJKLMN"};
    std::string text;
    const int parts = static_cast<int>((*random)() % 14);
    for (int i = 0; i < parts; ++i) text += pieces[(*random)() % (sizeof pieces / sizeof *pieces)];
    return text;
}

TEST(Robustness, RandomFileIndexesEndWithTheReadersStatuses) {
    // One generator with a fixed seed serves all rounds, so a round's input depends on every draw
    // before it: to repeat round 40, run the earlier ones too.
    std::mt19937 random(20261222);
    QuorvelWorld world;
    world.make_index_set("");
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        world.files().write_file("c/VEX/VEXFILIX.DAT", random_file_index(&random));
        const std::vector<std::string> layouts[] = {{}, {"/D/S"}, {"/A/S/L/X"}, {"C:\\/S/C"}};
        // The four layouts take turns, 15 rounds each; the first passes no arguments.
        RunResult result = world.run(layouts[round % 4]);
        EXPECT_TRUE(result.status == 0 || result.status == 8) << result.status;
    }
}

TEST(Robustness, RandomCommandLinesEndWithTheProgramsStatuses) {
    std::mt19937 random(1222);
    QuorvelWorld world;
    world.make_index_set("[record]\nname = A.B\ndirectory = C:\\WP\\\n");
    for (int round = 0; round < 150; ++round) {
        std::vector<std::string> arguments;
        const int count = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < count; ++i) arguments.push_back(random_argument(&random));
        Environment extra;
        if (random() % 4 == 0) extra.push_back({"QUORVEL", random_argument(&random)});
        // Brackets keep empty arguments and blanks visible in a failure message: "" and "/S " show
        // as [][/S ].
        std::string trace;
        for (const auto& argument : arguments) trace += "[" + argument + "]";
        SCOPED_TRACE(trace);
        // The pieces can spell /P, which waits for a key; the "x" is there as input for it.
        RunResult result = world.run(arguments, "c/WP", extra, "x");
        EXPECT_TRUE(result.status == 0 || result.status == 8 || result.status == 255)
            << result.status << "\n"
            << result.output;
    }
}

}  // namespace
