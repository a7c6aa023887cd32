/*
 * Turns text into integers and doubles without going past the end of a view. The scanf-like
 * readers share scanIntegerAs(), which works on a copy of the caller's view and advances the
 * original only on success. The atoi-like readers accept decimal digits only and saturate, while
 * the scan number check rejects a value outside the int range. The whole-argument readers first
 * settle that nothing but whitespace surrounds the number, then store the value.
 */
#include "text/number_scan.h"

#include <climits>
#include <cstdlib>

#include "text/chars.h"
#include "text/stretches.h"

namespace {

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Above any base in use, so the test `d >= base` also ends the number at a byte that is no digit
  // at all.
  return 99;
}

int64_t clampInt(int64_t v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return v;
}

// Reads the digits of `base` in `s` from `i` into *negated, the value with
// its sign changed (so that INT64_MIN is reachable), INT64_MIN when it does
// not fit; returns the end of the digits.
size_t readNegatedDigits(std::string_view s, size_t i, int base, int64_t* negated) {
  int64_t v = 0;
  bool saturated = false;
  for (; i < s.size(); ++i) {
    int d = digitValue(s[i]);
    if (d >= base) break;
    // Once saturated, the remaining digits are still consumed, so that the caller's view ends up
    // after the whole number.
    if (saturated) continue;
    // Tests before multiplying, since signed overflow is undefined. In base 10 with v =
    // -922337203685477580, the digit 8 gives that same bound and is taken, reaching INT64_MIN; the
    // digit 9 gives a bound ending in 579, so v lies below it and saturates.
    if (v < (INT64_MIN + d) / base) {
      saturated = true;
      v = INT64_MIN;
      continue;
    }
    v = v * base - d;
  }
  *negated = v;
  return i;
}

// scanInteger(), and with `octal` false the list reading of scanListInt().
bool scanIntegerAs(std::string_view* in, int64_t* value, bool octal) {
  std::string_view s = *in;
  size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  if (i == s.size() || !isDigit(s[i])) return false;
  int base = 10;
  // The 0 itself is not skipped here: it is read as the first digit, so a lone "0" succeeds, and
  // octal "09" reads 0 and leaves "9".
  if (s[i] == '0') {
    if (octal) base = 8;
    if (i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
      // As scanf reads it: the "0x" prefix is taken even when no hexadecimal
      // digit follows, and then stands for 0.
      base = 16;
      i += 2;
      if (i == s.size() || digitValue(s[i]) >= 16) {
        *value = 0;
        in->remove_prefix(i);
        return true;
      }
    }
  }
  int64_t v;
  i = readNegatedDigits(s, i, base, &v);
  // INT64_MIN has no positive counterpart, so negating it would overflow; 9223372036854775808
  // without a minus becomes INT64_MAX.
  if (!negative) v = (v == INT64_MIN) ? INT64_MAX : -v;
  *value = v;
  in->remove_prefix(i);
  return true;
}

}  // namespace

bool scanInteger(std::string_view* in, int64_t* value) {
  return scanIntegerAs(in, value, /*octal=*/true);
}

bool scanListInt(std::string_view* in, int* value) {
  int64_t v;
  if (!scanIntegerAs(in, &v, /*octal=*/false)) return false;
  *value = static_cast<int>(clampInt(v));
  return true;
}

int atoiValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int64_t v = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    v = v * 10 + (text[i] - '0');
    // Capping after each digit keeps the next multiplication within 64 bits. The cap is one past
    // INT_MAX so that a negated value can still reach INT_MIN; clampInt() brings the positive one
    // down.
    if (v > int64_t{INT_MAX} + 1) v = int64_t{INT_MAX} + 1;
  }
  return static_cast<int>(clampInt(negative ? -v : v));
}

double atofValue(const char* text) { return std::strtod(text, nullptr); }

bool wholeInt(std::string_view text, int* value) {
  size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  // Both checks come before the store, which leaves *value untouched on failure.
  if (i == digits || !trimSpace(text.substr(i)).empty()) return false;
  *value = atoiValue(text);
  return true;
}

bool wholeReal(const char* text, double* value) {
  char* end = nullptr;
  double v = std::strtod(text, &end);
  // strtod leaves `end` at `text` when it converts nothing. For "1e" it stops before the "e",
  // which then counts as trailing text.
  if (end == text || !trimSpace(end).empty()) return false;
  *value = v;
  return true;
}

bool beginsWithScanNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  // The sign is needed before the first digit because it sets the limit: 2147483648 passes only
  // after a minus.
  ScanNumberDigits digits(i < text.size() && text[i] == '-');
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == text.size() || !isDigit(text[i])) return false;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    if (!digits.add(text[i] - '0')) return false;
  }
  return true;
}
