#pragma once

// Helpers of the unit tests: a pipe fed by a thread in chunks of a given
// size, an InputStream over a given text, a BufferedWriter whose output can
// be read back, a scratch directory and the text of a file.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "io/buffered_writer.h"
#include "io/input_stream.h"

// The read end of a pipe into which a thread writes `text`, `chunk` bytes a
// write, so that readers see data arrive in pieces.
class PipeSource {
 public:
  PipeSource(std::string text, size_t chunk) {
    int fds[2];
    if (pipe(fds) != 0) fds[0] = fds[1] = -1;
    readFd_ = fds[0];
    writer_ = std::thread([text = std::move(text), chunk, fd = fds[1]] {
      for (size_t i = 0; i < text.size(); i += chunk) {
        size_t n = std::min(chunk, text.size() - i);
        if (write(fd, text.data() + i, n) != static_cast<ssize_t>(n)) break;
      }
      close(fd);
    });
  }
  ~PipeSource() {
    close(readFd_);
    writer_.join();
  }
  PipeSource(const PipeSource&) = delete;
  PipeSource& operator=(const PipeSource&) = delete;
  int fd() const { return readFd_; }

 private:
  int readFd_;
  std::thread writer_;
};

// An InputStream reading `text` from an unlinked temporary file.
class TextInput {
 public:
  explicit TextInput(std::string_view text, size_t capacity = 64) : stream_(capacity) {
    file_ = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
    std::rewind(file_);
    stream_.attach(fileno(file_));
  }
  ~TextInput() {
    stream_.close();
    std::fclose(file_);
  }
  InputStream* stream() { return &stream_; }
  // Everything not read yet.
  std::string rest() {
    std::string all;
    std::string_view line;
    while (stream_.readLine(&line)) {
      all.append(line);
      all.push_back('\n');
    }
    return all;
  }

 private:
  std::FILE* file_;
  InputStream stream_;
};

// A BufferedWriter into an unlinked temporary file; text() flushes and reads
// everything written so far.
class CapturedOutput {
 public:
  CapturedOutput() {
    file_ = std::tmpfile();
    writer_.attach(fileno(file_));
  }
  ~CapturedOutput() { std::fclose(file_); }
  BufferedWriter* writer() { return &writer_; }
  std::string text() {
    (void)writer_.flush();
    std::string all;
    std::rewind(file_);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) all.append(buffer, n);
    return all;
  }

 private:
  std::FILE* file_;
  BufferedWriter writer_{256};
};

// A fresh directory, removed with its contents at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "scansift-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }
  void write(const std::string& name, std::string_view content) const {
    std::ofstream(path_ + "/" + name, std::ios::binary) << content;
  }

 private:
  std::string path_;
};

// Everything in the file at `path`, or "(missing)" when it cannot be opened.
inline std::string fileText(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return "(missing)";
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}
