#pragma once

// Word scanning over whitespace-separated text. A word is a maximal run of
// non-whitespace bytes (see isSpace in text/chars.h); words are numbered
// from 1. Nothing here allocates except copyWord's destination; results that
// are views or offsets refer to the caller's text.

#include <cstddef>
#include <string>
#include <string_view>

// `line` without one final carriage return.
inline std::string_view withoutFinalCr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The text without its first word and the whitespace after it. Leading
// whitespace is not skipped first: " #C x" gives "#C x". Trailing whitespace
// of the rest stays.
std::string_view dropFirstWord(std::string_view text);

// Number of words.
int countWords(std::string_view text);

// Replaces *destination by word `n`; empty for n < 1 or too few words.
void copyWord(std::string* destination, std::string_view text, int n);

// Offset of the first byte of word `n`, or npos (n < 1, too few words).
size_t wordStart(std::string_view text, int n);

// Offset one past the last byte of word `n`, or npos where wordStart gives
// npos.
size_t wordEnd(std::string_view text, int n);

// Word `n` as a view into `text` (one walk); empty where wordStart gives
// npos.
std::string_view wordAt(std::string_view text, int n);
