// columns_floor: the floor of column selection, `scansift FILE - -w LIST -v`
// for a LIST of column numbers (1, 3, -1: from the first or the last), names
// (labels of "#L" or motors of "#O"), "#" (scan number), "@" (point number)
// and "=" (the motors the scan command moved).
//
//   columns_floor FILE LIST > OUT
//
// Per scan the entries are resolved once, at the "#L" line, with scansift's
// rules: an equal label, an equal motor name, a label that begins with the
// name, a motor name that begins with it (case of A..Z ignored, whitespace
// dropped); "=" takes its motors from the word count of the command and
// matches each by its beginning. The "#L" line becomes the titles two blanks
// apart; a data line becomes the chosen values one TAB apart (a motor not in
// "#L" gives its "#P" position). Per data line only the 64-byte separator
// masks are made (AVX2 or SSE2) and only the wanted words are located from
// them; the line is then written once into the output buffer. Column ranges
// (A:B) are not supported. Assumes the shape of make_input files
// (floor_common.h).

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "floor_common.h"
#include "floor_kernels.h"

namespace {

using namespace floors;

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Texts separated by two or more blanks or by a tab, each as written (inner
// single blanks kept, outer ones dropped).
std::vector<std::string> splitNames(std::string_view text) {
  std::vector<std::string> names;
  std::string cur;
  bool open = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool wide = c == '\t' || (isBlank(c) && i + 1 < text.size() && isBlank(text[i + 1]));
    if (wide) {
      while (!cur.empty() && isBlank(cur.back())) cur.pop_back();
      if (open) names.push_back(cur);
      cur.clear();
      open = false;
      while (i + 1 < text.size() && isBlank(text[i + 1])) ++i;
    } else if (!isBlank(c) || open) {
      cur.push_back(c);
      open = true;
    }
  }
  while (!cur.empty() && isBlank(cur.back())) cur.pop_back();
  if (open) names.push_back(cur);
  return names;
}

std::vector<std::string> splitWords(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isBlank(text[i])) ++i;
    size_t w = i;
    while (i < text.size() && !isBlank(text[i])) ++i;
    if (i > w) words.emplace_back(text.substr(w, i - w));
  }
  return words;
}

// `text` (a label or motor name as written) against `name` (lower case,
// without blanks): blanks of the text do not count.
bool matches(std::string_view text, std::string_view name, bool whole) {
  std::string bare;
  for (char c : text) {
    if (!isBlank(c)) bare.push_back(lower(c));
  }
  return whole ? bare == name : std::string_view(bare).starts_with(name);
}

// The position (1-based) of column `a` among `count`, counted from the last
// when negative; -1 when there is no such column.
long columnPosition(int a, long count) {
  if (a > count || -static_cast<long>(a) > count) return -1;
  return a > 0 ? a : count + a + 1;
}

struct Item {
  enum Kind { Nothing, Column, Label, Motor, Scan, Point } kind = Nothing;
  int a = 0;  // column number, label position (1-based) or motor row
  int b = 0;  // motor cell
};

struct Entry {
  int number = 0;    // a column number, or 0 for a name
  std::string name;  // lower case, without blanks
};

struct ColumnsJob {
  Input* in = nullptr;
  Kernels k = kernels();
  std::vector<Entry> entries;
  std::vector<std::string> motors[100];
  int motorRows = 0;
  std::vector<std::string> positions[100];
  std::vector<std::string> labels;
  std::vector<std::string> guessed;
  std::vector<Item> items;
  std::string scanNumber;
  DecimalCounter pointNumber;
  std::vector<uint64_t> masks = std::vector<uint64_t>(Input::kUnit / 64 + 1);

  // "#O" and "#P" lines: the row number of one or two digits.
  static int rowOf(const char* b, const char* e, int* digits) {
    if (e - b < 3 || b[2] < '0' || b[2] > '9') return -1;
    int row = b[2] - '0';
    *digits = 1;
    if (e - b > 3 && b[3] >= '0' && b[3] <= '9') row = 10 * row + (b[3] - '0'), *digits = 2;
    return row;
  }

  void noteMotorNames(const char* b, const char* e) {
    int digits;
    int row = e - b > 1 && b[1] == 'O' ? rowOf(b, e, &digits) : -1;
    if (row < 0) return;
    motors[row] =
        splitNames(std::string_view(b + 2 + digits, static_cast<size_t>(e - b - 2 - digits)));
    motorRows = std::max(motorRows, row + 1);
  }

  void outside(const char* b, const char* e) {
    if (*b == '#') noteMotorNames(b, e);
  }

  void scanLine(const char* b, const char* e, Output* out) {
    writeScanLine(b, e, out);
    const char* p = scanNumberEnd(b, e);
    scanNumber.assign(b + 3, p);
    guessMotors(std::string_view(p, static_cast<size_t>(e - p)));
    pointNumber.set(0);
  }

  // The motors a scan command moved, from its word count.
  void guessMotors(std::string_view command) {
    std::vector<std::string> w = splitWords(command);
    guessed.clear();
    switch (w.size()) {
      case 5: guessed = {std::string(1, w[0][0])}; break;
      case 6: guessed = {w[1]}; break;
      case 9:
        guessed = w[0].starts_with("hklscan") ? std::vector<std::string>{"h", "k", "l"}
                                              : std::vector<std::string>{w[1], w[4]};
        break;
      case 10: guessed = {w[1], w[5]}; break;
      case 12: guessed = {w[1], w[4], w[7]}; break;
      default: break;
    }
    for (std::string& g : guessed) {
      std::string lowered;
      for (char c : g) lowered.push_back(lower(c));
      g = lowered;
    }
  }

  bool findLabel(std::string_view name, bool whole, Item* item) const {
    for (size_t p = 0; p < labels.size(); ++p) {
      if (matches(labels[p], name, whole))
        return *item = {Item::Label, static_cast<int>(p) + 1, 0}, true;
    }
    return false;
  }
  bool findMotor(std::string_view name, bool whole, Item* item) const {
    for (int row = 0; row < motorRows; ++row) {
      for (size_t cell = 0; cell < motors[row].size(); ++cell) {
        if (!motors[row][cell].empty() && matches(motors[row][cell], name, whole)) {
          return *item = {Item::Motor, row, static_cast<int>(cell)}, true;
        }
      }
    }
    return false;
  }

  void resolve() {
    items.clear();
    for (const Entry& entry : entries) {
      if (entry.number != 0) {
        items.push_back({Item::Column, entry.number, 0});
        continue;
      }
      Item item;
      if (!findLabel(entry.name, true, &item) && !findMotor(entry.name, true, &item) &&
          !findLabel(entry.name, false, &item)) {
        findMotor(entry.name, false, &item);
      }
      if (item.kind == Item::Nothing && entry.name == "=") {
        for (const std::string& g : guessed) {
          Item m;
          if (!findLabel(g, false, &m)) findMotor(g, false, &m);
          items.push_back(m);
        }
        continue;
      }
      if (item.kind == Item::Nothing && entry.name == "#") item.kind = Item::Scan;
      if (item.kind == Item::Nothing && entry.name == "@") item.kind = Item::Point;
      items.push_back(item);
    }
  }

  void comment(const char* b, const char* e, Output* out) {
    noteMotorNames(b, e);
    int digits;
    int row = e - b > 1 && b[1] == 'P' ? rowOf(b, e, &digits) : -1;
    if (row >= 0)
      positions[row] =
          splitWords(std::string_view(b + 2 + digits, static_cast<size_t>(e - b - 2 - digits)));
    if (e - b > 1 && b[1] == 'L') {
      labels = e - b > 3 ? splitNames(std::string_view(b + 3, static_cast<size_t>(e - b - 3)))
                         : std::vector<std::string>{};
      resolve();
      if (items.size() > kMaxItems) unhandled("too many -w entries");
      planPositions();
      writeLabelLine(out);
      return;
    }
    if (keptComment(b, e)) writeLine(b, static_cast<size_t>(e - b), out);
  }

  void writeLabelLine(Output* out) {
    std::string line = "#L ";
    bool owed = false;
    for (const Item& item : items) {
      std::string_view text;
      bool nothing = false;
      switch (item.kind) {
        case Item::Column: {
          long p = columnPosition(item.a, static_cast<long>(labels.size()));
          if (p < 0) continue;
          text = labels[static_cast<size_t>(p - 1)];
          break;
        }
        case Item::Label: text = labels[static_cast<size_t>(item.a - 1)]; break;
        case Item::Motor: text = motors[item.a][static_cast<size_t>(item.b)]; break;
        case Item::Scan: text = "ScanNb"; break;
        case Item::Point: text = "PointNb"; break;
        case Item::Nothing: nothing = true; break;
      }
      if (nothing) continue;  // no trace, and no separator
      if (owed) line += "  ";
      owed = true;
      line += text;
    }
    line += '\n';
    out->append(line.data(), line.size());
  }

  // At the "#L" line: the value position of every item, from the label
  // count (make_input data lines have as many values as labels), and the
  // distinct positions in ascending order for the walk over a data line.
  void planPositions() {
    const long count = static_cast<long>(labels.size());
    positionCount = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      const Item& item = items[i];
      long p = 0;  // no value of the line
      if (item.kind == Item::Label) p = item.a <= count ? item.a : -1;
      if (item.kind == Item::Column) p = columnPosition(item.a, count);  // -1 leaves no trace
      want[i] = p;
      if (p > 0) positions_[positionCount++] = p;
    }
    std::sort(positions_, positions_ + positionCount);
    positionCount = std::unique(positions_, positions_ + positionCount) - positions_;
    for (size_t i = 0; i < items.size(); ++i) {
      slot[i] = want[i] > 0
                    ? std::lower_bound(positions_, positions_ + positionCount, want[i]) - positions_
                    : 0;
    }
  }

  void point(const char* b, const char* e, Output* out) {
    pointNumber.step();
    const size_t n = static_cast<size_t>(e - b);
    const size_t chunks = n / 64 + 1;
    uint64_t* sep = masks.data();
    k.separators(b, n, sep);
    // The wanted words, left to right.
    size_t start[kMaxItems], end[kMaxItems];
    WordCursor words(sep, chunks);
    long at = 0;
    long found = positionCount;
    for (long w = 0; w < positionCount; ++w) {
      size_t s = words.advance(positions_[w] - at);
      if (s == WordCursor::npos) {
        found = w;
        break;
      }
      at = positions_[w];
      start[w] = s;
      end[w] = wordEnd(sep, s);
    }
    char* o = out->room(n + 64 * items.size() + 2);
    bool owed = false;
    const size_t itemCount = items.size();
    for (size_t i = 0; i < itemCount; ++i) {
      const Item& item = items[i];
      const char* text = nullptr;
      size_t len = 0;
      switch (item.kind) {
        case Item::Label:
        case Item::Column:
          if (want[i] < 0 || slot[i] >= found) continue;
          text = b + start[slot[i]], len = end[slot[i]] - start[slot[i]];
          break;
        case Item::Motor: {
          const std::vector<std::string>& row = positions[item.a];
          bool known = static_cast<size_t>(item.b) < row.size();
          text = known ? row[static_cast<size_t>(item.b)].data() : "-1e38";
          len = known ? row[static_cast<size_t>(item.b)].size() : 5;
          break;
        }
        case Item::Scan: text = scanNumber.data(), len = scanNumber.size(); break;
        case Item::Point: text = pointNumber.text(), len = pointNumber.length(); break;
        case Item::Nothing: continue;  // no trace, and no separator
      }
      if (owed) *o++ = '\t';
      owed = true;
      if (len <= 32) {
        copyShort(o, text, len);
      } else {
        std::memcpy(o, text, len);
      }
      o += len;
    }
    *o++ = '\n';
    out->commit(o);
  }

  static constexpr size_t kMaxItems = 256;
  long want[kMaxItems];        // value position of item i; 0: none, -1: past the line
  long slot[kMaxItems];        // its index in positions_
  long positions_[kMaxItems];  // distinct wanted positions, ascending
  long positionCount = 0;
};

bool parseList(const char* list, std::vector<Entry>* entries) {
  std::string_view rest(list);
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string_view text = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    Entry entry;
    char* end;
    std::string copy(text);
    long v = std::strtol(copy.c_str(), &end, 10);
    if (!copy.empty() && *end == '\0' && v != 0) {
      entry.number = static_cast<int>(v);
    } else if (copy.find(':') != std::string::npos) {
      return false;
    } else {
      for (char c : text) {
        if (!isBlank(c)) entry.name.push_back(lower(c));
      }
    }
    entries->push_back(entry);
  }
  return !entries->empty();
}

}  // namespace

int main(int argc, char** argv) {
  ColumnsJob job;
  if (argc != 3 || !parseList(argv[2], &job.entries)) {
    std::fprintf(stderr, "usage: columns_floor FILE LIST (numbers and names, comma-separated)\n");
    return 2;
  }
  return runToStandardOutput(argv[1], &job);
}
