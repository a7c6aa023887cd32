// libFuzzer target: the number conversions against the C library they
// reproduce, byte for byte.
// - formatG (printf "%g") on the double made of the first 8 input bytes,
//   every bit pattern included (subnormals, infinities, NaNs);
// - scanInteger / scanInt ("%i", saturating) against strtoll with base 0,
//   and atoiValue against strtoll with base 10, both clamped alike, on the
//   input as text (up to its first NUL).
// Any difference aborts with both results on stderr.

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "io/format_g.h"
#include "text/number_scan.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkFormatG(data, size);
  const char* text = reinterpret_cast<const char*>(data);
  checkIntegers(std::string(text, strnlen(text, size)));
  return 0;
}
