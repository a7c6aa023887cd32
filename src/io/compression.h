#pragma once

// Recognition of compressed input by its first bytes (never by the name),
// and whether this build can decode each format.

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

// True when this build links the format's decoder (None is always true).
bool compressionBuiltIn(Compression format);
