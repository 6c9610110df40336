// The texts of the listing run.
#pragma once

namespace listing::messages {
constexpr const char* kBannerFormat = "\nQuorvel %s  Enter Quorvel /H for help\n";
// Its two line ends and the banner's two make the four lines that kBannerLines starts the count
// with.
constexpr const char* kDirectoryLine = "Directory of archived files in %s\n\n";
constexpr const char* kArchiveHeader = "Name             CSize ArcDate  ArcTime  Status\n";
constexpr const char* kPausePrompt = "Press any key to continue...";
// The first line end closes the prompt's line, which has none.
constexpr const char* kContinuing = "\n\n(Continuing %s)\n";
constexpr const char* kFileNotFound = "File not found\n";
constexpr const char* kTotals = "     %lld file(s) %8lld bytes\n";
}  // namespace listing::messages
