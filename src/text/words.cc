/*
 * Finds whitespace-separated words by scanning bytes from the start of the text. wordStart() does
 * the numbered search; wordAt() extends its result to a view, from which wordEnd() and copyWord()
 * take theirs.
 */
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
    // Counts a word at its first byte; inWord starts false so that a word at offset 0 counts too.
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
    // n counts down at each word start: in "10 20  30" with n = 3, the starts 0, 3 and 7 leave 2,
    // 1 and 0.
    if (--n == 0) return i;
    while (i < text.size() && !isSpace(text[i])) ++i;
  }
}

std::string_view wordAt(std::string_view text, int n) {
  const size_t start = wordStart(text, n);
  if (start == std::string_view::npos) return {};
  size_t end = start;
  while (end < text.size() && !isSpace(text[end])) ++end;
  return text.substr(start, end - start);
}

size_t wordEnd(std::string_view text, int n) {
  const std::string_view word = wordAt(text, n);
  // A found word has at least one byte, so empty means no such word.
  if (word.empty()) return std::string_view::npos;
  return static_cast<size_t>(word.data() - text.data()) + word.size();
}

void copyWord(std::string* destination, std::string_view text, int n) {
  destination->assign(wordAt(text, n));
}
