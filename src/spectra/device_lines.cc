#include "spectra/device_lines.h"

#include <algorithm>

#include "format/line_rules.h"
#include "spectra/reduction.h"
#include "text/chars.h"
#include "text/decimal.h"

WrittenChannels writtenChannels(const SpectrumOptions& s, int64_t n) {
  const ReductionPlan plan = planReduction(s);
  WrittenChannels w;
  int64_t last = n;  // the last channel that may be written
  switch (plan.mode) {
    case ReductionMode::Suppressed: return w;
    case ReductionMode::SmoothedWalk:
      // The walk goes by index: channel = index + 1.
      w.first = plan.first + 1;
      last = std::min(last, plan.last == INT64_MAX ? INT64_MAX : plan.last + 1);
      break;
    case ReductionMode::RegionSpan:
    case ReductionMode::WordWalk:
      w.first = plan.first;
      last = std::min(last, plan.last);
      break;
    case ReductionMode::WholeText: break;
  }
  w.step = plan.step;
  w.count = w.first > last ? 0 : (last - w.first) / w.step + 1;
  return w;
}

namespace {

// The words of a line with where they stand.
struct Word {
  size_t start = 0;
  size_t end = 0;
};

// Up to `most` words of `line` from `from` on; returns how many.
size_t splitWords(std::string_view line, size_t from, Word* words, size_t most) {
  size_t count = 0;
  size_t i = from;
  while (count < most) {
    while (i < line.size() && isSpace(line[i])) ++i;
    if (i == line.size()) break;
    words[count].start = i;
    while (i < line.size() && !isSpace(line[i])) ++i;
    words[count++].end = i;
  }
  return count;
}

std::string_view wordText(std::string_view line, const Word& word) {
  return line.substr(word.start, word.end - word.start);
}

// A whole word as a decimal integer (optional sign), within +-10^15.
bool readInteger(std::string_view word, int64_t* value) {
  size_t i = 0;
  const bool negative = !word.empty() && word[0] == '-';
  if (!word.empty() && (word[0] == '-' || word[0] == '+')) ++i;
  if (i == word.size() || word.size() - i > 15) return false;
  int64_t v = 0;
  for (; i < word.size(); ++i) {
    if (!isDigit(word[i])) return false;
    v = 10 * v + (word[i] - '0');
  }
  *value = negative ? -v : v;
  return true;
}

// The first word of a "#@" line: "#@CHANN", "#@ROI", ...
std::string_view keyword(std::string_view line) {
  size_t end = 0;
  while (end < line.size() && !isSpace(line[end])) ++end;
  return line.substr(0, end);
}

}  // namespace

void DeviceLines::beginScan() {
  otherDevice_ = false;
  inFirst_ = 0;
  inStep_ = 1;
  channelsKnown_ = false;
  written_ = WrittenChannels{};
  identity_ = true;
}

bool DeviceLines::rewrite(std::string_view line, std::string* out) {
  out->assign(line);
  const std::string_view key = keyword(line);
  int device;
  // The device groups begin where the block choice counts a device: at a
  // "#@MCADEV n" line that deviceAnnouncement() reads ("#@DET_n NAME" lines
  // are Sardana's list of names, not groups).
  if (key == "#@MCADEV" && deviceAnnouncement(line, &device)) {
    otherDevice_ = options_.choosesDevice() && device != options_.mcaDevice;
  }
  if (otherDevice_) return false;
  if (key == "#@CHANN") return rewriteChannels(line, key, out);
  if (key == "#@ROI") return rewriteRegion(line, key, out);
  return true;
}

bool DeviceLines::rewriteChannels(std::string_view line, std::string_view key, std::string* out) {
  Word words[5];
  int64_t v[4];
  if (splitWords(line, key.size(), words, 5) != 4) return true;
  for (int i = 0; i < 4; ++i) {
    if (!readInteger(wordText(line, words[i]), &v[i])) return true;
  }
  channelsKnown_ = true;
  inFirst_ = v[1];
  inStep_ = v[3];
  written_ = writtenChannels(options_, std::max<int64_t>(v[0], 0));
  identity_ = written_.first == 1 && written_.step == 1 && written_.count == v[0];
  if (identity_) return true;
  if (written_.count == 0) return false;
  const int64_t first = inFirst_ + (written_.first - 1) * inStep_;
  const int64_t step = inStep_ * written_.step;
  out->assign(key);
  out->push_back(' ');
  appendDecimal(out, written_.count);
  out->push_back(' ');
  appendDecimal(out, first);
  out->push_back(' ');
  appendDecimal(out, first + (written_.count - 1) * step);
  out->push_back(' ');
  appendDecimal(out, step);
  return true;
}

bool DeviceLines::rewriteRegion(std::string_view line, std::string_view key, std::string* out) {
  if (!channelsKnown_) {
    // SPEC's numbering without "#@CHANN"; the channel count is unknown,
    // so only a region or a step can move the ROI.
    written_ = writtenChannels(options_, INT64_MAX / 4);
    identity_ = written_.first == 1 && written_.step == 1 && !options_.hasRegion();
  }
  if (identity_) return true;
  if (written_.count == 0) return false;
  Word words[64];
  size_t count = splitWords(line, key.size(), words, 64);
  int64_t from, to;
  if (count < 3 || count == 64 || !readInteger(wordText(line, words[count - 2]), &from) ||
      !readInteger(wordText(line, words[count - 1]), &to)) {
    return true;
  }
  const int64_t first = inFirst_ + (written_.first - 1) * inStep_;
  const int64_t step = inStep_ * written_.step;
  if (step <= 0) return true;
  const int64_t last = first + (written_.count - 1) * step;
  // The first written channel at or after `from`, the last at or before `to`.
  int64_t newFrom = from <= first ? first : first + ((from - first + step - 1) / step) * step;
  int64_t newTo =
      to >= last ? last : (to < first ? first - step : first + ((to - first) / step) * step);
  if (newFrom > newTo) return false;
  out->assign(line.substr(0, words[count - 2].start));
  appendDecimal(out, newFrom);
  out->append(line.substr(words[count - 2].end, words[count - 1].start - words[count - 2].end));
  appendDecimal(out, newTo);
  out->append(line.substr(words[count - 1].end));
  return true;
}
