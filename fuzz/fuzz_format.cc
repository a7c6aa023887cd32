// libFuzzer target: the number conversions against the C library they
// reproduce, byte for byte.
// - formatG (printf "%g") on the double made of the first 8 input bytes,
//   every bit pattern included (subnormals, infinities, NaNs);
// - scanInteger / scanInt ("%i", saturating) against strtoll with base 0,
//   and atoiValue against strtoll with base 10, both clamped alike, on the
//   input as text (up to its first NUL).
// - the number kernels of text/ on the input as text: sumPlainDecimals by
//   every kernel the CPU runs against the portable loop, and the values
//   readShortDecimals stores against strtoll of the words they came from.
// Any difference aborts with both results on stderr.

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "io/format_g.h"
#include "text/chars.h"
#include "text/number_scan.h"
#include "text/plain_decimal_sum.h"
#include "text/short_decimals.h"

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
    mismatch("scanInteger", text,
             std::to_string(ok) + " " + std::to_string(got) + " " + std::to_string(gotLength),
             std::to_string(wantOk) + " " + std::to_string(want) + " " +
                 std::to_string(wantLength));
  }
  in = text;
  int gotInt = 0;
  ok = scanInt(&in, &gotInt);
  if (ok != wantOk || (ok && gotInt != clampInt(want))) {
    mismatch("scanInt", text, std::to_string(ok) + " " + std::to_string(gotInt),
             std::to_string(wantOk) + " " + std::to_string(clampInt(want)));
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
  bool wantPlain = sumPlainDecimalsWith(PlainDecimalKernel::Portable, text, &want);
  for (PlainDecimalKernel kernel : {PlainDecimalKernel::Sse2, PlainDecimalKernel::Avx2}) {
    if (!plainDecimalKernelAvailable(kernel)) continue;
    PlainDecimalTotal got = 0;
    bool plain = sumPlainDecimalsWith(kernel, text, &got);
    if (plain != wantPlain || (plain && got != want)) {
      mismatch("sumPlainDecimals", std::string(text), plain ? decimal(got) : "no",
               wantPlain ? decimal(want) : "no");
    }
  }
  // The kernel needs a text that starts at a word or with whitespace.
  while (!text.empty() && !isSpace(text.front())) text.remove_prefix(1);
  std::vector<int64_t> values(text.size() / 2 + 1);
  ShortDecimalRun run = readShortDecimals(text, values.data(), values.size());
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
      mismatch("readShortDecimals", read, k < run.words ? std::to_string(values[k]) : "none",
               word);
    }
    ++k;
    i = j;
  }
  if (k != run.words) mismatch("readShortDecimals", read, std::to_string(run.words), "fewer");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkFormatG(data, size);
  const char* text = reinterpret_cast<const char*>(data);
  checkIntegers(std::string(text, strnlen(text, size)));
  checkNumberKernels(std::string_view(text, size));
  return 0;
}
