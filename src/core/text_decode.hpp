#pragma once
// Song text files come in UTF-8 (with or without BOM), UTF-16 with a BOM, or
// Latin-1; this turns their bytes into UTF-8 text and never fails.
#include <string>
#include <string_view>

namespace brevanta {

std::string decode_text(std::string_view bytes);

// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t cp);

}  // namespace brevanta
