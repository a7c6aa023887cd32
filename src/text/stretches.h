#pragma once

// Stretches: the fields of SPEC's name lines ("#O" motor names, "#L"
// labels), which may hold single blanks ("Two Theta") and are separated by
// two or more whitespace bytes, or by a tab (some writers put one tab
// between names; a name never holds one).

#include <cstddef>
#include <string_view>

// End of the stretch that starts at `start` (a non-whitespace byte, or the
// end): the first place where this byte and the next are both whitespace, or
// a tab after the start, or the end of the text.
size_t stretchEnd(std::string_view text, size_t start);

// `text` without its leading and trailing whitespace.
std::string_view trimSpace(std::string_view text);
