/*
 * Walks the word starts of a text by 64-byte blocks. load computes the masks of one block, advance
 * uses up its starts and loads the next block when they run out, and wordEnd looks for the next
 * whitespace without moving the cursor.
 */
#include "text/word_cursor.h"

#include <algorithm>
#include <bit>

#include "text/whitespace_mask.h"

void WordCursor::load(size_t b, bool spaceBefore) {
  block_ = b;
  size_t at = b * 64;
  if (at >= text_.size()) {
    space_ = ~uint64_t{0};
    starts_ = 0;
    return;
  }
  space_ = whitespaceBits64(text_.data() + at, std::min<size_t>(64, text_.size() - at));
  // Without spaceBefore, a word that continues from the previous block would count as a new start
  // at bit 0.
  starts_ = ~space_ & ((space_ << 1) | (spaceBefore ? 1 : 0));
}

size_t WordCursor::advance(int n) {
  for (;;) {
    // Step by step while few words are to be passed; count them by the
    // block when many are.
    while (n > 1 && starts_ != 0 && n <= 4) {
      starts_ &= starts_ - 1;
      --n;
    }
    int here = n == 1 ? (starts_ != 0) : bitCount(starts_);
    if (here >= n) {
      for (int skip = n - 1; skip > 0; --skip) starts_ &= starts_ - 1;
      size_t offset = block_ * 64 + static_cast<size_t>(std::countr_zero(starts_));
      // The returned start is cleared too, so the next call goes on after it.
      starts_ &= starts_ - 1;
      return offset;
    }
    n -= here;
    if ((block_ + 1) * 64 >= text_.size()) {
      starts_ = 0;
      return std::string_view::npos;
    }
    load(block_ + 1, (space_ >> 63) != 0);
  }
}

size_t WordCursor::wordEnd(size_t start) const {
  size_t b = start / 64;
  uint64_t space = b == block_ ? space_
                               : whitespaceBits64(text_.data() + b * 64,
                                                  std::min<size_t>(64, text_.size() - b * 64));
  // Drops whitespace before the word: for start 70, bits 0 to 5 of block 1.
  uint64_t after = space & (~uint64_t{0} << (start % 64));
  while (after == 0) {
    ++b;
    if (b * 64 >= text_.size()) return text_.size();
    after = whitespaceBits64(text_.data() + b * 64, std::min<size_t>(64, text_.size() - b * 64));
  }
  return std::min(text_.size(), b * 64 + static_cast<size_t>(std::countr_zero(after)));
}
