// The table of formats: every format has a row of its own, which its name finds, and a writer.
#include "exporter/format.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "exporter/output.h"

namespace {

using exporter::Format;
using exporter::FormatInfo;

TEST(FormatTable, EachFormatHasItsOwnRowFoundByItsName) {
    std::set<std::string> names;
    for (const Format format : {Format::kCsv, Format::kTsv, Format::kJsonLines, Format::kJson,
                                Format::kSqlite, Format::kHtml, Format::kPaths}) {
        const FormatInfo& info = exporter::format_info(format);
        EXPECT_EQ(info.format, format);
        if (info.name == nullptr) {
            EXPECT_EQ(format, Format::kPaths) << "only --null's paths go unnamed";
            continue;
        }
        EXPECT_TRUE(names.insert(info.name).second) << info.name << " names two formats";
        EXPECT_EQ(exporter::find_format(info.name), &info);
        EXPECT_NE(info.help, nullptr);
    }
    EXPECT_EQ(exporter::formats().size(), 7u);
    EXPECT_EQ(exporter::find_format("CSV"), nullptr);
    EXPECT_EQ(exporter::find_format("paths"), nullptr);
}

TEST(FormatTable, EveryWriterThisBuildHasIsMade) {
    auto output = std::make_unique<exporter::Output>(-1);
    for (const FormatInfo& info : exporter::formats()) {
        if (info.format == Format::kSqlite) continue;  // a file of its own, tested end to end
        EXPECT_NE(exporter::make_writer(info.format, {output.get(), "", false}), nullptr)
            << (info.name ? info.name : "paths");
    }
}

}  // namespace
