#pragma once

// formatG: a number as printf's "%g" writes it (six significant digits, no
// trailing zeros, exponent form below 1e-4 and from 1e6 on), byte for byte.
// Values from 1e-4 to below 1e6 (the common case: smoothed values and
// angles of spectra) take an exact integer path, and those of them with at
// most three decimals and six significant digits (averages over 1, 2, 4, 5
// or 8 whole channels) a shorter one still; everything else goes through
// std::to_chars with precision 6. Nothing is allocated.

#include <cstddef>
#include <cstdint>

constexpr size_t kFormatGCapacity = 64;

// Writes the text into `buffer` (kFormatGCapacity bytes) and returns its length.
size_t formatG(double value, char* buffer);

// formatG(static_cast<double>(sum) / static_cast<double>(count)), byte for
// byte, without the division where the ratio has at most three decimals
// and six significant digits (count 1, 2, 4, 5, 8, ... dividing 1000): then
// the text comes from the integers alone. REQUIRES: count >= 1.
size_t formatRatioG(int64_t sum, int64_t count, char* buffer);
