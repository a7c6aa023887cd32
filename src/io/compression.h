#pragma once

// Recognition of compressed input by its first bytes (never by the name),
// and the names of the formats and of the libraries that decode them.

#include <cstddef>
#include <string_view>

#include "io/read_failure.h"

// The most bytes detectCompression() ever needs to decide.
constexpr size_t kLongestMagic = 6;

// The format whose magic number starts `head`: gzip 1f 8b, bzip2 "BZh" and a
// block size digit, xz fd "7zXZ" 00, zstd 28 b5 2f fd (or a zstd skippable
// frame, 5? 2a 4d 18). None when no magic matches; then *undecided tells
// whether `head` is still a proper prefix of a magic, so that more bytes
// could change the answer.
Compression detectCompression(std::string_view head, bool* undecided);

// "gzip", "bzip2", "xz", "zstd" ("" for None).
std::string_view compressionName(Compression format);
// The library that decodes the format: "ISA-L or zlib", "libbz2", ...
std::string_view compressionLibrary(Compression format);
