#pragma once

// SpectrumOptions: what the -P options say about the MCA/PSD spectra of each
// point, read by the spectrum reader (sources, device choice) and writer
// (reduction and layout). Filled once from the command line, then only read.
//
// Channel numbers are counted from 1 as the user sees them (-Pr, -PI, row
// output).

#include <optional>
#include <string>

#include "text/range_list.h"

// How a point is written together with its spectrum.
enum class SpectrumLayout {
  Columns,  // -Py (default): D TAB channels LF
  AtLines,  // -P@A: D LF "@A " channels LF
  Rows,     // -PR: per channel D TAB channel TAB value LF; then LF
};

struct SpectrumOptions {
  bool writeSpectra = false;  // -Py sets, -Pn clears; most other -P options set it
  int mcaDevice = -1;         // -PMCADEV: -1 takes the first block of each point
  bool allDevices = false;    // -PMCADEV all: every block (mcaDevice stays -1)
  int roiFrom = -1;           // -Pr from to: the region of interest
  int roiTo = -1;
  int everyNth = 1;      // -Pe: never below 1
  int smoothWidth = -1;  // -Pa: smoothing happens for widths above 1
  SpectrumLayout layout = SpectrumLayout::Columns;
  bool useAngles = false;          // -P0 or -P1 given: the rows' channel column holds angles
  double beamChannel = 0.0;        // -P0
  double channelsPerDegree = 1.0;  // -P1
  std::optional<std::string> mcaFilePrefix;  // -PM: spectra in files of their own
  RangeList integrationList;                 // -PI

  // A region of interest is set (-Pr with from >= 1).
  bool hasRegion() const { return roiFrom >= 1; }
  // The region is set but empty (to < from): no channel is written.
  bool regionSuppressed() const { return hasRegion() && roiTo < roiFrom; }
  bool smooths() const { return smoothWidth > 1; }
  // A device was chosen with -PMCADEV (blocks are then counted by device).
  bool choosesDevice() const { return mcaDevice >= 0; }
  // -P@A -PMCADEV all: every block is written as it stands, with its own
  // "@NAME", where it stood (SpectrumReader::setInPlaceWriter()).
  bool writesEveryBlockInPlace() const {
    return writeSpectra && allDevices && layout == SpectrumLayout::AtLines;
  }
  // -PMCADEV all in the column and row layouts: a point takes every block
  // that stood with it; its line holds each device's columns in turn, or
  // each device's rows follow in turn, each row naming its device.
  bool takesEveryBlock() const {
    return writeSpectra && allDevices && layout != SpectrumLayout::AtLines;
  }
  // -PMCADEV all in the column and in the row layout (under
  // takesEveryBlock()).
  bool columnsOfEveryDevice() const {
    return takesEveryBlock() && layout == SpectrumLayout::Columns;
  }
  bool rowsOfEveryDevice() const { return takesEveryBlock() && layout == SpectrumLayout::Rows; }
};
