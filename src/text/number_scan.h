#pragma once

// Number conversions with the exact rules of the C library conversions that
// the command line and the file formats were defined with, working on views
// and never allocating.

#include <climits>
#include <cstdint>
#include <string_view>

// Reads an integer as scanf's "%i" does: leading whitespace, an optional
// sign, then hexadecimal digits after "0x"/"0X", octal digits after a leading
// "0", decimal digits otherwise; reading stops at the first byte that cannot
// continue the number ("0x" with no hex digit after it is taken whole and
// reads as 0, as scanf takes it). On success *in is advanced past the number and *value holds it,
// saturated at the 64-bit range. On failure (no digit) *in is unchanged.
bool scanInteger(std::string_view* in, int64_t* value);

// A number of a list that a user types (-R, -PI, -w): as scanInteger(),
// except that a leading "0" is no octal prefix ("010" is 10, as users copy
// zero-padded numbers from the names of per-scan files; "0x" stays the hex
// prefix), saturated at the int range.
bool scanListInt(std::string_view* in, int* value);

// atoi: leading whitespace, sign, decimal digits; 0 when there is no number.
// Saturates at the int range.
int atoiValue(std::string_view text);

// atof: strtod's reading of the text; 0 when there is no number.
double atofValue(const char* text);

// The same readings for option arguments that must be numbers in whole:
// optional whitespace, the number, optional whitespace, nothing else. False,
// with *value untouched, for any other text ("abc", "94x", "", "1e").
// wholeInt reads as atoiValue (decimal, saturating at the int range);
// wholeReal as atofValue.
bool wholeInt(std::string_view text, int* value);
bool wholeReal(const char* text, double* value);

// The scan number of an "#S" line, read digit by digit (the input stream
// reads it across buffer refills, the body reader from a line): after an
// optional sign, decimal digits whose value fits an int. Unlike the option
// readers above, which saturate as atoi does, a longer number fails: it is no
// scan number at all, and the search goes on with the next word.
//
// The other integer readers keep rules of their own: the option readers
// (atoiValue, wholeInt) saturate; the lists (scanListInt) and spectrum
// channel words (scanInteger) take "0x" prefixes, and channel words octal
// ones; motor rows (format/line_rules.h) stop after two digits, so
// that "#O123" is row 12.
class ScanNumberDigits {
 public:
  explicit ScanNumberDigits(bool negative)
      : negative_(negative), limit_(negative ? -static_cast<long long>(INT_MIN) : INT_MAX) {}
  // Takes one more digit (0..9); false when the value has left the int range.
  bool add(int digit) {
    value_ = value_ * 10 + digit;
    return value_ <= limit_;
  }
  int value() const { return static_cast<int>(negative_ ? -value_ : value_); }

 private:
  bool negative_;
  long long limit_;
  long long value_ = 0;
};

// True when `text` begins with a scan number as ScanNumberDigits reads it,
// after optional whitespace, within `text`.
bool beginsWithScanNumber(std::string_view text);
