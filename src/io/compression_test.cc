// Compressed input through InputStream: the parse must see exactly the
// bytes of the plain file, whatever the format, the stream boundaries, the
// chunks a pipe delivers and the buffer size; cut or damaged data must end
// in a failure, never in wrong bytes reported as a complete read.

#include "io/compression.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "io/decode/decoder.h"
#include "io/input_stream.h"
#include "support/test_io.h"

namespace {

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(SCANSIFT_FIXTURES_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Format {
  Compression format;
  const char* suffix;
  size_t magicLength;
};
const Format kFormats[] = {
    {Compression::Gzip, "gz", 2},
    {Compression::Bzip2, "bz2", 4},
    {Compression::Xz, "xz", 6},
    {Compression::Zstd, "zst", 4},
};

// Every byte the stream hands out, and how it ended.
struct Drained {
  std::string bytes;
  ReadFailure failure;
};

Drained drain(InputStream* in) {
  Drained d;
  for (;;) {
    std::string_view v = in->available();
    if (v.empty()) break;
    d.bytes.append(v);
    in->advance(v.size());
  }
  d.failure = in->readFailure();
  return d;
}

// A named temporary file holding `content`, removed at the end.
class TempFile {
 public:
  explicit TempFile(const std::string& content) {
    path_ = dir_.path() + "/input";
    dir_.write("input", content);
  }
  const std::string& path() const { return path_; }

 private:
  ScratchDir dir_;
  std::string path_;
};

Drained readFile(const std::string& content) {
  TempFile file(content);
  InputStream in(64);
  EXPECT_EQ(in.open(file.path()), 0);
  return drain(&in);
}

// The lines read through open() of a pipe fed `chunk` bytes a write.
std::vector<std::string> pipeLines(const std::string& content, size_t chunk, size_t capacity,
                                   Compression* format) {
  PipeSource source(content, chunk);
  InputStream in(capacity);
  EXPECT_EQ(in.open("/dev/fd/" + std::to_string(source.fd())), 0);
  *format = in.compression();
  std::vector<std::string> lines;
  std::string_view line;
  while (in.readLine(&line)) lines.emplace_back(line);
  EXPECT_FALSE(in.readFailed());
  return lines;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

TEST(DetectCompression, MagicNumbersAndTheirPrefixes) {
  struct Case {
    std::string head;
    Compression format;
    bool undecided;
  };
  const Case cases[] = {
      {"\x1f\x8b\x08", Compression::Gzip, false},
      {"\x1f", Compression::None, true},
      {"\x1f\x8c", Compression::None, false},
      {"BZh9", Compression::Bzip2, false},
      {"BZh1x", Compression::Bzip2, false},
      {"BZh0", Compression::None, false},
      {"BZ", Compression::None, true},
      {std::string("\xfd\x37zXZ\0", 6), Compression::Xz, false},
      {"\xfd\x37zXZ", Compression::None, true},
      {"\x28\xb5\x2f\xfd", Compression::Zstd, false},
      {"\x5a\x2a\x4d\x18", Compression::Zstd, false},  // a skippable frame
      {"\x60\x2a\x4d\x18", Compression::None, false},
      {"#F file", Compression::None, false},
      {"", Compression::None, true},
  };
  for (const Case& c : cases) {
    bool undecided = true;
    EXPECT_EQ(detectCompression(c.head, &undecided), c.format) << c.head;
    EXPECT_EQ(undecided, c.undecided) << c.head;
  }
}

TEST(CompressedInput, EveryFormatReadsAsThePlainFile) {
  const std::string plain = fixture("split_basic.spec");
  const std::vector<std::string> plainLines = splitLines(plain);
  for (const Format& f : kFormats) {
    if (!compressionBuiltIn(f.format)) {
      // A build without the library: the input ends at once, and says why.
      Drained d = readFile(fixture(std::string("compressed/basic.spec.") + f.suffix));
      EXPECT_EQ(d.bytes, "");
      EXPECT_EQ(d.failure.decode, DecodeFailure::NotBuiltIn);
      EXPECT_EQ(d.failure.format, f.format);
      continue;
    }
    // One stream, and several (the boundaries fall inside lines; the xz
    // file has stream padding between its streams).
    for (std::string name : {"basic", "basic_streams"}) {
      name = "compressed/" + name + ".spec." + f.suffix;
      std::string packed = fixture(name);
      ASSERT_FALSE(packed.empty()) << name;
      Drained whole = readFile(packed);  // a small regular file: decoded inline
      EXPECT_EQ(whole.bytes, plain) << name;
      EXPECT_FALSE(whole.failure.failed()) << name;
      for (size_t chunk : {1, 5, 4096}) {  // a pipe: decoded on the decode thread
        for (size_t capacity : {16, 1 << 20}) {
          Compression format = Compression::None;
          EXPECT_EQ(pipeLines(packed, chunk, capacity, &format), plainLines)
              << name << " " << chunk << " " << capacity;
          EXPECT_EQ(format, f.format);
        }
      }
    }
  }
}

TEST(CompressedInput, PlainInputThatBeginsLikeAMagicNumberKeepsItsBytes) {
  const std::string texts[] = {
      "", "\x1f", "\x1f#S 1\n", "BZ", "BZhx 1\n2\n", "\xfd\x37zX\n", "(\xb5/x\n", "#S 1\n"};
  for (const std::string& text : texts) {
    Drained d = readFile(text);
    EXPECT_EQ(d.bytes, text);
    EXPECT_FALSE(d.failure.failed());
    Compression format = Compression::Gzip;
    EXPECT_EQ(pipeLines(text, 1, 4, &format), splitLines(text)) << text;
    EXPECT_EQ(format, Compression::None);
  }
}

TEST(CompressedInput, CutAnywhereGivesAPrefixAndSaysCutShort) {
  const std::string plain = fixture("split_basic.spec");
  for (const Format& f : kFormats) {
    if (!compressionBuiltIn(f.format)) continue;
    std::string packed = fixture(std::string("compressed/basic.spec.") + f.suffix);
    for (size_t length = f.magicLength; length < packed.size(); ++length) {
      Drained d = readFile(packed.substr(0, length));
      EXPECT_EQ(plain.compare(0, d.bytes.size(), d.bytes), 0) << f.suffix << " " << length;
      EXPECT_EQ(d.failure.decode, DecodeFailure::CutShort) << f.suffix << " " << length;
      EXPECT_EQ(d.failure.format, f.format);
      EXPECT_EQ(d.failure.error, 0);
    }
  }
}

TEST(CompressedInput, DamageAnywhereFailsOrChangesNothing) {
  const std::string plain = fixture("split_basic.spec");
  for (const Format& f : kFormats) {
    if (!compressionBuiltIn(f.format)) continue;
    std::string packed = fixture(std::string("compressed/basic.spec.") + f.suffix);
    size_t failures = 0;
    for (size_t at = f.magicLength; at < packed.size(); ++at) {
      std::string damaged = packed;
      damaged[at] = static_cast<char>(damaged[at] ^ 0x55);
      Drained d = readFile(damaged);
      if (d.failure.failed()) {
        ++failures;
        EXPECT_NE(d.failure.decode, DecodeFailure::None) << f.suffix << " " << at;
        EXPECT_EQ(d.failure.format, f.format);
      } else {
        // Only bytes that no check covers (a gzip header's time stamp).
        EXPECT_EQ(d.bytes, plain) << f.suffix << " " << at;
      }
    }
    EXPECT_GT(failures, (packed.size() - f.magicLength) * 9 / 10) << f.suffix;
  }
}

TEST(CompressedInput, BytesAfterTheLastStreamAreTrailingData) {
  const std::string plain = fixture("split_basic.spec");
  for (const Format& f : kFormats) {
    if (!compressionBuiltIn(f.format)) continue;
    std::string packed = fixture(std::string("compressed/basic.spec.") + f.suffix);
    for (std::string tail : {"x", "\x1f", "garbage after the stream\n"}) {
      Drained d = readFile(packed + tail);
      EXPECT_EQ(d.bytes, plain) << f.suffix << " " << tail;
      EXPECT_EQ(d.failure.format, f.format);
      EXPECT_EQ(d.failure.decode, DecodeFailure::TrailingData) << f.suffix << " " << tail;
    }
  }
}

TEST(CompressedInput, XzStreamPaddingIsPassedOverInFoursOnly) {
  if (!compressionBuiltIn(Compression::Xz)) GTEST_SKIP();
  const std::string plain = fixture("split_basic.spec");
  const std::string packed = fixture("compressed/basic.spec.xz");
  const std::string four(4, '\0');
  struct Case {
    std::string input;
    std::string bytes;
    DecodeFailure failure;
  };
  const Case cases[] = {
      {packed + four, plain, DecodeFailure::None},
      {packed + four + four + packed, plain + plain, DecodeFailure::None},
      {packed + four + "junk", plain, DecodeFailure::TrailingData},
      {packed + std::string(3, '\0'), plain, DecodeFailure::Damaged},
      {packed + std::string(5, '\0') + packed, plain, DecodeFailure::Damaged},
  };
  for (const Case& c : cases) {
    Drained d = readFile(c.input);
    EXPECT_EQ(d.bytes, c.bytes) << c.input.size();
    EXPECT_EQ(d.failure.decode, c.failure) << c.input.size();
  }
}

// The write end of a pipe, kept by the test; open() reads the read end.
class ManualPipe {
 public:
  ManualPipe() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    read_ = fds[0];
    write_ = fds[1];
  }
  ~ManualPipe() {
    closeWriteEnd();
    ::close(read_);
  }
  std::string path() const { return "/dev/fd/" + std::to_string(read_); }
  void write(const std::string& bytes) {
    EXPECT_EQ(::write(write_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void closeWriteEnd() {
    if (write_ >= 0) ::close(write_);
    write_ = -1;
  }

 private:
  int read_;
  int write_;
};

TEST(CompressedInput, ClosingStopsADecodeThreadThatWaitsForAPipe) {
  if (!compressionBuiltIn(Compression::Gzip)) GTEST_SKIP();
  ManualPipe pipe;
  pipe.write(fixture("compressed/basic.spec.gz"));  // the writer never closes
  InputStream in;
  ASSERT_EQ(in.open(pipe.path()), 0);
  std::string_view line;
  ASSERT_TRUE(in.readLine(&line));
  EXPECT_EQ(line, "#F /data/gesi");
  in.close();  // returns: the thread waiting in poll(2) was woken
  EXPECT_FALSE(in.isOpen());
}

TEST(CompressedInput, DecodeThreadHandsOverManyChunksInOrderAndStopsWhenTheRingIsFull) {
  if (!compressionBuiltIn(Compression::Zstd)) GTEST_SKIP();
  // 16.7 MB of text (600 times the same 1000 lines) in a 2 KiB file: the
  // decoder fills its ring long before the reader is done.
  const std::string packed = fixture("compressed/repeated_block.txt.zst");
  {
    PipeSource source(packed, 4096);
    InputStream in(1 << 16);
    ASSERT_EQ(in.open("/dev/fd/" + std::to_string(source.fd())), 0);
    std::string_view line;
    size_t count = 0;
    bool inOrder = true;
    while (in.readLine(&line)) {
      inOrder = inOrder && line == "line " + std::to_string(count % 1000) + " of a block of 1000";
      ++count;
    }
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(count, 600000u);
    EXPECT_FALSE(in.readFailed());
  }
  ManualPipe pipe;
  pipe.write(packed);
  InputStream in;
  ASSERT_EQ(in.open(pipe.path()), 0);
  std::string_view line;
  ASSERT_TRUE(in.readLine(&line));
  EXPECT_EQ(line, "line 0 of a block of 1000");
  in.close();  // returns: the decoder waiting for a free chunk was stopped
}

// A hook that, when the reader would wait, feeds the pipe the next piece
// (as a writer that waits for the reader's output would) and counts.
struct FeedingHook {
  ManualPipe* pipe;
  std::vector<std::string> pieces;  // written one per flush; the end closes the pipe
  int flushes = 0;

  FlushHook hook() {
    return {[] { return true; },
            [this] {
              if (flushes < static_cast<int>(pieces.size())) pipe->write(pieces[flushes]);
              if (++flushes >= static_cast<int>(pieces.size())) pipe->closeWriteEnd();
            }};
  }
};

TEST(InputStreamFlushHook, RunsOnlyBeforeAReadOfAPipeThatWouldWait) {
  ManualPipe pipe;
  pipe.write("a\n");
  FeedingHook feeder{&pipe, {"b\n"}};
  InputStream in;
  in.setFlushHook(feeder.hook());
  ASSERT_EQ(in.open(pipe.path()), 0);
  std::string_view line;
  ASSERT_TRUE(in.readLine(&line));
  EXPECT_EQ(line, "a");
  EXPECT_EQ(feeder.flushes, 0);  // "a\n" was there: no wait, no flush
  ASSERT_TRUE(in.readLine(&line));
  EXPECT_EQ(line, "b");
  EXPECT_EQ(feeder.flushes, 1);
  EXPECT_FALSE(in.readLine(&line));
  EXPECT_EQ(feeder.flushes, 1);  // the end was there at once
}

TEST(InputStreamFlushHook, NotRunWithoutPendingOutputNorOnARegularFile) {
  int asked = 0;
  int flushed = 0;
  FlushHook hook{[&] { return ++asked, false; }, [&] { ++flushed; }};
  {
    PipeSource source("a\nb\n", 1);
    InputStream in(4);
    in.setFlushHook(hook);
    ASSERT_EQ(in.open("/dev/fd/" + std::to_string(source.fd())), 0);
    EXPECT_EQ(drain(&in).bytes, "a\nb\n");
    EXPECT_GT(asked, 0);
    EXPECT_EQ(flushed, 0);
  }
  asked = 0;
  TempFile file("a\nb\n");
  InputStream in(4);
  in.setFlushHook(hook);
  ASSERT_EQ(in.open(file.path()), 0);
  EXPECT_EQ(drain(&in).bytes, "a\nb\n");
  EXPECT_EQ(asked, 0);
}

TEST(InputStreamFlushHook, RunsWhileACompressedPipeWaits) {
  if (!compressionBuiltIn(Compression::Gzip)) GTEST_SKIP();
  // Two gzip members: "#S 1\n" and "1 2\n" (gzip -n).
  const std::string first(
      "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x53\x0e\x56\x30\xe4\x02\x00"
      "\xc9\xaa\x3e\x87\x05\x00\x00\x00",
      25);
  const std::string second(
      "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x33\x54\x30\xe2\x02\x00"
      "\x57\xbb\x3b\x5c\x04\x00\x00\x00",
      24);
  ManualPipe pipe;
  pipe.write(first);
  FeedingHook feeder{&pipe, {second}};
  InputStream in;
  in.setFlushHook(feeder.hook());
  ASSERT_EQ(in.open(pipe.path()), 0);
  std::vector<std::string> lines;
  std::string_view line;
  while (in.readLine(&line)) lines.emplace_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"#S 1", "1 2"}));
  EXPECT_GE(feeder.flushes, 1);
  EXPECT_FALSE(in.readFailed());
}

}  // namespace
