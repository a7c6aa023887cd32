// libFuzzer target: the Python module's reading layer (src/python/reader.h)
// on the input as a spec file. Indexes it in steps (the growing index that
// f.scan() uses) and whole, counts the points, reads every scan with its
// spectra on one reader and, in reverse order, on a fresh one per scan, and
// checks what the layer promises: array sizes that match their shapes, the
// index's points equal to the rows read, the same scan read alike both
// ways, find() giving back each scan by its key.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "python/reader.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_reader: %s\n", what);
    std::abort();
  }
}

// A scratch file that holds the input (on tmpfs when /dev/shm exists).
const std::string& scratchPath() {
  static const std::string path = [] {
    std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string name = dir + "/fuzz_reader.XXXXXX";
    int fd = mkstemp(name.data());
    check(fd >= 0, "no scratch file");
    close(fd);
    return name;
  }();
  return path;
}

bool sameValues(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = scratchPath();
  int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
  check(fd >= 0, "cannot write the scratch file");
  check(write(fd, data, size) == static_cast<ssize_t>(size), "short write");
  close(fd);

  ScanIndex grown;
  ReadProblem problem;
  if (!grown.open(path, &problem)) return 0;
  grown.growPast(0, &problem);
  grown.growPast(2, &problem);
  grown.complete(&problem);
  ScanIndex index;
  index.build(path, &problem);
  check(index.size() == grown.size(), "index in steps differs from the whole one");
  index.countPoints(&problem);
  if (problem.failed()) return 0;

  std::vector<size_t> all;
  for (size_t i = 0; i < index.size(); ++i) {
    const ScanEntry& e = index.entry(i);
    check(e.offset == grown.entry(i).offset && e.occurrence == grown.entry(i).occurrence,
          "entries differ between the indexes");
    check(index.find(e.number, e.occurrence, &problem) == static_cast<long long>(i),
          "find() misses a scan");
    all.push_back(i);
  }
  // Every scan with its spectra, read ahead by two workers as the module's
  // iteration reads them.
  std::vector<ScanData> scans;
  {
    ScanPrefetcher prefetcher(path, &index, /*threads=*/2, /*spectra=*/true);
    ScanPrefetcher::Chunk chunk;
    while (prefetcher.take(&chunk)) {
      for (ScanData& scan : chunk.scans) scans.push_back(std::move(scan));
      if (chunk.problem.failed()) return 0;
    }
  }
  check(scans.size() == all.size(), "the workers hand out fewer scans than the index holds");
  for (size_t i = 0; i < scans.size(); ++i) {
    const ScanData& s = scans[i];
    check(s.values.size() == s.points * s.columns, "data size is not points x columns");
    check(static_cast<long long>(s.points) == index.entry(i).points,
          "points differ from the index");
    for (const DeviceSpectra& d : s.devices) {
      check(d.values.size() == d.rows * d.channels, "spectra size is not rows x channels");
    }
  }
  for (size_t k = scans.size(); k-- > 0;) {
    ScanReader reader(path, &index);
    ScanData again;
    ReadProblem p;
    check(reader.read(k, false, &again, &p), "a scan read once fails the second time");
    check(sameValues(again.values, scans[k].values) && again.labels == scans[k].labels,
          "a scan reads differently the second time");
  }
  return 0;
}
