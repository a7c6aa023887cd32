#pragma once

// SpectrumReader: finds the spectrum that belongs to each point of a selected
// scan, in the spectrum blocks of the spec file ("@A" lines, or the "@NAME"
// lines of a device announced by "#@NAME FORMAT", with backslash continuation
// lines, one block per MCA device) or in a separate per-point file named
// from the -PM prefix. The taken block is kept as it stands in the file
// (SpectrumText), without being assembled into one line.
//
// Two orders of blocks and data lines are read:
// - the usual order (SPEC's): a point's blocks follow its data line;
// - spectrum-first order (Sardana, APS 33-ID): a point's blocks come before
//   its data line. A scan is read in this order when its first block comes
//   before its first data line (after a header line). The blocks met since
//   the previous data line then belong to the next one; those after the
//   scan's last data line belong to no point.
// In either order the blocks of a point are counted from 0 for -PMCADEV, and
// a point's separate file comes after its spec-file blocks.
//
// With spectra off, blocks are still consumed (so spectrum lines never reach
// the output) but never taken.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/buffered_writer.h"
#include "io/capped_notes.h"
#include "io/input_stream.h"
#include "spectra/separate_file.h"
#include "spectra/spectrum_blocks.h"
#include "spectra/spectrum_options.h"
#include "spectra/spectrum_text.h"

// The closing note on the spectrum blocks that a run did not write (nothing
// when count is 0), on a line of its own:
//   "(2804 spectrum blocks were not written; -Py, -P@A or another -P option
//   writes them)\n"                        with spectra off, and otherwise
//   "(130 spectrum blocks were not written: each point gets one device's
//   block, and blocks after a scan's last data line go with no point; -P@A
//   -PMCADEV all writes every block)\n".
void appendBlocksNotWrittenNote(long long count, bool spectraOn, BufferedWriter* out);

class SpectrumReader {
 public:
  // `options` must outlive this object.
  explicit SpectrumReader(const SpectrumOptions& options);
  SpectrumReader(const SpectrumReader&) = delete;
  SpectrumReader& operator=(const SpectrumReader&) = delete;

  // Receives each block as it is read under writesEveryBlockInPlace():
  // its prefix as it stood ("@A", "@NAME"; "@A" for a -PM file) and its text,
  // valid only during the call.
  using InPlaceWriter = std::function<void(std::string_view prefix, SpectrumText* text)>;

  // With SpectrumOptions::writesEveryBlockInPlace(), every block is handed
  // to `write` the moment it is read, in file order, and none is kept for a
  // point: the reading calls below then report no spectrum taken. The caller
  // writes a point's data line before reading the blocks that follow it.
  void setInPlaceWriter(InPlaceWriter write) { inPlaceWriter_ = std::move(write); }

  // Start of the body of a selected scan: forget the device announcements,
  // the announced spectrum lines, the order and any pending spectrum.
  void resetScanSpectra();

  // Every comment line of a scan body (without its final CR): counts device
  // announcements ("#@MCADEV n", and Sardana's "#@DET_n NAME") and keeps the
  // spectrum lines that "#@NAME FORMAT" announces.
  void noteCommentLine(std::string_view line);

  // The usual order. Reads the blocks that follow the current line from
  // `input` (positioned at the start of the next line) and takes at most
  // one; true when one was taken. `pointNumber` counts the data lines of the
  // scan so far; with -PM, once the spec-file blocks are exhausted, the file
  // of `scanNumber` and point `pointNumber` - 1 is consulted, and " (NAME)"
  // noted on `messages` when it opens. A line beginning with '@' that begins
  // no block stays in the input.
  bool readPointSpectrum(InputStream* input, int scanNumber, int pointNumber,
                         BufferedWriter* messages);

  // Spectrum-first order. Reads the blocks that follow the current line into
  // the pending point (the one of the next data line), taking at most one for
  // it over all its blocks. The first block read makes the scan
  // spectrum-first. True when this call took the pending point's spectrum.
  bool collectPendingBlocks(InputStream* input);

  // Whether the scan is read in spectrum-first order.
  bool spectrumFirst() const { return spectrumFirst_; }

  // Spectrum-first order, at a data line: the pending blocks belong to it;
  // with -PM the file of point `pointNumber` - 1 is consulted after them. True
  // when the point has a spectrum (in text()). The next point starts empty.
  bool takePendingSpectrum(int scanNumber, int pointNumber, BufferedWriter* messages);

  // Spectrum-first order: a spectrum was taken for a point whose data line
  // has not come (yet); it is in text().
  bool hasPendingSpectrum() const { return pendingTaken_; }

  // The taken block; valid until the next reading call (it may view the
  // buffer of the input, see readSpecFileBlock()).
  SpectrumText& text() { return text_; }

  // Under takesEveryBlock(): the blocks of the point whose spectrum text()
  // holds (text() is their first); nullptr otherwise. Valid as text() is.
  const SpectrumBlocks* blocks() const { return allBlocks_ ? &taken_ : nullptr; }

  // The -PM files read so far, for their first read failure.
  const SeparateFileSource& separateFile() const { return separateFile_; }

  // ---- what was not written ----

  // The end of a selected scan's body, after its last line: `pendingWritten`
  // tells whether the spectrum that spectrum-first order still holds (if
  // any) is written; one that is not counts as a block not written. When a
  // device was chosen (-PMCADEV n) and the scan met spectrum blocks but
  // announced no device n, writes on `messages` the note
  //   " <no -PMCADEV device n in scan S; its devices: 1, 2>"
  // (or "; it announces no device>"), at most CappedNotes::kMaxShown of them in a
  // run; later ones are counted for finishRun().
  void finishScan(bool pendingWritten, int scanNumber, BufferedWriter* messages);

  // The end of the run: writes "\n(N more scans lacked the -PMCADEV device; not
  // shown)" when notes were held back. True when a note line is left open
  // (it wants a line end unless one follows).
  bool finishRun(BufferedWriter* messages);

  // Spectrum blocks of the selected scans that were read but not written:
  // passed over (spectra off, another device's block, a point's blocks
  // after the one taken, a -PM file of a point that had one) or taken for a
  // point that never came.
  long long blocksNotWritten() const { return blocksNotWritten_; }

 private:
  // Under writesEveryBlockInPlace(): reads the spec-file block at the input
  // position and hands it to the in-place writer.
  BlockResult writeSpecFileBlockInPlace(InputStream* input, int* next);
  // Under takesEveryBlock(): the text that block `position` of a point goes
  // into (text_ for the first), named after `prefix` ("@A" or "@NAME").
  SpectrumText* blockSlot(int position, std::string_view prefix);
  // Under takesEveryBlock(): reads the spec-file block at the input position
  // into the point's next slot, as a copy of its own.
  BlockResult takeSpecFileBlock(InputStream* input, int position, int* next);
  // The -PM file of point `pointNumber` (counted from 1) as block `position`:
  // into its slot under takesEveryBlock() (dropped when there is none), to
  // the in-place writer under writesEveryBlockInPlace(), else into text_.
  BlockResult readSeparateFileBlock(int position, int scanNumber, int pointNumber, bool take,
                                    BufferedWriter* messages);
  // Counts what a block reading gave.
  void noteBlockRead(BlockResult result) {
    if (result == BlockResult::NoBlock) return;
    blocksThisScan_ = true;
    if (result == BlockResult::BlockSkipped) ++blocksNotWritten_;
  }

  // Whether the block at `position` among the point's blocks is taken, when
  // `found` tells whether one was taken already.
  bool takesBlock(int position, bool found) const;

  const SpectrumOptions& options_;
  SpectrumText text_;
  // Which block of a point is taken: a position k >= 0 among the point's
  // blocks, kFirstBlock or kNoBlock.
  int selectedBlock_;
  int deviceLineCount_ = 0;  // device announcements of this scan so far
  SpectrumLineNames lineNames_;
  bool spectrumFirst_ = false;
  int pendingBlocks_ = 0;      // blocks of the pending point so far
  bool pendingTaken_ = false;  // one of them was taken into text_
  SeparateFileSource separateFile_;
  const bool inPlace_;
  InPlaceWriter inPlaceWriter_;
  const bool allBlocks_;                                  // takesEveryBlock()
  std::vector<std::unique_ptr<SpectrumText>> moreTexts_;  // slots after text_
  SpectrumBlocks taken_;                                  // under allBlocks_
  std::string prefix_;                                    // of the block being written in place
  std::vector<int> devices_;                              // devices announced in this scan, as met
  bool blocksThisScan_ = false;                           // the scan met a spectrum block
  long long blocksNotWritten_ = 0;
  CappedNotes notes_;
};
