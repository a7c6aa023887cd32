// libFuzzer target: one whole scansift run per input, in-process.
//
// Input layout: the first kHeaderBytes bytes choose the command line (byte 0
// the output mode, bytes 1 to 3 up to three option groups from kOptionGroups);
// each <int> or <range> in the chosen groups then takes the next 4 or 8 bytes
// as 32-bit integers (written in decimal, "a:b" for a range), so that option
// numbers reach their extremes; the rest is the spec file. The spec file, and for -PM a few
// separate spectrum files with the same bytes, are written to a scratch directory (on tmpfs when
// /dev/shm exists); outputs go to a second scratch directory that is emptied after every run.
//
// Byte 0 also chooses how the spec file is stored: its value divided by the
// number of output modes picks a kind (kStreamKinds) and a size. Past the
// plain file, the text is laid out past 1 MiB (the fuzzer's bytes, a filler,
// the bytes again across a chunk boundary of the decode ring) and written as
// a gzip stream of stored blocks or a zstd frame of raw blocks, made here,
// whole, cut short, or with a wrong checksum or trailing bytes. A compressed
// file over 1 MiB is decoded on the decode thread (io/decode_thread.h), so
// its ring, its hand-over and its failures run in every such input.
//
// The program writes to descriptors 1 and 2. Unless the command line of the
// fuzzer already says otherwise, -close_fd_mask=3 is added to it, so that
// libFuzzer points both at /dev/null once at start and keeps its own and the
// sanitizers' reports on a copy of stderr (pass -close_fd_mask=0 to see the
// program's messages while reproducing a finding).

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "run/scansift_main.h"

namespace {

constexpr size_t kHeaderBytes = 4;

// Placeholders in the tables, replaced by scratch paths.
constexpr std::string_view kOut = "<out>";      // output base name
constexpr std::string_view kMca = "<mca>";      // -PM prefix
constexpr std::string_view kInt = "<int>";      // a number from the input
constexpr std::string_view kRange = "<range>";  // "a:b" from the input

// Byte 0: where the scans go (and whether the banner is written).
const std::vector<std::vector<std::string_view>> kOutputModes = {
    {"-"},
    {"-", "-v"},
    {kOut},
    {kOut, "dat"},
    {kOut, "-1"},
    {kOut, "-2", "-v"},
    {kOut, "x", "-3", "-v"},
    {kOut, "-4", "-i"},
    {kOut, "", "-1", "-i", "-v"},
    {"-", "-1", "-i"},
};

// Bytes 1 to 3: option groups, every option family of the command line.
const std::vector<std::vector<std::string_view>> kOptionGroups = {
    {},
    // Selection.
    {"-s", "1"},
    {"-s", "3"},
    {"-s", "-1"},
    {"-r", "1", "3"},
    {"-r", "3", "1"},
    {"-f", "2"},
    {"-t", "2"},
    {"-R", "1,3:5,30"},
    {"-R", "0x2,07,,x"},
    {"-T", "ascan"},
    {"-T", "  "},
    {"-S"},
    {"-s", "2", "-S"},
    // Scan text.
    {"-H"},
    {"-b", "1"},
    {"-b", "3"},
    {"-B"},
    {"-#"},
    {"-c", "l"},
    {"-c", ""},
    {"-c", "sDtPl@#"},
    {"-i"},
    {"-1", "-H"},
    // Columns.
    {"-w", "1"},
    {"-w", "2:4,-1,-2"},
    {"-w", "-3:3"},
    {"-w", "#,@,="},
    {"-w", "="},
    {"-w", "=,det,#"},
    {"-w", "th,det"},
    {"-w", "theta, two theta,mon,epoch"},
    {"-w", "1,08,0x2,010"},
    {"-w", "1:4500"},
    {"-w", "1:"},
    {"-w", ""},
    {"-w", ",,a,,"},
    {"-w", "@,-1,#,h"},
    // Spectra.
    {"-Pn"},
    {"-Py"},
    {"-PMCADEV", "0"},
    {"-PMCADEV", "1"},
    {"-PMCADEV", "12"},
    {"-Pr", "1", "8"},
    {"-Pr", "3", "2"},
    {"-Pr", "0", "5"},
    {"-Pr", "2", "7", "-Pe", "3", "-Pa", "3"},
    {"-Pe", "2"},
    {"-Pe", "0"},
    {"-Pa", "2"},
    {"-Pa", "3"},
    {"-Pa", "10"},
    {"-PI", "1:3,5"},
    {"-PI", "0:2,9:12,4096:5000"},
    {"-PI", "1:2", "-Pa", "3"},
    {"-P@A"},
    {"-P@A", "-PI", "2"},
    {"-PR"},
    {"-PR", "-P0", "2", "-P1", "0.5"},
    {"-PR", "-P1", "0"},
    {"-PR", "-Pa", "4", "-Pe", "2"},
    {"-P0", "100"},
    {"-PM", kMca},
    {"-PM", kMca, "-Pn"},
    {"-PM", kMca, "-PR", "-PI", "1:2"},
    // Tables and listings.
    {"--csv"},
    {"--tsv", "-PR", "-PI", "1:2"},
    {"--csv", "-w", "=,det,#,@", "-Pe", "2"},
    {"--csv", "-Pa", "3", "-b", "2"},
    {"--list"},
    {"--list", "-T", "scan", "-S"},
    // Numbers from the input.
    {"-s", kInt},
    {"-r", kInt, kInt},
    {"-f", kInt, "-t", kInt},
    {"-R", kRange},
    {"--list", "-R", kRange},
    {"-b", kInt},
    {"-w", kInt},
    {"-w", kRange},
    {"-PMCADEV", kInt},
    {"-Pr", kInt, kInt},
    {"-Pe", kInt},
    {"-Pa", kInt},
    {"-PI", kRange},
    {"-PR", "-Pe", kInt, "-Pr", kInt, kInt},
    {"-Pa", kInt, "-Pe", kInt, "-Pr", kInt, kInt, "-PI", kRange},
    {"-PR", "-P0", kInt, "-P1", kInt},
    // Errors of the command line.
    {"-x"},
    {"-r", "1"},
    {"-L"},
};

struct Scratch {
  std::string inputDir;
  std::string outputDir;
  std::string inputName;
  std::string outputBase;
  std::string mcaPrefix;
};

std::string makeDir(const char* base) {
  std::string path = std::string(base) + "/scansift-fuzz-XXXXXX";
  if (mkdtemp(path.data()) == nullptr) abort();
  return path;
}

const Scratch& scratch() {
  static const Scratch s = [] {
    struct stat st;
    const char* base =
        stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0
            ? "/dev/shm"
            : (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
    Scratch r;
    r.inputDir = makeDir(base);
    r.outputDir = makeDir(base);
    r.inputName = r.inputDir + "/in.spec";
    r.outputBase = r.outputDir + "/o";
    r.mcaPrefix = r.inputDir + "/m";
    return r;
  }();
  return s;
}

void removeFilesIn(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  while (struct dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    unlink((dir + "/" + e->d_name).c_str());
  }
  closedir(d);
}

void removeScratch() {
  const Scratch& s = scratch();
  removeFilesIn(s.inputDir);
  removeFilesIn(s.outputDir);
  rmdir(s.inputDir.c_str());
  rmdir(s.outputDir.c_str());
}

// How the spec file is stored (see the top of the file).
enum class StreamKind { Plain, Gzip, Zstd, GzipCut, ZstdCut, GzipDamaged };
constexpr StreamKind kStreamKinds[] = {StreamKind::Plain,   StreamKind::Gzip,
                                       StreamKind::Zstd,    StreamKind::GzipCut,
                                       StreamKind::ZstdCut, StreamKind::GzipDamaged};
constexpr size_t kMiB = size_t{1} << 20;

void appendLe(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

uint32_t crc32(std::string_view text) {
  static const auto table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xffffffffu;
  for (unsigned char b : text) c = table[(c ^ b) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

// A gzip member of stored deflate blocks: as long as the text, and a real
// decoder reads it.
std::string gzipStored(std::string_view text) {
  std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
  size_t at = 0;
  do {
    size_t n = std::min<size_t>(text.size() - at, 65535);
    out.push_back(at + n == text.size() ? 1 : 0);  // BFINAL, BTYPE 00 (stored)
    appendLe(&out, static_cast<uint32_t>(n), 2);
    appendLe(&out, static_cast<uint32_t>(~n & 0xffff), 2);
    out.append(text.substr(at, n));
    at += n;
  } while (at < text.size());
  appendLe(&out, crc32(text), 4);
  appendLe(&out, static_cast<uint32_t>(text.size()), 4);
  return out;
}

// A zstd frame of raw blocks (window 128 KiB, no content size, no checksum).
std::string zstdRaw(std::string_view text) {
  std::string out("\x28\xb5\x2f\xfd\x00\x38", 6);
  size_t at = 0;
  do {
    size_t n = std::min<size_t>(text.size() - at, 128 * 1024);
    bool last = at + n == text.size();
    appendLe(&out, static_cast<uint32_t>(n << 3) | (last ? 1u : 0u), 3);  // raw block
    out.append(text.substr(at, n));
    at += n;
  } while (at < text.size());
  return out;
}

// The text of a compressed input: the bytes, a filler (one long blank line,
// or empty lines) up to just before `size`, the bytes again (so that they
// straddle that chunk boundary of the decode ring), then the end.
std::string expandedText(std::string_view bytes, size_t size, bool blankLine) {
  std::string text(bytes);
  text.push_back('\n');
  size_t fillTo = size - std::min(size, bytes.size() / 2 + 1);
  if (text.size() < fillTo) {
    if (blankLine) {
      text.append(fillTo - text.size() - 1, ' ');
      text.push_back('\n');
    } else {
      text.append(fillTo - text.size(), '\n');
    }
  }
  text.append(bytes);
  return text;
}

// The file for `kind`: over 1 MiB for every compressed kind. `size` is the
// length of the decoded text; `pick` chooses the cut or the damage.
std::string storedInput(StreamKind kind, std::string_view bytes, size_t size, uint32_t pick) {
  std::string text = expandedText(bytes, size, (pick & 1) != 0);
  bool gzip =
      kind == StreamKind::Gzip || kind == StreamKind::GzipCut || kind == StreamKind::GzipDamaged;
  std::string file = gzip ? gzipStored(text) : zstdRaw(text);
  switch (kind) {
    case StreamKind::GzipCut:
    case StreamKind::ZstdCut:
      // Cut anywhere past 1 MiB, so the decode thread still runs.
      file.resize(kMiB + 1 + pick % (file.size() - kMiB - 1));
      break;
    case StreamKind::GzipDamaged:
      if ((pick & 2) != 0) {
        file[file.size() - 8] ^= 0x5a;  // the CRC
      } else {
        file.append(bytes.empty() ? std::string_view("junk") : bytes);
      }
      break;
    default: break;
  }
  return file;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) abort();
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n <= 0) abort();
    data += n;
    size -= static_cast<size_t>(n);
  }
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // libFuzzer reads its flags after this call: add -close_fd_mask=3 unless
  // the caller chose a mask.
  bool maskGiven = false;
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp((*argv)[i], "-close_fd_mask=", 15) == 0) maskGiven = true;
  }
  if (!maskGiven) {
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    static char mask[] = "-close_fd_mask=3";
    args.insert(args.begin() + 1, mask);
    args.push_back(nullptr);
    *argv = args.data();
    *argc += 1;
  }
  // Some option combinations multiply the input (one row per channel, each
  // with the data part): a file-size limit keeps a run bounded, and the
  // program then reports the failed write as it must.
  struct rlimit limit = {size_t{256} << 20, size_t{256} << 20};
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, SIG_IGN);
  scratch();
  atexit(removeScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Scratch& s = scratch();
  uint8_t header[kHeaderBytes] = {};
  size_t headerSize = size < kHeaderBytes ? size : kHeaderBytes;
  std::memcpy(header, data, headerSize);
  data += headerSize;
  size -= headerSize;

  auto takeInt = [&]() {
    uint32_t bits = 0;
    size_t n = size < sizeof bits ? size : sizeof bits;
    std::memcpy(&bits, data, n);
    data += n;
    size -= n;
    return std::to_string(static_cast<int32_t>(bits));
  };
  std::vector<std::string> args = {"scansift", s.inputName};
  auto add = [&](const std::vector<std::string_view>& group) {
    for (std::string_view a : group) {
      if (a == kInt) {
        args.push_back(takeInt());
      } else if (a == kRange) {
        std::string low = takeInt();
        args.push_back(low + ":" + takeInt());
      } else if (a == kOut) {
        args.push_back(s.outputBase);
      } else if (a == kMca) {
        args.push_back(s.mcaPrefix);
      } else {
        args.emplace_back(a);
      }
    }
  };
  add(kOutputModes[header[0] % kOutputModes.size()]);
  bool separateFiles = false;
  for (size_t i = 1; i < kHeaderBytes; ++i) {
    const auto& group = kOptionGroups[header[i] % kOptionGroups.size()];
    for (std::string_view a : group) separateFiles |= a == kMca;
    add(group);
  }

  // Byte 0 past the output mode: the storage of the spec file and, for a
  // compressed one, its decoded size (a little over 1 to 5 MiB).
  size_t storage = header[0] / kOutputModes.size();
  StreamKind kind = kStreamKinds[storage % std::size(kStreamKinds)];
  if (kind == StreamKind::Plain) {
    writeFile(s.inputName, data, size);
  } else {
    size_t decoded = (1 + storage / std::size(kStreamKinds)) * kMiB + 4096;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string file = storedInput(kind, bytes, decoded, crc32(bytes));
    writeFile(s.inputName, reinterpret_cast<const uint8_t*>(file.data()), file.size());
  }
  if (separateFiles) {
    // The spectrum files of scan 1: before the first point, points 0 and 1.
    for (const char* suffix : {"_001_-01.mca", "_001_000.mca", "_001_001.mca"}) {
      writeFile(s.mcaPrefix + suffix, data, size);
    }
  }

  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  // 0: scans written; 1: an error reported; 2: a complete run that wrote no
  // scan. Anything else is a fault.
  int status = runScansift(static_cast<int>(args.size()), argv.data());
  if (status < 0 || status > 2) abort();

  removeFilesIn(s.outputDir);
  if (separateFiles) removeFilesIn(s.inputDir);
  return 0;
}
