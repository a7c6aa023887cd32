#include "text/words.h"

#include "text/chars.h"

std::string_view dropFirstWord(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && !isSpace(text[i])) ++i;
  while (i < text.size() && isSpace(text[i])) ++i;
  return text.substr(i);
}

int countWords(std::string_view text) {
  int count = 0;
  bool inWord = false;
  for (size_t i = 0; i < text.size(); ++i) {
    bool space = isSpace(text[i]);
    if (!space && !inWord) ++count;
    inWord = !space;
  }
  return count;
}

size_t wordStart(std::string_view text, int n) {
  if (n < 1) return std::string_view::npos;
  size_t i = 0;
  for (;;) {
    while (i < text.size() && isSpace(text[i])) ++i;
    if (i == text.size()) return std::string_view::npos;
    if (--n == 0) return i;
    while (i < text.size() && !isSpace(text[i])) ++i;
  }
}

size_t wordEnd(std::string_view text, int n) {
  size_t i = wordStart(text, n);
  if (i == std::string_view::npos) return i;
  while (i < text.size() && !isSpace(text[i])) ++i;
  return i;
}

void copyWord(std::string* destination, std::string_view text, int n) {
  destination->clear();
  size_t start = wordStart(text, n);
  if (start == std::string_view::npos) return;
  destination->assign(text.substr(start, wordEnd(text, n) - start));
}
