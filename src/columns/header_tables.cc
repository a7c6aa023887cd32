#include "columns/header_tables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "columns/column_selection.h"
#include "io/input_stream.h"

namespace {

bool spaceAt(std::string_view text, size_t i) {
  return isSpace(static_cast<unsigned char>(text[i]));
}

size_t skipSpace(std::string_view text, size_t i) {
  while (i < text.size() && spaceAt(text, i)) ++i;
  return i;
}

// End of the name or label that starts at `start`: the first place where this
// byte and the next are both whitespace, or a tab after the start (some
// writers put one tab between names, and a name never holds a tab), or the
// end of the text.
size_t stretchEnd(std::string_view text, size_t start) {
  for (size_t i = start; i < text.size(); ++i) {
    if (!spaceAt(text, i)) continue;
    if (i + 1 < text.size() && spaceAt(text, i + 1)) return i;
    if (text[i] == '\t' && i > start) return i;
  }
  return text.size();
}

// Whitespace bitmask of 8 bytes: bit k is set when byte k (in memory order)
// is whitespace. Each byte is tested on its own, without carries between
// bytes: bytes of 128 and above are never whitespace.
// Set bits of `x` (std::popcount becomes a library call on baseline x86-64).
int bitCount(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555u);
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

[[maybe_unused]] uint64_t whitespaceBits8(const char* s) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHigh = 0x8080808080808080u;
  constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fu;
  uint64_t x;
  std::memcpy(&x, s, 8);
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
  uint64_t low = x & kLow7;
  uint64_t ascii = ~x & kHigh;
  uint64_t atLeastTab = low + kOnes * (0x80 - '\t');
  uint64_t aboveReturn = low + kOnes * (0x80 - '\r' - 1);
  uint64_t blank = ~((low ^ (kOnes * ' ')) + kLow7);
  uint64_t space = ((atLeastTab & ~aboveReturn) | blank) & ascii;
  // Gather the eight high bits into one byte.
  return ((space >> 7) * 0x0102040810204080u) >> 56;
}

// Whitespace bitmask of the 64 bytes at s[0..n) (n <= 64); bytes past n count
// as whitespace.
uint64_t whitespaceBits64(const char* s, size_t n) {
  alignas(16) char padded[64];
  if (n < 64) {
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, s, n);
    s = padded;
  }
#if defined(__SSE2__)
  // Blank, or 9..13 (tab to carriage return): adding 119 moves exactly 9..13
  // to the signed bytes -128..-124.
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i shift = _mm_set1_epi8(119);
  const __m128i limit = _mm_set1_epi8(-123);
  uint64_t bits = 0;
  for (int k = 0; k < 4; ++k) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * k));
    __m128i space = _mm_or_si128(_mm_cmpeq_epi8(x, blank),
                                 _mm_cmplt_epi8(_mm_add_epi8(x, shift), limit));
    bits |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(space))) << (16 * k);
  }
  return bits;
#else
  uint64_t bits = 0;
  for (int k = 0; k < 8; ++k) bits |= whitespaceBits8(s + 8 * k) << (8 * k);
  return bits;
#endif
}

void appendWithoutSpace(std::string* out, std::string_view text) {
  size_t p = 0;
  while (p < text.size()) {
    size_t end = p;
    while (end < text.size() && !isSpace(static_cast<unsigned char>(text[end]))) ++end;
    out->append(text.substr(p, end - p));
    p = end;
    while (p < text.size() && isSpace(static_cast<unsigned char>(text[p]))) ++p;
  }
}

bool validRow(int row) { return row >= 0 && row < kMotorRowCount; }

}  // namespace

Status tooManyFieldsError() {
  return Status::error("FATAL ERROR: please recompile scansift with larger MAX_NF.\n");
}

bool readMotorRow(std::string_view afterLetter, int* row, int* digits) {
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (afterLetter.empty() || !isDigit(afterLetter[0])) return false;
  *row = afterLetter[0] - '0';
  *digits = 1;
  if (afterLetter.size() > 1 && isDigit(afterLetter[1])) {
    *row = *row * 10 + (afterLetter[1] - '0');
    *digits = 2;
  }
  return true;
}

std::string& TextSlots::add() {
  if (count_ == static_cast<int>(slots_.size())) slots_.emplace_back();
  std::string& slot = slots_[count_++];
  slot.clear();
  return slot;
}

void MotorNameTable::parse(int row, std::string_view text) {
  if (!validRow(row)) return;
  rowsUsed_ = std::max(rowsUsed_, row + 1);
  TextSlots& cells = rows_[row];
  cells.clear();
  size_t p = 0;
  while (p < text.size()) {
    p = skipSpace(text, p);
    size_t end = stretchEnd(text, p);
    appendWithoutSpace(&cells.add(), text.substr(p, end - p));
    p = skipSpace(text, end);
  }
}


void MotorPositionTable::parse(int row, std::string_view text) {
  if (!validRow(row)) return;
  TextSlots& cells = rows_[row];
  cells.clear();
  size_t p = skipSpace(text, 0);
  while (p < text.size()) {
    size_t end = p;
    while (end < text.size() && !spaceAt(text, end)) ++end;
    cells.add().assign(text.substr(p, end - p));
    p = skipSpace(text, end);
  }
}

std::string_view MotorPositionTable::position(int row, int cell) const {
  return validRow(row) ? rows_[row].at(cell) : std::string_view();
}

Status LabelList::split(std::string_view line) {
  labels_.clear();
  // Leading whitespace is kept on purpose: SPEC joins labels with two
  // blanks, so a wide gap after "#L " stands for an empty first label.
  size_t p = 3;
  while (p < line.size()) {
    if (labels_.count() == kMaxLineFields) return tooManyFieldsError();
    size_t end = stretchEnd(line, p);
    appendWithoutSpace(&labels_.add(), line.substr(p, end - p));
    p = skipSpace(line, end);
  }
  return Status::ok();
}

Status ValueList::split(std::string_view line) {
  line_ = line;
  blocks_.clear();
  count_ = 0;
  uint64_t carry = 1;  // the byte before the line counts as whitespace
  for (size_t at = 0; at < line.size(); at += 64) {
    uint64_t space = whitespaceBits64(line.data() + at, std::min<size_t>(64, line.size() - at));
    uint64_t starts = ~space & ((space << 1) | carry);
    carry = space >> 63;
    blocks_.push_back(Block{space, starts, count_});
    count_ += bitCount(starts);
  }
  if (count_ > kMaxLineFields) return tooManyFieldsError();
  return Status::ok();
}

std::string_view ValueList::value(int position) const {
  // The block holding the start of the value, then the start within it.
  size_t b = 0;
  while (b + 1 < blocks_.size() && blocks_[b + 1].before < position) ++b;
  uint64_t starts = blocks_[b].starts;
  for (int skip = position - 1 - blocks_[b].before; skip > 0; --skip) starts &= starts - 1;
  size_t start = b * 64 + static_cast<size_t>(std::countr_zero(starts));
  // The end: the next whitespace byte (bytes past the line are whitespace).
  size_t bit = start % 64;
  uint64_t after = blocks_[b].space & (~uint64_t{0} << bit);
  while (after == 0 && b + 1 < blocks_.size()) after = blocks_[++b].space;
  size_t end = after == 0 ? line_.size() : b * 64 + static_cast<size_t>(std::countr_zero(after));
  return line_.substr(start, std::min(end, line_.size()) - start);
}
