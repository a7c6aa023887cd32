/*
 * Builds table rows out of the text the base class writes for a point. That text goes into a
 * scratch writer, and each flush of it comes back through writeRows(), which puts any pending
 * title row first. A label line sets the titles and the count of data titles that rows are fitted
 * to; a scan without one gets unfitted rows and no title row. Padding goes to the output directly,
 * so the scratch writer is flushed before it to keep the fields in order.
 */
#include "run/table_sink.h"

#include "format/line_rules.h"

TableSink::TableSink(const RunSettings& settings, const FileHeaders& headers, OutputTarget* target,
                     BufferedWriter* messages)
    : SpecTextSink(settings, headers, target, messages),
      tableText_(settings.text.table),
      rowStream_(tableText_),
      rowDestination_(this),
      scratch_(size_t{1} << 16) {
  scratch_.attach(&rowDestination_);
  if (settings.spectra.layout == SpectrumLayout::Rows) rowStream_.dropEmptyLines();
  if (settings.spectra.columnsOfEveryDevice()) {
    // A later point's devices are fitted to those of the first row, which
    // title the channel columns.
    spectrumWriter_.fitDevicesTo(&channels_, [this](int64_t n) {
      (void)scratch_.flush();
      // The empty fields bypass scratch_, so without the flush just before they would land ahead
      // of text still held there.
      rowStream_.emptyFields(static_cast<size_t>(n), target_.stream());
    });
  }
}

Status TableSink::beginScan(const ScanFound& scan) {
  titlesPending_ = false;
  dataTitles_ = kNoDataTitles;
  channels_ = TableChannels{};
  return SpecTextSink::beginScan(scan);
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
  // Counted before the spectrum titles are added, because only the data part is fitted to it: with
  // 4 data and 2 spectrum titles this is 4 while titles_ ends with 6.
  dataTitles_ = titles_.size();
  spectrumWriter_.appendTableTitles(&titles_);
  titlesPending_ = true;
  return Status::ok();
}

Status TableSink::point(const Point& point) {
  Status s = writePoint(point, &scratch_);
  if (!s.isOk()) return s;
  emitRows();
  if (point.blocks != nullptr) {
    noteDevicesLeftOut(point.number);
    noteChannelsLeftOut(point.number);
  }
  // Drops the padding beforeSpectrum() may have set for this point, so that it cannot reach the
  // next one; it has to follow emitRows(), which still needs it.
  rowStream_.padEveryRow(0, 0);
  return outputStatus();
}

void TableSink::beforeSpectrum(const Point& point, std::string* dataPart, BufferedWriter* out) {
  // The channels of the first row title the channel columns.
  if (titlesPending_) {
    channels_ = point.spectrum != nullptr
                    ? spectrumWriter_.tableChannels(point.spectrum, point.blocks)
                    : TableChannels{};
  }
  // The column and row layouts; an "@A" line is a row of its own.
  if (point.spectrum == nullptr || dataTitles_ == kNoDataTitles ||
      settings_.spectra.layout == SpectrumLayout::AtLines) {
    return;
  }
  size_t keep;
  const size_t pad =
      rowFit_.fit(*dataPart, dataTitles_, scanNumber_, point.number, &messages_, &keep);
  dataPart->resize(keep);
  if (pad == 0) return;
  if (settings_.spectra.layout == SpectrumLayout::Rows) {
    // Every row repeats the data part: each gets the padding after it.
    rowStream_.padEveryRow(dataTitles_ - pad, pad);
    return;
  }
  // The data part goes out early so the padding can follow it and the spectrum can follow both; it
  // is cleared below because it has already been written.
  out->append(*dataPart);
  (void)out->flush();
  rowStream_.emptyFields(pad, target_.stream());
  dataPart->clear();
}

void TableSink::noteDevicesLeftOut(int pointNumber) {
  const std::vector<std::string>& names = spectrumWriter_.devicesLeftOut();
  // The empty test comes first so that points with nothing left out do not use up the capped
  // notes.
  if (names.empty() || !deviceNotes_.take()) return;
  messages_.append(" <point ");
  messages_.appendInt(pointNumber);
  messages_.append(" of scan ");
  messages_.appendInt(scanNumber_);
  messages_.append(names.size() == 1 ? " has a device" : " has devices");
  messages_.append(" its titles do not name: ");
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) messages_.append(", ");
    messages_.append(names[i]);
  }
  messages_.append("; left out>");
}

void TableSink::noteChannelsLeftOut(int pointNumber) {
  for (const SpectrumWriter::ChannelsLeftOut& cut : spectrumWriter_.channelsLeftOut()) {
    // Goes on instead of stopping, since each cut device takes its own note and those past the cap
    // are counted for finishRun().
    if (!channelNotes_.take()) continue;
    messages_.append(" <point ");
    messages_.appendInt(pointNumber);
    messages_.append(" of scan ");
    messages_.appendInt(scanNumber_);
    messages_.append(" has ");
    messages_.appendInt(cut.count);
    messages_.append(cut.count == 1 ? " channel of " : " channels of ");
    messages_.append(cut.device);
    messages_.append(" for ");
    messages_.appendInt(cut.titled);
    messages_.append(cut.titled == 1 ? " title; the last " : " titles; the last ");
    messages_.appendInt(cut.count - cut.titled);
    messages_.append(" left out>");
  }
}

void TableSink::emitRows() {
  (void)scratch_.flush();
  rowStream_.finish(target_.stream());
}

void TableSink::writeRows(std::string_view bytes) {
  BufferedWriter* out = target_.stream();
  if (titlesPending_) {
    // The line stays open because the channel titles belong to the same row.
    tableText_.appendTitles(titles_, out, /*endLine=*/false);
    spectrumWriter_.appendChannelTitles(channels_, tableText_.delimiter(), titles_.empty(), out);
    out->append('\n');
    titlesPending_ = false;
  }
  rowStream_.feed(bytes, out);
}

Status TableSink::endScan() {
  // A scan without rows still gets its titles.
  if (titlesPending_) tableText_.appendTitles(titles_, target_.stream());
  return SpecTextSink::endScan();
}

bool TableSink::finishRun() {
  const bool rowNoteOpen = rowFit_.finishRun(&messages_);
  deviceNotes_.writeHidden(" more point had devices its titles do not name",
                           " more points had devices their titles do not name", &messages_);
  channelNotes_.writeHidden(" more device had more channels than titles",
                            " more devices had more channels than titles", &messages_);
  // The base call stands first so that || cannot skip it; true means a note line is still open.
  return SpecTextSink::finishRun() || rowNoteOpen || deviceNotes_.anyShown() ||
         channelNotes_.anyShown();
}
