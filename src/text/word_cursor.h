#pragma once

// WordCursor: steps through the words of a text from one word start to a
// later one, many words at a time, from its separator masks rather than byte
// by byte: bit k of masks[j] is set when byte 64 * j + k of the text
// separates words (whitespace, say), and the bits of the bytes past the text
// are set, in a last mask that has at least one of them (so n bytes take
// n / 64 + 1 masks). The masks must outlive the cursor and stay unchanged.
//
// The cursor is small and its steps are inline: the walks keep it in a local
// variable, so that its state stays in registers between their appends.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/whitespace_mask.h"

// Word starts in mask j of separator masks: bytes that are no separator
// right after one that is (the text begins after one, so masks[j - 1] is
// read only for j >= 1).
inline uint64_t wordStartsOf(const uint64_t* masks, size_t j) {
  const uint64_t before = j == 0 ? 1 : masks[j - 1] >> 63;
  return ~masks[j] & ((masks[j] << 1) | before);
}

// Offset one past the last byte of the word that starts at bit `bit` of
// mask j: the next separator, which the masks must hold (a later word starts
// after it, or they go on to the bytes past the text).
inline size_t wordEndOf(const uint64_t* masks, size_t j, unsigned bit) {
  uint64_t after = masks[j] & (~uint64_t{0} << bit);
  while (after == 0) after = masks[++j];
  return 64 * j + static_cast<size_t>(std::countr_zero(after));
}

class WordCursor {
 public:
  static constexpr size_t npos = std::string_view::npos;

  // A cursor before the first word of the text whose `chunks` masks these are.
  WordCursor(const uint64_t* masks, size_t chunks) : masks_(masks), chunks_(chunks) {
    starts_ = chunks_ > 0 ? startsOf(0) : 0;
  }

  // Moves on to the n-th word start after the current position (n >= 1: the
  // first call with n = 1 gives word 1) and returns its offset, or npos when
  // the text has fewer words; the cursor is then spent.
  size_t advance(int64_t n) {
    // Whole masks are passed by their bit counts while many words are to be
    // passed; the last few starts are taken one by one.
    while (n > 16) {
      int64_t here = bitCount(starts_);
      if (here >= n) break;
      n -= here;
      if (!nextChunk()) return npos;
    }
    for (;;) {
      // The starts before the wanted one are only cleared.
      while (n > 1 && starts_ != 0) {
        starts_ &= starts_ - 1;
        --n;
      }
      if (starts_ != 0) {
        size_t offset = 64 * chunk_ + static_cast<size_t>(std::countr_zero(starts_));
        starts_ &= starts_ - 1;
        return offset;
      }
      if (!nextChunk()) return npos;
    }
  }

  // advance(1) and the end of that word in *end, for walks over every word:
  // a word that ends in the mask where it starts (most do) has its end from
  // that mask at hand.
  size_t nextWord(size_t* end) {
    while (starts_ == 0) {
      if (!nextChunk()) return npos;
    }
    const unsigned bit = static_cast<unsigned>(std::countr_zero(starts_));
    starts_ &= starts_ - 1;
    const size_t start = 64 * chunk_ + bit;
    const uint64_t after = masks_[chunk_] >> bit;
    *end = after != 0 ? start + static_cast<size_t>(std::countr_zero(after)) : wordEnd(start);
    return start;
  }

  // Offset one past the last byte of the word that starts at `start`.
  size_t wordEnd(size_t start) const { return wordEndOf(masks_, start / 64, start % 64); }

 private:
  uint64_t startsOf(size_t j) const { return wordStartsOf(masks_, j); }
  bool nextChunk() {
    if (++chunk_ >= chunks_) {
      chunk_ = chunks_;
      starts_ = 0;
      return false;
    }
    starts_ = startsOf(chunk_);
    return true;
  }

  const uint64_t* masks_;
  size_t chunks_;
  size_t chunk_ = 0;     // the mask of the current position
  uint64_t starts_ = 0;  // word starts of that mask not yet passed
};
