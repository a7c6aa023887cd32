#pragma once

// formatG: a number as printf's "%g" writes it (six significant digits, no
// trailing zeros, exponent form below 1e-4 and from 1e6 on), byte for byte.
// Values from 1e-4 to below 1e6 (the common case: smoothed values and
// angles of spectra) take an exact integer path, and those of them with at
// most three decimals and six significant digits (averages over 1, 2, 4, 5
// or 8 whole channels) a shorter one still; everything else goes through
// std::to_chars with precision 6. Nothing is allocated.

#include <cstddef>

constexpr size_t kFormatGCapacity = 64;

// Writes the text into `buffer` (kFormatGCapacity bytes) and returns its length.
size_t formatG(double value, char* buffer);
