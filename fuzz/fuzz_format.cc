// libFuzzer target: the number conversions against the C library they
// reproduce, byte for byte.
// - formatG (printf "%g") on the double made of the first 8 input bytes,
//   every bit pattern included (subnormals, infinities, NaNs);
// - scanInteger / scanListInt ("%i", saturating; the lists read a leading 0
//   as decimal) against strtoll with base 0 (base 10 for the lists),
//   and atoiValue against strtoll with base 10, both clamped alike, on the
//   input as text (up to its first NUL).
// - the number kernels of text/ on the input as text: sumPlainDecimals by
//   every kernel the CPU runs against the scalar loop, sumPlainDecimalWords
//   (separators from masks: whitespace and backslashes, over a span the
//   first bytes choose) likewise, readShortDecimals by every kernel against
//   the scalar one, and the values it stores against strtoll of the words
//   they came from;
// - the word blocks of -w data lines (whitespace_mask.h), every version this
//   CPU runs against the scalar one, and nthSetBit against its scalar twin;
// - the runs of plain lines (line_runs.h), every version against the scalar
//   one;
// - the compiled data-line plan (data_line_plan.h) against the plain walk
//   over the same columns (projection.h), items chosen by the first bytes.
// Any difference aborts with both results on stderr.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "columns/data_line_plan.h"
#include "columns/projection.h"
#include "io/format_g.h"
#include "text/chars.h"
#include "text/isa.h"
#include "text/line_runs.h"
#include "text/number_scan.h"
#include "text/plain_decimal_sum.h"
#include "text/short_decimals.h"
#include "text/text_kernels.h"
#include "text/whitespace_mask.h"

namespace {

[[noreturn]] void mismatch(const char* what, const std::string& input, const std::string& got,
                           const std::string& want) {
  std::fprintf(stderr, "%s differs on \"%s\": got \"%s\", want \"%s\"\n", what, input.c_str(),
               got.c_str(), want.c_str());
  std::abort();
}

void checkFormatG(const uint8_t* data, size_t size) {
  if (size < sizeof(double)) return;
  double value;
  std::memcpy(&value, data, sizeof value);
  char got[kFormatGCapacity];
  size_t length = formatG(value, got);
  char want[64];
  std::snprintf(want, sizeof want, "%g", value);
  if (std::string_view(got, length) != want) {
    char bits[32];
    std::snprintf(bits, sizeof bits, "%a", value);
    mismatch("formatG", bits, std::string(got, length), want);
  }
}

long long clampInt(long long v) { return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v; }

void checkIntegers(const std::string& text) {
  // scanf's "%i" reads what strtoll with base 0 reads, but for a "0x" prefix
  // without a hexadecimal digit after it: strtoll reads only the 0, scanf
  // takes the whole prefix.
  errno = 0;
  char* end = nullptr;
  long long want = std::strtoll(text.c_str(), &end, 0);
  size_t wantLength = static_cast<size_t>(end - text.c_str());
  const char* digits = text.c_str();
  while (*digits == ' ' || (*digits >= '\t' && *digits <= '\r')) ++digits;
  if (*digits == '+' || *digits == '-') ++digits;
  if (end == digits + 1 && *digits == '0' && (*end == 'x' || *end == 'X')) wantLength += 1;
  bool wantOk = wantLength > 0;

  std::string_view in = text;
  int64_t got = 0;
  bool ok = scanInteger(&in, &got);
  size_t gotLength = text.size() - in.size();
  if (ok != wantOk || (ok && (got != want || gotLength != wantLength))) {
    mismatch(
        "scanInteger", text,
        std::to_string(ok) + " " + std::to_string(got) + " " + std::to_string(gotLength),
        std::to_string(wantOk) + " " + std::to_string(want) + " " + std::to_string(wantLength));
  }
  // The lists' reader: "%i", but a leading "0" is no octal prefix.
  const bool hexPrefix = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
  const long long wantList = hexPrefix ? want : std::strtoll(text.c_str(), nullptr, 10);
  in = text;
  int gotInt = 0;
  ok = scanListInt(&in, &gotInt);
  if (ok != wantOk || (ok && gotInt != clampInt(wantList))) {
    mismatch("scanListInt", text, std::to_string(ok) + " " + std::to_string(gotInt),
             std::to_string(wantOk) + " " + std::to_string(clampInt(wantList)));
  }

  long long decimal = std::strtoll(text.c_str(), nullptr, 10);
  int atoi = atoiValue(text);
  if (atoi != clampInt(decimal)) {
    mismatch("atoiValue", text, std::to_string(atoi), std::to_string(clampInt(decimal)));
  }
}

std::string decimal(PlainDecimalTotal v) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  return digits;
}

void checkNumberKernels(std::string_view text) {
  PlainDecimalTotal want = 0;
  bool wantPlain = sumPlainDecimalsScalar(text, &want);
  for (Isa isa : availableIsas()) {
    PlainDecimalTotal got = 0;
    bool plain = textKernels(isa).sumPlainDecimals(text, &got);
    if (plain != wantPlain || (plain && got != want)) {
      mismatch("sumPlainDecimals", std::string(text), plain ? decimal(got) : "no",
               wantPlain ? decimal(want) : "no");
    }
  }
  // Backslashes separate too, in a span of the text.
  std::vector<uint64_t> masks(text.size() / 64 + 1, 0);
  for (size_t i = 0; i < 64 * masks.size(); ++i) {
    if (i >= text.size() || isSpace(text[i]) || text[i] == '\\') {
      masks[i / 64] |= uint64_t{1} << (i % 64);
    }
  }
  const size_t from = text.empty() ? 0 : static_cast<unsigned char>(text[0]) % (text.size() + 1);
  const size_t to = text.size() < 2
                        ? text.size()
                        : from + static_cast<unsigned char>(text[1]) * 7 % (text.size() - from + 1);
  // An exact copy, so that a read past the text shows under ASan.
  const std::vector<char> exact(text.begin(), text.end());
  want = 0;
  wantPlain = sumPlainDecimalWordsScalar(exact.data(), exact.size(), masks.data(), from, to, &want);
  for (Isa isa : availableIsas()) {
    PlainDecimalTotal got = 0;
    bool plain = textKernels(isa).sumPlainDecimalWords(exact.data(), exact.size(), masks.data(),
                                                       from, to, &got);
    if (plain != wantPlain || (plain && got != want)) {
      mismatch("sumPlainDecimalWords", std::string(text), plain ? decimal(got) : "no",
               wantPlain ? decimal(want) : "no");
    }
  }
  // The kernel needs a text that starts at a word or with whitespace.
  while (!text.empty() && !isSpace(text.front())) text.remove_prefix(1);
  std::vector<int64_t> values(text.size() / 2 + 1);
  ShortDecimalRun run = readShortDecimalsScalar(text, values.data(), values.size());
  for (Isa isa : availableIsas()) {
    std::vector<int64_t> other(values.size());
    ShortDecimalRun again = textKernels(isa).readShortDecimals(text, other.data(), other.size());
    if (again.bytes != run.bytes || again.words != run.words || again.largest != run.largest ||
        !std::equal(other.begin(), other.begin() + static_cast<long>(run.words), values.begin())) {
      mismatch("readShortDecimals", std::string(text), isaName(isa), "the scalar version");
    }
  }
  std::string read(text.substr(0, run.bytes));
  size_t k = 0;
  for (size_t i = 0; i < read.size();) {
    while (i < read.size() && isSpace(read[i])) ++i;
    size_t j = i;
    while (j < read.size() && !isSpace(read[j])) ++j;
    if (j == i) break;
    std::string word = read.substr(i, j - i);
    long long v = std::strtoll(word.c_str(), nullptr, 10);
    if (k >= run.words || values[k] != v || word.size() > 8 || (word[0] == '0' && j - i > 1)) {
      mismatch("readShortDecimals", read, k < run.words ? std::to_string(values[k]) : "none", word);
    }
    ++k;
    i = j;
  }
  if (k != run.words) mismatch("readShortDecimals", read, std::to_string(run.words), "fewer");
}

}  // namespace

std::string blocksText(const std::vector<WordBlock>& blocks, int count) {
  std::string text = std::to_string(count);
  for (const WordBlock& b : blocks) {
    text += " " + std::to_string(b.space) + "/" + std::to_string(b.starts) + "/" +
            std::to_string(b.before);
  }
  return text;
}

void checkWordBlocks(const uint8_t* data, size_t size) {
  // In an allocation of its own size, so that AddressSanitizer sees any
  // read past the text.
  std::unique_ptr<char[]> text(new char[size + 1]);
  std::memcpy(text.get(), data, size);
  std::vector<WordBlock> want(size / 64 + 1);
  int wantCount = wordBlocksScalar(text.get(), size, want.data());
  std::vector<std::pair<const char*, WordBlocksFunction>> versions = {{"wordBlocks", wordBlocks}};
  for (Isa isa : availableIsas()) versions.push_back({isaName(isa), textKernels(isa).wordBlocks});
  for (auto [name, function] : versions) {
    std::vector<WordBlock> got(want.size());
    int count = function(text.get(), size, got.data());
    bool same = count == wantCount;
    for (size_t b = 0; same && b < got.size(); ++b) {
      same = got[b].space == want[b].space && got[b].starts == want[b].starts &&
             got[b].before == want[b].before;
    }
    if (!same)
      mismatch(name, std::to_string(size) + " bytes", blocksText(got, count),
               blocksText(want, wantCount));
  }
  // The runs of lines of a splitter's plain data lines, the same way.
  LineRunRule rule;
  for (int c = 0; c < 256; ++c) {
    rule.opens[c] =
        !(c == '#' || c == '@' || c == '\n' || c == '\r' || isSpace(static_cast<char>(c)));
  }
  rule.refusedBefore = '@';
  size_t wantLines = 0;
  const size_t wantRun = lineRunScalar(text.get(), size, rule, &wantLines);
  for (Isa isa : availableIsas()) {
    size_t lines = 0;
    const size_t run = textKernels(isa).lineRun(text.get(), size, rule, &lines);
    if (run != wantRun || lines != wantLines) {
      mismatch("lineRun", std::to_string(size) + " bytes " + isaName(isa),
               std::to_string(run) + "/" + std::to_string(lines),
               std::to_string(wantRun) + "/" + std::to_string(wantLines));
    }
  }
  if (size >= 9) {
    uint64_t x;
    std::memcpy(&x, data, 8);
    if (x != 0) {
      int k = data[8] % bitCount(x);
      if (nthSetBit(x, k) != nthSetBitScalar(x, k)) {
        mismatch("nthSetBit", std::to_string(x) + " " + std::to_string(k),
                 std::to_string(nthSetBit(x, k)), std::to_string(nthSetBitScalar(x, k)));
      }
    }
  }
}

// The first bytes choose up to eight items (a byte each, and a second byte
// for column numbers and label positions); the rest is the data line.
void checkDataLine(const uint8_t* data, size_t size) {
  if (size < 1) return;
  size_t items = data[0] % 9;
  size_t at = 1;
  ProjectionPlan plan;
  for (size_t i = 0; i < items && at + 1 < size; ++i, at += 2) {
    int n = static_cast<int8_t>(data[at + 1]);
    switch (data[at] % 6) {
      case 0: plan.entries.push_back(ColumnRef::column(n)); break;
      case 1: plan.entries.push_back(ColumnRef::label(1 + (n & 0x3f))); break;
      case 2: plan.entries.push_back(ColumnRef::motor(n & 1, (n >> 1) & 7)); break;
      case 3: plan.entries.push_back(ColumnRef::of(ColumnRef::Kind::ScanNumber)); break;
      case 4: plan.entries.push_back(ColumnRef::of(ColumnRef::Kind::PointNumber)); break;
      default: plan.entries.push_back(ColumnRef()); break;
    }
  }
  plan.flatten();
  MotorPositionTable positions;
  positions.parse(0, " 1.5 -2 300000 4e-05");
  at = std::min(at, size);
  std::string line(reinterpret_cast<const char*>(data) + at, size - at);
  std::unique_ptr<char[]> exact(new char[line.size() + 1]);
  line.copy(exact.get(), line.size());
  ValueList values;
  if (!values.split(std::string_view(exact.get(), line.size()))) return;
  std::string want;
  std::vector<std::string_view> pieces;
  writeDataColumns(plan, values, positions, 17, 42, &pieces, &want);
  DataLinePlan compiled;
  compiled.compile(plan, positions, values.count(), 17);
  std::unique_ptr<char[]> buffer(new char[compiled.bound(line.size())]);
  std::string got(buffer.get(), compiled.write(values, 42, buffer.get()));
  if (got != want) mismatch("DataLinePlan::write", line, got, want);
  got.clear();
  compiled.append(values, 42, &got);
  if (got != want) mismatch("DataLinePlan::append", line, got, want);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkFormatG(data, size);
  checkWordBlocks(data, size);
  checkDataLine(data, size);
  const char* text = reinterpret_cast<const char*>(data);
  checkIntegers(std::string(text, strnlen(text, size)));
  checkNumberKernels(std::string_view(text, size));
  return 0;
}
