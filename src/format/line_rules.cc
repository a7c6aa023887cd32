#include "format/line_rules.h"

#include "text/chars.h"
#include "text/number_scan.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

size_t skipSpace(std::string_view text, size_t i) {
  while (i < text.size() && isSpace(text[i])) ++i;
  return i;
}

// The row or device number of "#O12", "#P3" or "#@MCADEV 5": the first byte
// taken as a digit (whatever it is: callers test it first where it matters),
// and a second digit when one follows. REQUIRES: `text` is not empty.
int oneOrTwoDigits(std::string_view text, int* length) {
  int value = static_cast<unsigned char>(text[0]) - '0';
  *length = 1;
  if (text.size() > 1 && isDigit(text[1])) {
    value = 10 * value + (text[1] - '0');
    *length = 2;
  }
  return value;
}

// Whether `word` begins with `name`, case aside (`name` in lower case).
bool startsWithFolded(std::string_view word, std::string_view name) {
  if (word.size() < name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (lowerAscii(word[i]) != name[i]) return false;
  }
  return true;
}

bool isHexDigit(char c) { return isDigit(c) || (lowerAscii(c) >= 'a' && lowerAscii(c) <= 'f'); }

// The end of the digits of `word` from `i` (decimal, or hexadecimal).
size_t digitsEnd(std::string_view word, size_t i, bool hex) {
  while (i < word.size() && (hex ? isHexDigit(word[i]) : isDigit(word[i]))) ++i;
  return i;
}

// "inf" or "infinity", case aside. REQUIRES: `rest` begins with "inf". Out
// of line, as the next one: rare words, kept off isDataLine's path.
[[gnu::noinline]] bool isInfinityWord(std::string_view rest) {
  return rest.size() == 3 || (rest.size() == 8 && startsWithFolded(rest, "infinity"));
}

// "nan" or "nan(chars)", case aside, with letters, digits and '_' between the
// parentheses. REQUIRES: `rest` begins with "nan".
[[gnu::noinline]] bool isNanWord(std::string_view rest) {
  if (rest.size() == 3) return true;
  if (rest[3] != '(' || rest.back() != ')') return false;
  for (char c : rest.substr(4, rest.size() - 5)) {
    if (!isDigit(c) && !(lowerAscii(c) >= 'a' && lowerAscii(c) <= 'z') && c != '_') return false;
  }
  return true;
}

// The rest of `word` from `end` is an exponent: 'e' (decimal) or 'p'
// (hexadecimal), a sign, digits. REQUIRES: end < word.size().
bool isExponentToEnd(std::string_view word, size_t end, bool hex) {
  if (lowerAscii(word[end]) != (hex ? 'p' : 'e')) return false;
  size_t e = end + 1;
  if (e < word.size() && (word[e] == '+' || word[e] == '-')) ++e;
  const size_t exponentEnd = digitsEnd(word, e, /*hex=*/false);
  return exponentEnd > e && exponentEnd == word.size();
}

// The number strtod reads from the start of `word` (a word: no whitespace in
// it) is the whole word.
bool isNumberWord(std::string_view word) {
  size_t i = 0;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
  std::string_view rest = word.substr(i);
  if (startsWithFolded(rest, "inf")) return isInfinityWord(rest);
  if (startsWithFolded(rest, "nan")) return isNanWord(rest);
  const bool hex =
      rest.size() > 2 && rest[0] == '0' && lowerAscii(rest[1]) == 'x' &&
      (isHexDigit(rest[2]) || (rest[2] == '.' && rest.size() > 3 && isHexDigit(rest[3])));
  if (hex) i += 2;
  const size_t intEnd = digitsEnd(word, i, hex);
  size_t end = intEnd;
  size_t fractionDigits = 0;
  if (end < word.size() && word[end] == '.') {
    const size_t fractionEnd = digitsEnd(word, end + 1, hex);
    fractionDigits = fractionEnd - (end + 1);
    end = fractionEnd;
  }
  if (intEnd == i && fractionDigits == 0) return false;
  return end == word.size() || isExponentToEnd(word, end, hex);
}

// Whether the word at text[i] is a plain decimal number, [+-]digits[.digits]
// [e[+-]digits] with a digit before or after the point, ending at
// whitespace or the text's end: the usual first word of a data line, read
// without the general rules (isNumberWord() says yes to every such word).
// False says nothing: the word may still be a number of another form.
bool isDecimalWordAt(std::string_view text, size_t i) {
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  size_t end = digitsEnd(text, i, /*hex=*/false);
  bool digits = end != i;
  if (end < text.size() && text[end] == '.') {
    const size_t fractionEnd = digitsEnd(text, end + 1, /*hex=*/false);
    digits = digits || fractionEnd != end + 1;
    end = fractionEnd;
  }
  if (!digits) return false;
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    size_t e = end + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    end = digitsEnd(text, e, /*hex=*/false);
    if (end == e) return false;
  }
  return end == text.size() || isSpace(text[end]);
}

}  // namespace

bool scanNumberFollows(std::string_view rest) {
  return skipSpace(rest, 0) > 0 && beginsWithScanNumber(rest);
}

bool mayStartScan(std::string_view line) {
  const size_t i = skipSpace(line, 0);
  return line.substr(i, 2) == "#S";
}

bool searchStartsScanOn(std::string_view line) {
  size_t i = skipSpace(line, 0);
  for (;;) {
    size_t end = i;
    while (end < line.size() && !isSpace(line[end])) ++end;
    const std::string_view word = line.substr(i, end - i);
    if (!word.starts_with("#S")) return false;
    if (word.size() == 2 && scanNumberFollows(line.substr(end))) return true;
    i = skipSpace(line, end);
    if (i == line.size()) return false;
  }
}

bool startsScan(std::string_view line) {
  const size_t i = skipSpace(line, 0);
  return line.substr(i, 2) == "#S" && scanNumberFollows(line.substr(i + 2));
}

bool startsFileHeader(std::string_view line) {
  return line.size() >= 2 && line[0] == '#' && (line[1] == 'F' || line[1] == 'E');
}

bool endsScanBody(std::string_view line) {
  if (line.empty() || (line[0] != '#' && !isSpace(line[0]))) return false;
  return startsFileHeader(line) || startsScan(line);
}

bool readMotorRow(std::string_view afterLetter, int* row, int* digits) {
  if (afterLetter.empty() || !isDigit(afterLetter[0])) return false;
  *row = oneOrTwoDigits(afterLetter, digits);
  return true;
}

bool motorRow(std::string_view line, char letter, int* row, int* digits) {
  return line.size() > 2 && line[0] == '#' && line[1] == letter &&
         readMotorRow(line.substr(2), row, digits);
}

bool startsMotorNameRow(std::string_view line) {
  return line.size() > 2 && line[0] == '#' && line[1] == 'O' && isDigit(line[2]);
}

bool deviceAnnouncement(std::string_view line, int* device) {
  int digits;
  if (line.size() >= 10 && line.substr(0, 9) == "#@MCADEV ") {
    *device = oneOrTwoDigits(line.substr(9), &digits);
    return true;
  }
  if (line.size() < 7 || line.substr(0, 6) != "#@DET_" || !isDigit(line[6])) return false;
  size_t end = 6;
  int value = 0;
  while (end < line.size() && isDigit(line[end])) {
    if (value < 100000000) value = 10 * value + (line[end] - '0');
    ++end;
  }
  if (end < line.size() && !isSpace(line[end])) return false;
  *device = value;
  return true;
}

bool isChannelFormat(std::string_view word) {
  size_t i = !word.empty() && word[0] == '%' ? 1 : 0;
  size_t digits = i;
  while (i < word.size() && isDigit(word[i])) ++i;
  return i > digits && i + 1 == word.size() && word[i] == 'C';
}

bool spectrumNameAnnouncement(std::string_view line, std::string_view* name) {
  if (line.size() < 3 || line[0] != '#' || line[1] != '@') return false;
  size_t nameEnd = 2;
  while (nameEnd < line.size() && !isSpace(line[nameEnd])) ++nameEnd;
  size_t formatStart = nameEnd;
  while (formatStart < line.size() && isBlank(line[formatStart])) ++formatStart;
  if (nameEnd == 2 || formatStart == nameEnd) return false;
  size_t formatEnd = formatStart;
  while (formatEnd < line.size() && !isSpace(line[formatEnd])) ++formatEnd;
  if (!isChannelFormat(line.substr(formatStart, formatEnd - formatStart))) return false;
  *name = line.substr(2, nameEnd - 2);
  return true;
}

bool isLabelLine(std::string_view line) {
  return line.size() >= 2 && line[0] == '#' && line[1] == 'L';
}

bool isDataLine(std::string_view line) {
  const size_t start = skipSpace(line, 0);
  if (isDecimalWordAt(line, start)) return true;
  size_t end = start;
  while (end < line.size() && !isSpace(line[end])) ++end;
  const std::string_view word = line.substr(start, end - start);
  if (word.empty()) return false;
  return word == "None" || isNumberWord(word);
}
