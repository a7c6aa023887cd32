#pragma once

// Integers as text, for names and output lines.

#include <string>

// Appends `value` in decimal as printf's "%0*lld" writes it with `width`:
// zeros on the left up to `width` bytes, the minus sign counting in the
// width; a wider number is written in full.
void appendDecimal(std::string* out, long long value, int width = 1);
