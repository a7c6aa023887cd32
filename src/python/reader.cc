#include "python/reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>

#include "columns/header_tables.h"
#include "format/line_rules.h"
#include "io/buffered_writer.h"
#include "output/file_headers.h"
#include "run/messages.h"
#include "run/scan_body_reader.h"
#include "run/scan_search.h"
#include "run/scan_selection.h"
#include "run/scan_sink.h"
#include "spectra/spectrum_options.h"
#include "spectra/spectrum_text.h"
#include "text/chars.h"
#include "text/stretches.h"
#include "text/words.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The program's wording of a failure, without "\nERROR: " and the line end.
std::string bareMessage(const Status& status) {
  std::string_view m = status.message();
  constexpr std::string_view kPrefix = "ERROR: ";
  m = trimSpace(m);
  if (m.starts_with(kPrefix)) m.remove_prefix(kPrefix.size());
  return std::string(m);
}

void noteOpenError(const std::string& path, int error, ReadProblem* problem) {
  problem->openError = error;
  problem->message = bareMessage(cannotOpenError(path, error));
}

void noteReadFailure(const std::string& path, const InputStream& input, ReadProblem* problem) {
  problem->failure = input.readFailure();
  problem->message = bareMessage(cannotReadError(path, input.readFailure()));
}

// A text of the --list table: trimmed, each whitespace byte a blank.
void appendListField(std::string* out, std::string_view text) {
  for (char c : trimSpace(text)) out->push_back(isSpace(c) ? ' ' : c);
}

// The line --list takes a scan's date from: the first of its body's '#'
// lines whose letter is 'D'.
bool isDateLine(std::string_view line) { return line.size() >= 2 && line[1] == 'D'; }

// Calls `visit` on each line of `text` (whole lines, each with its line
// feed, which the view leaves out).
template <class Visit>
void forEachLine(std::string_view text, Visit visit) {
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    visit(text.substr(0, nl));
    if (nl == std::string_view::npos) return;
    text.remove_prefix(nl + 1);
  }
}

bool motorRowLine(std::string_view line, char letter, int* row, std::string_view* rest) {
  int digits;
  if (line.size() > 2 && line[0] == '#' && line[1] == letter &&
      readMotorRow(line.substr(2), row, &digits)) {
    *rest = line.substr(2 + digits);
    return true;
  }
  return false;
}

// Splits `text` into values, appended to *out; returns how many.
size_t appendValues(std::string_view text, std::vector<double>* out) {
  const char* p = text.data();
  const char* e = p + text.size();
  size_t n = 0;
  for (;;) {
    while (p < e && isSpace(*p)) ++p;
    if (p == e) return n;
    const char* w = p;
    while (p < e && !isSpace(*p)) ++p;
    out->push_back(parseValue(std::string_view(w, p - w)));
    ++n;
  }
}

// Rows of `widths[i]` values each, one after another in `flat`, laid out as
// a rows x columns matrix padded with NaN.
std::vector<double> padRows(const std::vector<double>& flat, const std::vector<size_t>& starts,
                            const std::vector<size_t>& widths, size_t columns) {
  std::vector<double> out(widths.size() * columns, kNaN);
  for (size_t r = 0; r < widths.size(); ++r) {
    std::copy_n(flat.begin() + starts[r], widths[r], out.begin() + r * columns);
  }
  return out;
}

// One device's blocks while a scan is read: row r's channels at
// flat[starts[r]], widths[r] of them (0 for a point without a block).
struct DeviceRows {
  std::string name;
  std::vector<double> flat;
  std::vector<size_t> starts, widths;
};

// The parse of a body into ScanData: a sink of the body reader, without
// spectra or, with `takesBlocks`, under every-block options (everyBlock()),
// which hand each spectrum block to spectrumBlock() where it stands.
struct ParseVisitor : ScanSink {
  bool takesBlocks = false;
  ScanData* data;
  MotorNameTable motorNames;
  MotorPositionTable motorPositions;
  LabelList labels;
  bool labelled = false;
  std::vector<size_t> rowStarts, rowWidths;
  std::vector<std::pair<double, double>> chann;  // first, step of each "#@CHANN"
  std::vector<DeviceRows> devices;
  bool anyDataLine = false;
  bool spectrumFirst = false;
  int blockOfPoint = 0;  // blocks since the last data line

  bool dated = false;

  void headerLine(std::string_view line) {
    data->header.emplace_back(line);
    if (!dated && isDateLine(line)) {
      appendListField(&data->date, line.substr(2));
      dated = true;
    }
    int row;
    std::string_view rest;
    if (line.size() >= 2 && line[1] == 'L') {
      labelled = labels.split(line).isOk();
    } else if (motorRowLine(line, 'O', &row, &rest)) {
      motorNames.parse(row, rest);
    } else if (motorRowLine(line, 'P', &row, &rest)) {
      motorPositions.parse(row, rest);
    } else if (line.starts_with("#@CHANN")) {
      std::vector<double> words;
      appendValues(line.substr(7), &words);
      if (words.size() >= 4) chann.emplace_back(words[1], words[3]);
    }
  }
  void dataLine(std::string_view line) {
    rowStarts.push_back(data->values.size());
    rowWidths.push_back(appendValues(line, &data->values));
    anyDataLine = true;
    blockOfPoint = 0;
  }
  Status beginScan(const ScanFound&) override { return Status::ok(); }
  Status commentLine(std::string_view line) override {
    headerLine(line);
    return Status::ok();
  }
  // A text line among the data is no row.
  Status textLine(std::string_view) override { return Status::ok(); }
  Status point(const Point& p) override {
    if (p.hasDataLine && isDataLine(p.dataLine)) dataLine(p.dataLine);
    return Status::ok();
  }
  // Runs of data lines only: a text line ends a run and comes alone.
  PlainRuns plainRuns() const override { return PlainRuns::DataLines; }
  Status plainRun(const PlainRun& run) override {
    forEachLine(run.text, [this](std::string_view line) { dataLine(line); });
    return Status::ok();
  }
  Status endScan() override { return Status::ok(); }

  // Usual order: the blocks after a data line (or after the comment and
  // text lines that follow it) are its point's, counted from 0 as devices;
  // in spectrum-first order those before it. The engine makes a scan
  // spectrum-first when a block comes before its first data line.
  void spectrumBlock(std::string_view prefix, SpectrumText* text) override {
    if (!anyDataLine) spectrumFirst = true;
    const size_t device = static_cast<size_t>(blockOfPoint++);
    const size_t row = spectrumFirst ? rowWidths.size() : rowWidths.size() - 1;
    if (devices.size() <= device) devices.resize(device + 1);
    DeviceRows& d = devices[device];
    if (d.name.empty()) d.name = prefix;
    if (d.starts.size() <= row) {
      d.starts.resize(row + 1, 0);
      d.widths.resize(row + 1, 0);
    }
    if (d.widths[row] != 0) return;  // one block per device and point
    d.starts[row] = d.flat.size();
    d.widths[row] = appendValues(text->assembled(), &d.flat);
  }

  void finish(const std::string& fileHeader) {
    if (labelled) {
      for (int p = 1; p <= labels.count(); ++p) data->labels.emplace_back(labels.displayLabel(p));
    }
    size_t columns = 0;
    for (size_t w : rowWidths) columns = std::max(columns, w);
    data->points = rowWidths.size();
    data->ragged = std::any_of(rowWidths.begin(), rowWidths.end(),
                               [columns](size_t w) { return w != columns; });
    if (data->points == 0) columns = data->labels.size();
    data->columns = columns;
    if (data->ragged) data->values = padRows(data->values, rowStarts, rowWidths, columns);
    motorsInEffect(fileHeader);
    if (!takesBlocks) return;
    data->spectraRead = true;
    // A scan without a data line keeps its blocks as one row; elsewhere the
    // blocks after the last data line of a spectrum-first scan have no point.
    const size_t rows = std::max<size_t>(data->points, data->points == 0 && !devices.empty());
    for (size_t k = 0; k < devices.size(); ++k) {
      DeviceRows& d = devices[k];
      d.starts.resize(rows, 0);
      d.widths.resize(rows, 0);
      DeviceSpectra out;
      out.name = d.name;
      for (size_t w : d.widths) out.channels = std::max(out.channels, w);
      out.rows = rows;
      out.values = padRows(d.flat, d.starts, d.widths, out.channels);
      if (k < chann.size()) out.chann = {chann[k].first, chann[k].second};
      data->devices.push_back(std::move(out));
    }
  }

  // "#O" rows of the file header in effect, unless the scan gave its own.
  void motorsInEffect(const std::string& fileHeader) {
    MotorNameTable fromHeader;
    std::string_view text = fileHeader;
    while (!text.empty()) {
      size_t nl = text.find('\n');
      std::string_view line = withoutFinalCr(text.substr(0, nl));
      text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
      int row;
      std::string_view rest;
      if (motorRowLine(line, 'O', &row, &rest)) fromHeader.parse(row, rest);
    }
    const MotorNameTable& names = motorNames.rowsUsed() > 0 ? motorNames : fromHeader;
    for (int row = 0; row < names.rowsUsed(); ++row) {
      for (int c = 0; c < names.cellCount(row); ++c) {
        std::string_view name = names.displayName(row, c);
        if (name.empty()) continue;
        data->motors.emplace_back(std::string(name), parseValue(motorPositions.position(row, c)));
      }
    }
  }
};

}  // namespace

double parseValue(std::string_view word) {
  const char* b = word.data();
  const char* e = b + word.size();
  if (b != e && *b == '+') {
    ++b;
    if (b == e || *b == '-' || *b == '+') return kNaN;
  }
  double value;
  auto [end, ec] = std::from_chars(b, e, value);
  if (end != e || b == e) return kNaN;
  if (ec == std::errc::result_out_of_range) {
    // Beyond the range of a double: what strtod gives (an infinity, or the
    // nearest subnormal or zero).
    std::string copy(b, e);
    return std::strtod(copy.c_str(), nullptr);
  }
  return ec == std::errc() ? value : kNaN;
}

// What the index takes from a scan body: the first "#D" line, as --list.
class DateSink : public ScanSink {
 public:
  explicit DateSink(std::string* date) : date_(*date) {}
  Status beginScan(const ScanFound&) override { return Status::ok(); }
  Status commentLine(std::string_view line) override {
    if (!dated_ && isDateLine(line)) {
      appendListField(&date_, line.substr(2));
      dated_ = true;
    }
    return Status::ok();
  }
  Status textLine(std::string_view) override { return Status::ok(); }
  Status point(const Point&) override { return Status::ok(); }
  PlainRuns plainRuns() const override { return PlainRuns::Whole; }
  Status endScan() override { return Status::ok(); }

 private:
  std::string& date_;
  bool dated_ = false;
};

// The points of a body: its data lines (format/line_rules.h), as the
// reader below makes them rows; and its date into *date unless null.
class PointCountSink : public ScanSink {
 public:
  explicit PointCountSink(std::string* date) : date_(date) {}
  long long points = 0;
  Status beginScan(const ScanFound&) override { return Status::ok(); }
  Status commentLine(std::string_view line) override {
    if (date_ != nullptr && !dated_ && isDateLine(line)) {
      appendListField(date_, line.substr(2));
      dated_ = true;
    }
    return Status::ok();
  }
  Status textLine(std::string_view) override { return Status::ok(); }
  Status point(const Point& p) override {
    if (p.hasDataLine && isDataLine(p.dataLine)) ++points;
    return Status::ok();
  }
  PlainRuns plainRuns() const override { return PlainRuns::DataLines; }
  Status plainRun(const PlainRun& run) override {
    points += run.lines;
    return Status::ok();
  }
  Status endScan() override { return Status::ok(); }

 private:
  std::string* date_;
  bool dated_ = false;
};

// The module's own front of the engine: a search that selects every scan
// (-H, so that the header in effect is known) and a body reader without
// spectra. Nothing is written.
struct EngineFront {
  explicit EngineFront(bool headersToo)
      : search(&in, everything, headersToo ? &headers : nullptr), body(&in, noSpectra, &messages) {}
  InputStream in;
  FileHeaders headers;
  SelectionOptions everything;
  SpectrumOptions noSpectra;
  BufferedWriter messages{0};  // the body reader's notes: none without -PM
  ScanSearch search;
  ScanBodyReader body;
};

// The reading state of a growing index: the engine's front at the scan
// after the last one indexed.
struct ScanIndex::Builder : EngineFront {
  Builder() : EngineFront(true) {}
  struct Seen {
    int count = 0;
    uint32_t first = 0, last = 0;
  };
  std::unordered_map<int, Seen> seen;  // scans of each number so far
  bool started = false;
  uint64_t generation = 0;
};

ScanIndex::ScanIndex() = default;
ScanIndex::~ScanIndex() = default;

bool ScanIndex::open(const std::string& path, ReadProblem* problem) {
  path_ = path;
  builder_ = std::make_unique<Builder>();
  builder_->in.countLines();
  if (int error = builder_->in.open(path); error != 0) {
    noteOpenError(path, error, problem);
    builder_.reset();
    return false;
  }
  compression_ = builder_->in.compression();
  return true;
}

bool ScanIndex::indexNext(ReadProblem* problem, bool withDate) {
  if (builder_ == nullptr) return false;
  Builder& b = *builder_;
  if (!b.started) {
    (void)b.search.readFirstHeader();  // within the program's own limit
    headers_.push_back(b.headers.current());
    b.started = true;
  }
  ScanFound scan;
  if (b.search.next(&scan) != ScanSearch::Result::Scan) {
    finish(problem);
    return false;
  }
  if (b.headers.generation() != b.generation) {
    b.generation = b.headers.generation();
    headers_.push_back(b.headers.current());
  }
  ScanEntry entry;
  entry.number = scan.number;
  entry.occurrence = scan.occurrence;
  entry.offset = static_cast<unsigned long long>(scan.offset);
  entry.line = scan.lineNumber;
  const uint32_t at = static_cast<uint32_t>(entries_.size());
  Builder::Seen& seen = b.seen[entry.number];
  if (seen.count > 0) {
    entries_[seen.last].nextSame = at;
  } else {
    seen.first = at;
  }
  seen.last = at;
  ++seen.count;
  entry.header = static_cast<int>(headers_.size()) - 1;
  entry.textStart = texts_.size();
  appendListField(&texts_, scan.command);
  entry.commandSize = static_cast<uint32_t>(texts_.size() - entry.textStart);
  if (withDate) {
    const size_t dateStart = texts_.size();
    DateSink date(&texts_);
    (void)b.body.read(scan.number, &date);  // the sink never fails
    entry.dateSize = static_cast<uint32_t>(texts_.size() - dateStart);
  } else {
    b.search.skipBody();
    entry.dateSize = kDateUnread;
  }
  if (entries_.empty() || entry.number < lowest_) lowest_ = entry.number;
  if (entries_.empty() || entry.number > highest_) highest_ = entry.number;
  entries_.push_back(entry);
  return true;
}

void ScanIndex::finish(ReadProblem* problem) {
  Builder& b = *builder_;
  if (!b.started) headers_.push_back(b.headers.current());
  compression_ = b.in.compression();
  if (b.in.readFailed()) noteReadFailure(path_, b.in, problem);
  builder_.reset();
  byKey_.resize(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) byKey_[i] = static_cast<uint32_t>(i);
  auto key = [this](uint32_t i) { return std::pair(entries_[i].number, entries_[i].occurrence); };
  std::sort(byKey_.begin(), byKey_.end(), [&](uint32_t x, uint32_t y) { return key(x) < key(y); });
  entries_.shrink_to_fit();
  texts_.shrink_to_fit();
}

void ScanIndex::closeInput() { builder_.reset(); }

void ScanIndex::countPoints(ReadProblem* problem) {
  if (pointsCounted_ || entries_.empty()) {
    pointsCounted_ = true;
    return;
  }
  EngineFront front(false);
  InputStream& in = front.in;
  if (int error = in.open(path_); error != 0) {
    noteOpenError(path_, error, problem);
    return;
  }
  // The search finds the scans again in file order, as the index holds them.
  ScanFound scan;
  std::string date;
  for (ScanEntry& e : entries_) {
    if (front.search.next(&scan) != ScanSearch::Result::Scan) break;
    PointCountSink body(e.dateSize == kDateUnread ? &date : nullptr);
    (void)front.body.read(scan.number, &body);
    e.points = body.points;
    if (e.dateSize == kDateUnread) {
      // The command again, the date after it, as the index keeps them.
      const std::string command(texts_, e.textStart, e.commandSize);
      e.textStart = texts_.size();
      texts_ += command;
      texts_ += date;
      e.dateSize = static_cast<uint32_t>(date.size());
      date.clear();
    }
  }
  if (in.readFailed()) {
    noteReadFailure(path_, in, problem);
    return;
  }
  pointsCounted_ = true;
}

void ScanIndex::complete(ReadProblem* problem) {
  while (indexNext(problem)) {
  }
}

void ScanIndex::growPast(size_t i, ReadProblem* problem) {
  while (entries_.size() <= i && indexNext(problem)) {
  }
}

long long ScanIndex::findIndexed(int number, int occurrence) const {
  if (builder_ != nullptr) {
    auto it = builder_->seen.find(number);
    if (it == builder_->seen.end() || occurrence < 1 || occurrence > it->second.count) return -1;
    uint32_t i = it->second.first;
    for (int k = 1; k < occurrence; ++k) i = entries_[i].nextSame;
    return i;
  }
  auto it = std::lower_bound(byKey_.begin(), byKey_.end(), std::pair(number, occurrence),
                             [this](uint32_t i, std::pair<int, int> k) {
                               return std::pair(entries_[i].number, entries_[i].occurrence) < k;
                             });
  if (it == byKey_.end() || entries_[*it].number != number ||
      entries_[*it].occurrence != occurrence) {
    return -1;
  }
  return *it;
}

long long ScanIndex::find(int number, int occurrence, ReadProblem* problem) {
  for (;;) {
    const long long i = findIndexed(number, occurrence);
    // The bodies passed over are not read (as -s N -S passes over them).
    if (i >= 0 || !indexNext(problem, false)) return i >= 0 ? i : findIndexed(number, occurrence);
  }
}

int ScanIndex::occurrences(int number) const {
  int n = 0;
  while (findIndexed(number, n + 1) >= 0) ++n;
  return n;
}

bool ScanReader::read(size_t i, bool spectra, ScanData* data, ReadProblem* problem) {
  const ScanEntry& entry = index_->entry(i);
  if (!open_ || input_.position() > entry.offset) {
    if (int error = input_.open(path_); error != 0) {
      noteOpenError(path_, error, problem);
      return false;
    }
    open_ = true;
  }
  std::string_view line;
  if (!input_.skipTo(entry.offset) || !input_.readLine(&line)) {
    if (input_.readFailed()) {
      noteReadFailure(path_, input_, problem);
    } else {
      problem->message = "Cannot read file " + path_ + ": it changed since it was opened";
      problem->openError = EIO;
    }
    open_ = false;
    return false;
  }
  *data = ScanData();
  data->header.emplace_back(withoutFinalCr(line));
  ParseVisitor body;
  body.data = data;
  body.takesBlocks = spectra;
  std::unique_ptr<ScanBodyReader>& reader = spectra ? blocksBody_ : body_;
  if (reader == nullptr) {
    reader =
        std::make_unique<ScanBodyReader>(&input_, spectra ? everyBlock_ : noSpectra_, &messages_);
  }
  (void)reader->read(entry.number, &body);  // the sink never fails
  if (input_.readFailed()) {
    noteReadFailure(path_, input_, problem);
    open_ = false;
    return false;
  }
  body.finish(index_->header(entry.header));
  return true;
}

ScanPrefetcher::ScanPrefetcher(std::string path, const ScanIndex* index, int threads, bool spectra)
    : index_(*index), spectra_(spectra) {
  const size_t n = index_.size();
  for (size_t i = 0; i < n;) {
    starts_.push_back(i);
    const unsigned long long from = index_.entry(i).offset;
    do {
      ++i;
    } while (i < n && index_.entry(i).offset - from < kChunkBytes);
  }
  starts_.push_back(n);
  const size_t chunks = starts_.size() - 1;
  done_.resize(chunks);
  if (index_.compression() != Compression::None) threads = 1;
  threads = static_cast<int>(
      std::clamp<size_t>(static_cast<size_t>(threads), 1, std::max<size_t>(chunks, 1)));
  // Each worker one chunk in hand and one read ahead.
  window_ = 2 * static_cast<size_t>(threads);
  for (int t = 0; t < threads; ++t) readers_.push_back(std::make_unique<ScanReader>(path, index));
  for (int t = 0; t < threads; ++t)
    workers_.emplace_back(&ScanPrefetcher::work, this, readers_[t].get());
}

ScanPrefetcher::~ScanPrefetcher() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void ScanPrefetcher::work(ScanReader* reader) {
  for (;;) {
    size_t c;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] {
        return stop_ || nextToRead_ >= done_.size() || nextToRead_ < nextToTake_ + window_;
      });
      if (stop_ || nextToRead_ >= done_.size()) return;
      c = nextToRead_++;
    }
    Chunk chunk;
    chunk.first = starts_[c];
    chunk.scans.resize(starts_[c + 1] - starts_[c]);
    for (size_t k = 0; k < chunk.scans.size(); ++k) {
      if (!reader->read(starts_[c] + k, spectra_, &chunk.scans[k], &chunk.problem)) {
        chunk.scans.resize(k);
        break;
      }
    }
    {
      std::lock_guard lock(mutex_);
      done_[c] = std::move(chunk);
    }
    changed_.notify_all();
  }
}

bool ScanPrefetcher::take(Chunk* out) {
  std::unique_lock lock(mutex_);
  if (nextToTake_ >= done_.size()) return false;
  changed_.wait(lock, [this] { return done_[nextToTake_].has_value(); });
  *out = std::move(*done_[nextToTake_]);
  done_[nextToTake_].reset();
  ++nextToTake_;
  lock.unlock();
  changed_.notify_all();
  return true;
}
