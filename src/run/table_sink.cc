#include "run/table_sink.h"

#include <utility>

#include "format/line_rules.h"
#include "text/words.h"

TableSink::TableSink(const RunSettings& settings, const FileHeaders& headers, OutputTarget* target,
                     BufferedWriter* messages)
    : SpecTextSink(settings, headers, target, messages),
      tableText_(settings.text.table),
      scratch_(size_t{1} << 16) {
  scratch_.attachMemory(&rows_);
}

Status TableSink::beginScan(const ScanFound& scan, int* number) {
  titlesPending_ = false;
  return SpecTextSink::beginScan(scan, number);
}

Status TableSink::commentLine(std::string_view line) {
  noteColumnRows(line);
  // A table holds no comment line: the "#L" line gives its titles.
  if (isLabelLine(line)) return noteTitles(line);
  return Status::ok();
}

Status TableSink::noteTitles(std::string_view line) {
  titles_.clear();
  if (settings_.columns.active()) {
    labelLine_.clear();
    Status s = columns_.rewriteLabelLine(line, TitleForm::AsWritten, &labelLine_);
    if (!s.isOk()) return s;
    appendTitles(std::string_view(labelLine_).substr(3), &titles_);
  } else {
    appendTitles(line.substr(2), &titles_);
  }
  spectrumWriter_.appendTableTitles(&titles_);
  titlesPending_ = true;
  return Status::ok();
}

Status TableSink::point(const Point& point) {
  Status s = writePoint(point, &scratch_);
  if (!s.isOk()) return s;
  emitRows(point.spectrum != nullptr);
  return outputStatus();
}

void TableSink::emitRows(bool hadSpectrum) {
  (void)scratch_.flush();
  // The empty line that closes each point of the -PR layout in spec text is
  // no row: in a table it would read as the end of the table.
  if (hadSpectrum && settings_.spectra.layout == SpectrumLayout::Rows && rows_.ends_with("\n\n")) {
    rows_.pop_back();
  }
  if (rows_.empty()) return;
  BufferedWriter* out = target_.stream();
  if (titlesPending_) {
    // The channels of the column layout are titled by the first row that
    // holds a spectrum: one title per channel value it carries.
    const SpectrumOptions& spectra = settings_.spectra;
    if (hadSpectrum && spectra.layout == SpectrumLayout::Columns && !spectra.regionSuppressed()) {
      std::string_view text = rows_;
      while (!text.empty() && text.front() == '\n') text.remove_prefix(1);
      const int64_t channels =
          countWords(text.substr(0, text.find('\n'))) - static_cast<int64_t>(titles_.size());
      for (int64_t k = 0; k < channels; ++k) {
        std::string title = "MCA";
        title += std::to_string(spectrumWriter_.writtenChannel(k));
        titles_.push_back(std::move(title));
      }
    }
    tableText_.appendTitles(titles_, out);
    titlesPending_ = false;
  }
  tableText_.appendRows(rows_, out);
  rows_.clear();
}

Status TableSink::endScan() {
  // A scan without rows still gets its titles.
  if (titlesPending_) tableText_.appendTitles(titles_, target_.stream());
  return SpecTextSink::endScan();
}
