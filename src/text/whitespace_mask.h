#pragma once

// Bit masks of whitespace over 64-byte blocks of text: the way the hot paths
// find words without looking at every byte in a loop of their own. Bit k of
// a mask stands for byte k of the block (in memory order).

#include <cstddef>
#include <cstdint>

// Whitespace mask of the bytes s[0..n) (n <= 64); bit positions from n on are
// set, as if the text went on with whitespace. Only s[0..n) is read.
uint64_t whitespaceBits64(const char* s, size_t n);

// Number of set bits (std::popcount is a library call on baseline x86-64).
inline int bitCount(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555u);
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

// Number of bytes equal to `c` in s[0..n) (line feeds, for line numbers).
// countByteScalar is the plain loop that the fast version is tested against.
size_t countByte(const char* s, size_t n, char c);
size_t countByteScalar(const char* s, size_t n, char c);
