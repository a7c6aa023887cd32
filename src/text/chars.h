#pragma once

// Byte classes of the text formats scansift reads, the one home of these
// tests. Whitespace is blank, tab, line feed, vertical tab, form feed and
// carriage return; every other byte (NUL and bytes of 128 and above
// included) is a word byte. Only A..Z and a..z have a case.

#include <string_view>

inline bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

inline char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline char upperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The row or device number that follows a letter in "#O12", "#P3" or
// "#@MCADEV 5": the first byte taken as a digit (whatever it is: callers that
// need a digit test it first), and a second digit when one follows. *length
// receives 1 or 2. REQUIRES: `text` is not empty.
inline int oneOrTwoDigits(std::string_view text, int* length) {
  int value = static_cast<unsigned char>(text[0]) - '0';
  *length = 1;
  if (text.size() > 1 && isDigit(text[1])) {
    value = 10 * value + (text[1] - '0');
    *length = 2;
  }
  return value;
}
