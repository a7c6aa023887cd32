#pragma once

// For --last: where the last scan of a regular input file starts, found by
// reading the file backwards from its end, so that the search from the start
// needs to select only the scan at or after that place.

#include <optional>

// The offset of the start of the last line of the open regular file `fd`
// (its size `size`) on which the search starts a scan (searchStartsScanOn in
// format/line_rules.h), read with pread(2) in blocks from the end; the file
// position is not moved. nullopt when no line starts a scan or a read fails
// (then the search from the start finds what it finds).
std::optional<long long> lastScanLineOffset(int fd, long long size);
