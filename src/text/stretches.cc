/*
 * Finds where a field ends and strips the whitespace around one, by plain byte loops.
 */
#include "text/stretches.h"

#include "text/chars.h"

size_t stretchEnd(std::string_view text, size_t start) {
  for (size_t i = start; i < text.size(); ++i) {
    if (!isSpace(text[i])) continue;
    // In "Two Theta  Chi" the blank at 3 is passed and the pair at 9 ends the stretch.
    if (i + 1 < text.size() && isSpace(text[i + 1])) return i;
    if (text[i] == '\t' && i > start) return i;
  }
  return text.size();
}

std::string_view trimSpace(std::string_view text) {
  size_t first = 0;
  while (first < text.size() && isSpace(text[first])) ++first;
  size_t last = text.size();
  while (last > first && isSpace(text[last - 1])) --last;
  return text.substr(first, last - first);
}
