#include "columns/data_line_plan.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// Copies n bytes in one or two 16-byte moves (most values are a few bytes
// long, where a call of memcpy costs more than the copy). REQUIRES:
// max(n, 16) bytes readable at `from` and writable at `to`.
inline void copyPadded(char* to, const char* from, size_t n) {
  std::memcpy(to, from, 16);
  if (n > 16) std::memcpy(to + 16, from + 16, n - 16);
}

// Copies n bytes (n >= 1), reading only those.
inline void copyExact(char* to, const char* from, size_t n) {
  if (n >= 8) {
    std::memcpy(to, from, n);
    return;
  }
  if (n >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
    return;
  }
  // 1 to 3 bytes: the first, the middle and the last, which may coincide.
  const char first = from[0], middle = from[n / 2], last = from[n - 1];
  to[0] = first;
  to[n / 2] = middle;
  to[n - 1] = last;
}

// Writes a step's chunk of `length` bytes: its first 8 bytes kept in the
// step (`inlineChunk`) when it is no longer, else `chunk` in fixedText_.
// Returns the end of the chunk.
inline char* writeChunk(const char* chunk, const char* inlineChunk, size_t length, char* to) {
  if (length <= 8) {
    std::memcpy(to, inlineChunk, 8);
  } else {
    copyPadded(to, chunk, length);
  }
  return to + length;
}

}  // namespace

DataLinePlan::Step DataLinePlan::chunkStep(size_t chunkStart, int position) const {
  Step step{{}, chunkStart, fixedText_.size() - chunkStart, position};
  if (step.chunkLength <= sizeof step.inlineChunk) {
    fixedText_.copy(step.inlineChunk, step.chunkLength, chunkStart);
  }
  return step;
}

void DataLinePlan::compile(const ProjectionPlan& plan, const MotorPositionTable& positions,
                           int count, int scanNumber) {
  steps_.clear();
  fixedText_.clear();
  fixedBytes_ = 0;
  repeats_.assign(static_cast<size_t>(count) + 1, 0);
  maxRepeat_ = 0;
  hasPointNumber_ = false;
  char scanDigits[kMaxNumberDigits + 1];
  const char* scanEnd = std::to_chars(scanDigits, scanDigits + sizeof scanDigits, scanNumber).ptr;
  const std::string_view scanText(scanDigits, static_cast<size_t>(scanEnd - scanDigits));
  // The separator rule of projection.h: an item past the line and an item
  // that writes nothing leave no trace; a separator stands only between two
  // written items. Separators and fixed texts go into
  // the chunk before the next value or point number.
  bool owed = false;
  size_t chunkStart = 0;
  for (const ColumnRef& ref : plan.items) {
    int position = -1;  // a value position, 0 for the point number; -1: fixed
    std::string_view fixed;
    switch (ref.kind) {
      case ColumnRef::Kind::Column:
      case ColumnRef::Kind::Label:
        position = fieldPosition(ref, count);
        if (position == 0) continue;
        maxRepeat_ = std::max<size_t>(maxRepeat_, ++repeats_[static_cast<size_t>(position)]);
        break;
      case ColumnRef::Kind::Motor:
        fixed = positions.position(ref.index, ref.cell);
        if (fixed.empty()) fixed = kUnknownPosition;
        break;
      case ColumnRef::Kind::ScanNumber: fixed = scanText; break;
      case ColumnRef::Kind::PointNumber:
        position = 0;
        fixedBytes_ += kMaxNumberDigits;
        hasPointNumber_ = true;
        break;
      default: continue;  // a name that matched nothing
    }
    if (owed) fixedText_.push_back('\t');
    owed = true;
    fixedText_.append(fixed);
    if (position >= 0) {
      steps_.push_back(chunkStep(chunkStart, position));
      chunkStart = fixedText_.size();
    }
  }
  lastChunk_ = chunkStep(chunkStart, -1);
  fixedBytes_ += fixedText_.size();
  fixedText_.append(kCopySlack, '\0');
  count_ = count;
  scanNumber_ = scanNumber;
  compiled_ = true;
}

void DataLinePlan::setPointNumber(int pointNumber) {
  if (pointLength_ > 0 && pointNumber_ >= 0 && int64_t{pointNumber} == int64_t{pointNumber_} + 1) {
    // One more: step the digits from the last, carrying over the nines.
    int i = static_cast<int>(pointLength_) - 1;
    while (i >= 0 && pointDigits_[i] == '9') pointDigits_[i--] = '0';
    if (i >= 0) {
      ++pointDigits_[i];
    } else {
      std::memmove(pointDigits_ + 1, pointDigits_, pointLength_++);
      pointDigits_[0] = '1';
    }
  } else {
    pointLength_ = static_cast<unsigned>(
        std::to_chars(pointDigits_, pointDigits_ + kMaxNumberDigits, pointNumber).ptr -
        pointDigits_);
  }
  pointNumber_ = pointNumber;
}

inline void DataLinePlan::notePointNumber(int pointNumber) {
  if (pointNumber == pointNumber_ && pointLength_ > 0) return;
  // The usual case inline: one more, and the last digit is not a nine.
  char& last = pointDigits_[pointLength_ > 0 ? pointLength_ - 1 : 0];
  if (pointLength_ > 0 && pointNumber_ >= 0 && pointNumber_ < INT_MAX &&
      pointNumber == pointNumber_ + 1 && last != '9') {
    ++last;
    pointNumber_ = pointNumber;
    return;
  }
  setPointNumber(pointNumber);
}

// Inlined into writeLine(), where most lines are made.
__attribute__((always_inline)) inline char* DataLinePlan::writeSteps(const ValueList& values,
                                                                     int pointNumber, char* to) {
  if (hasPointNumber_) notePointNumber(pointNumber);
  // Locals, not members: the bytes stored below could alias members.
  const ValueList::Finder finder = values.finder();
  const char* const lineEnd = finder.lineEnd();
  const char* const fixed = fixedText_.data();
  const char* const point = pointDigits_;
  const size_t pointLength = pointLength_;
  for (const Step *step = steps_.data(), *end = step + steps_.size(); step != end; ++step) {
    const Step& s = *step;
    to = writeChunk(fixed + s.chunkStart, s.inlineChunk, s.chunkLength, to);
    if (s.position > 0) {
      std::string_view value = finder.value(s.position);
      // Whole 16-byte moves may read past the value, but not past the line.
      if (lineEnd - value.data() >= 16) {
        copyPadded(to, value.data(), value.size());
      } else {
        copyExact(to, value.data(), value.size());
      }
      to += value.size();
    } else {
      copyPadded(to, point, pointLength);
      to += pointLength;
    }
  }
  const Step& last = lastChunk_;
  return writeChunk(fixed + last.chunkStart, last.inlineChunk, last.chunkLength, to);
}

char* DataLinePlan::write(const ValueList& values, int pointNumber, char* to) {
  return writeSteps(values, pointNumber, to);
}

void DataLinePlan::append(const ValueList& values, int pointNumber, std::string* out) const {
  for (const Step& step : steps_) {
    out->append(fixedText_, step.chunkStart, step.chunkLength);
    if (step.position > 0) {
      out->append(values.value(step.position));
    } else {
      char digits[kMaxNumberDigits + 1];
      out->append(digits, std::to_chars(digits, digits + sizeof digits, pointNumber).ptr);
    }
  }
  out->append(fixedText_, lastChunk_.chunkStart, lastChunk_.chunkLength);
}

void DataLinePlan::writeLine(const ValueList& values, int pointNumber, BufferedWriter* out) {
  size_t room = bound(values.line().size());
  if (room <= out->capacity()) {
    char* end = writeSteps(values, pointNumber, out->room(room));
    *end++ = '\n';
    out->commit(end);
  } else {
    longLine_.clear();
    append(values, pointNumber, &longLine_);
    longLine_.push_back('\n');
    out->append(longLine_);
  }
}
