#pragma once

// The tables that column selection reads from a spec file's header lines:
// motor names ("#O" rows), motor mnemonics ("#o" rows), motor positions ("#P"
// rows), the labels of an "#L" line and the values of one data line. Names
// and labels are stored without their whitespace ("Two Theta" becomes
// "TwoTheta"), for matching, and also as written, inner blanks kept, for
// titles (displayName, displayLabel); mnemonics, positions and values are kept as
// the text written in the file. Every table reuses its storage from line to
// line; rows and cells grow as needed, so no name, position or field is ever
// cut.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "text/whitespace_mask.h"

// Motor rows are numbered by the one or two digits after "#O", "#o" or "#P".
constexpr int kMotorRowCount = 100;

// Most labels of one "#L" line, and most values of one data line.
constexpr int kMaxLineFields = 4499;

// The failure of a label or data line with more than kMaxLineFields fields.
Status tooManyFieldsError();

// A list of texts whose slots keep their capacity when the list is refilled.
class TextSlots {
 public:
  void clear() { count_ = 0; }
  // Appends an empty text and returns it for filling.
  std::string& add();
  int count() const { return count_; }
  // Text at index i (0-based); empty for an index outside the list.
  std::string_view at(int i) const {
    return i >= 0 && i < count_ ? std::string_view(slots_[i]) : std::string_view();
  }

 private:
  std::vector<std::string> slots_;
  int count_ = 0;
};

// Rows 0..99 of motor cells, as the "#O", "#o" and "#P" lines fill them:
// cell (r, c) of every table belongs to the same motor.
class MotorRows {
 public:
  // One past the highest row that a line has filled; rows from there on are
  // empty.
  int rowsUsed() const { return rowsUsed_; }
  // Cells of the row (empty texts included); 0 for rows outside 0..99.
  int cellCount(int row) const { return row >= 0 && row < kMotorRowCount ? rows_[row].count() : 0; }

 protected:
  // Text of cell (row, cell); empty when there is none.
  std::string_view text(int row, int cell) const {
    return row >= 0 && row < kMotorRowCount ? rows_[row].at(cell) : std::string_view();
  }
  // Empties row `row` for a refill and returns it; nullptr (and nothing
  // changed) for rows outside 0..99.
  TextSlots* refill(int row);

 private:
  std::array<TextSlots, kMotorRowCount> rows_;
  int rowsUsed_ = 0;  // one past the highest row ever filled
};

// Motor names of the "#O" rows. Rows that no line has named are empty.
class MotorNameTable : public MotorRows {
 public:
  // Replaces row `row` by the names of `text`: runs of text separated by two
  // or more whitespace bytes or by a tab, each stored without its whitespace
  // (a name may hold single blanks). Rows outside 0..99 are ignored.
  void parse(int row, std::string_view text);
  // Name of motor (row, cell); empty when there is none.
  std::string_view name(int row, int cell) const { return text(row, cell); }
  // The same name as written, inner blanks kept ("Two Theta"), for titles.
  std::string_view displayName(int row, int cell) const;
  // Byte c of the row: the first byte of name (row, c) in lower case, or NUL
  // for an empty cell; for finding the few names that may match a given one.
  std::string_view firstBytes(int row) const {
    return row >= 0 && row < kMotorRowCount ? std::string_view(firstBytes_[row])
                                            : std::string_view();
  }

 private:
  std::array<TextSlots, kMotorRowCount> display_;
  std::array<std::string, kMotorRowCount> firstBytes_;
};

// Motor mnemonics of the "#o" rows (SPEC's short motor names, the ones its
// scan commands use).
class MotorMnemonicTable : public MotorRows {
 public:
  // Replaces row `row` by the whitespace-separated words of `text`, kept as
  // written (mnemonics never hold blanks). Rows outside 0..99 are ignored.
  void parse(int row, std::string_view text);
  // Mnemonic of motor (row, cell); empty when there is none.
  std::string_view mnemonic(int row, int cell) const { return text(row, cell); }
};

// Motor positions of the "#P" rows, as text. A row is kept as its line
// gives it and its words are found when asked for: most runs use no
// position, and a scan's "#P" lines are read for every scan.
class MotorPositionTable {
 public:
  // Replaces row `row` by `text`, stored whole; its whitespace-separated
  // words are the positions. Rows outside 0..99 are ignored.
  void parse(int row, std::string_view text);
  // Position text of motor (row, cell): word cell + 1 of the row, found by a
  // walk over it; empty when none is known.
  std::string_view position(int row, int cell) const;

 private:
  std::array<std::string, kMotorRowCount> rows_;
};

// The labels of the last "#L" line split, numbered from 1. The line is kept
// in one text and the labels without their whitespace in another, so that a
// label line costs two copies and no text of its own per label.
class LabelList {
 public:
  // Replaces the list by the labels of `line` (a whole "#L" line): from the
  // first byte after "#L" and its separating byte that is no whitespace on,
  // stretches separated by two or more whitespace bytes or by a tab, each
  // stored without its whitespace. Fails (list unspecified) beyond
  // kMaxLineFields labels.
  Status split(std::string_view line);
  int count() const { return static_cast<int>(labels_.size()); }
  // Label at `position` (1..count); empty outside.
  std::string_view label(int position) const {
    return inList(position) ? std::string_view(bare_).substr(labels_[position - 1].bareStart,
                                                             labels_[position - 1].bareLength)
                            : std::string_view();
  }
  // The same label as written, inner blanks kept ("Two Theta"), for titles.
  std::string_view displayLabel(int position) const {
    return inList(position) ? std::string_view(line_).substr(labels_[position - 1].shownStart,
                                                             labels_[position - 1].shownLength)
                            : std::string_view();
  }
  // Byte p - 1: the first byte of label p in lower case, or NUL for an empty
  // label; for finding the few labels that may match a given name.
  std::string_view firstBytes() const { return firstBytes_; }

 private:
  struct Label {
    size_t bareStart, bareLength;    // in bare_
    size_t shownStart, shownLength;  // in line_
  };
  bool inList(int position) const { return position >= 1 && position <= count(); }

  std::string line_;  // the last line split
  std::string bare_;  // the labels without whitespace, one after another
  std::vector<Label> labels_;
  std::string firstBytes_;
};

// The values of one data line, numbered from 1. The values are views into the
// line given to split(): valid while that text is, and until the next split().
//
// split() only classifies the bytes (whitespace masks of 64-byte blocks, see
// text/whitespace_mask.h, AVX2 or SSE2) and counts the value starts of each
// block; value() then finds one value from the masks: its block by the
// counts (a binary search on long lines), its start by a bit select within
// the block, its end by the next whitespace bit. So a line costs about the
// same however many of its values are used, and a value about the same
// wherever it lies. The storage grows to the longest line seen and is then
// reused.
class ValueList {
 public:
  // Finds values of the split line. Its fields are copied out of the list,
  // so that a caller that writes bytes between two look-ups (which might, as
  // far as the compiler knows, change the list) keeps them in registers.
  // Valid until the next split().
  class Finder {
   public:
    // Value at `position` (1..count).
    std::string_view value(int position) const {
      size_t b = blockOf(position);
      const WordBlock& block = blocks_[b];
      // Most values lie a few starts into their block, where stepping is
      // cheaper than the constant-time select.
      int k = position - 1 - block.before;
      int bit = k < 8 ? nthSetBitScalar(block.starts, k) : nthSetBit(block.starts, k);
      size_t start = 64 * b + static_cast<size_t>(bit);
      // The end: the next whitespace bit; the blocks end with whitespace.
      uint64_t after = block.space & (~uint64_t{0} << bit);
      while (after == 0) after = blocks_[++b].space;
      size_t end = 64 * b + static_cast<size_t>(__builtin_ctzll(after));
      return std::string_view(line_ + start, end - start);
    }
    // One past the last byte of the line.
    const char* lineEnd() const { return line_ + lineSize_; }

   private:
    friend class ValueList;
    Finder(const char* line, size_t lineSize, const WordBlock* blocks, size_t blockCount)
        : line_(line), lineSize_(lineSize), blocks_(blocks), blockCount_(blockCount) {}
    // The block that holds the start of value `position`: the last one with
    // fewer values before it.
    size_t blockOf(int position) const {
      if (blockCount_ > 8) return blockOfLongLine(position);
      size_t b = 0;
      while (b + 1 < blockCount_ && blocks_[b + 1].before < position) ++b;
      return b;
    }
    size_t blockOfLongLine(int position) const;

    const char* line_;
    size_t lineSize_;
    const WordBlock* blocks_;
    size_t blockCount_;
  };

  // Replaces the list by the whitespace-separated values of `line`. Leading
  // whitespace is passed over, so an indented line keeps its values in their
  // label positions. False (list unspecified) beyond kMaxLineFields values:
  // the failure is tooManyFieldsError().
  bool split(std::string_view line) {
    line_ = line;
    blockCount_ = line.size() / 64 + 1;
    if (blockCapacity_ < blockCount_) grow();
    count_ = wordBlocks_(line.data(), line.size(), blocks_.data());
    return count_ <= kMaxLineFields;
  }
  int count() const { return count_; }
  Finder finder() const { return Finder(line_.data(), line_.size(), blocks_.data(), blockCount_); }
  // Value at `position` (1..count).
  std::string_view value(int position) const { return finder().value(position); }
  // The line given to split().
  std::string_view line() const { return line_; }

 private:
  // Makes room for blockCount_ blocks.
  void grow();

  const WordBlocksFunction wordBlocks_ = wordBlocksFunction();
  std::string_view line_;
  std::vector<WordBlock> blocks_;  // of the line; grows, never shrinks
  size_t blockCapacity_ = 0;       // blocks_.size()
  size_t blockCount_ = 0;          // blocks of the line
  int count_ = 0;
};
