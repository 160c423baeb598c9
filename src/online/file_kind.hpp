#pragma once
// What downloaded bytes are, from their first bytes only.
#include <string_view>

namespace brevanta {

// "<!DOCTYPE"/"<!doctype" (more than 8 bytes) or "<html"/"<HTML" at the very
// start; mixed case, leading blanks or a byte-order mark are not recognised.
bool looks_like_html(std::string_view data);

bool has_zip_signature(std::string_view data);
bool has_7z_signature(std::string_view data);
bool has_rar_signature(std::string_view data);
// Any of the three: the downloads announce `extracting` before installing it.
bool has_archive_signature(std::string_view data);

enum class DownloadKind { Zip, Sng, Stfs, SevenZip, Rar, Plain };

// Tested in this order: ZIP, SNG, STFS ("CON ", "LIVE", "PIRS"), 7z, RAR;
// anything else, and 3 bytes or fewer, is a plain file.
DownloadKind download_kind(std::string_view data);

}  // namespace brevanta
