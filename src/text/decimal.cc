/*
 * Puts the digits of the value's magnitude in a stack buffer, then appends sign, zeros and digits
 * in that order.
 */
#include "text/decimal.h"

#include <charconv>

void appendDecimal(std::string* out, long long value, int width) {
  // Negating as unsigned keeps LLONG_MIN free of overflow: it gives 9223372036854775808.
  unsigned long long magnitude = value < 0 ? 0 - static_cast<unsigned long long>(value)
                                           : static_cast<unsigned long long>(value);
  char digits[24];
  size_t length =
      static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
  size_t digitsWidth = width > 0 ? static_cast<size_t>(width) : 0;
  if (value < 0) {
    out->push_back('-');
    if (digitsWidth > 0) --digitsWidth;
  }
  if (length < digitsWidth) out->append(digitsWidth - length, '0');
  out->append(digits, length);
}
