#pragma once

// Byte classes of the text formats scansift reads, the one home of these
// tests. Whitespace is blank, tab, line feed, vertical tab, form feed and
// carriage return; every other byte (NUL and bytes of 128 and above
// included) is a word byte. Only A..Z and a..z have a case.

constexpr bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

inline char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline char upperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
