// JSON's numbers and strings, shared by the JSON formats and the page, which carries its data
// as JSON inside the document.
#pragma once

#include <cstddef>
#include <cstdint>

namespace exporter {

class Output;

enum class JsonPlace {
    kStandalone,
    // Inside an HTML script element: < > & are escaped too, so that no text can end the
    // element or open a comment there.
    kInHtml,
};

void put_integer(Output* out, std::int64_t value);
// `text` (UTF-8) in quotes, with every control character and U+2028/U+2029 escaped.
void put_json_string(Output* out, const char* text, std::size_t length,
                     JsonPlace place = JsonPlace::kStandalone);
// The same without the quotes, for a string put together from pieces.
void put_json_text(Output* out, const char* text, std::size_t length, JsonPlace place);

}  // namespace exporter
