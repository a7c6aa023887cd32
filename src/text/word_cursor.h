#pragma once

// WordCursor: steps through the words of a text from one word start to a
// later one, many words at a time, from whitespace masks of 64-byte blocks
// (see whitespace_mask.h) rather than byte by byte. Words and whitespace as
// in words.h. The text must outlive the cursor and stay unchanged.

#include <cstddef>
#include <cstdint>
#include <string_view>

class WordCursor {
 public:
  // A cursor before the first word of `text`.
  explicit WordCursor(std::string_view text) : text_(text) { load(0, true); }

  // Moves on to the n-th word start after the current position (n >= 1: the
  // first call with n = 1 gives word 1) and returns its offset, or npos when
  // the text has fewer words; the cursor is then spent.
  size_t advance(int n);

  // Offset one past the last byte of the word that starts at `start`.
  size_t wordEnd(size_t start) const;

 private:
  // Makes block `b` current; `spaceBefore`: the byte before it is whitespace.
  void load(size_t b, bool spaceBefore);

  std::string_view text_;
  size_t block_ = 0;
  uint64_t space_ = 0;   // whitespace of the current block
  uint64_t starts_ = 0;  // word starts of the current block not yet passed
};
