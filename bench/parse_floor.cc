// parse_floor: the floor of reading a spec file's numbers. Reads the file
// with read(2) into one buffer, and parses every word of every data line
// (a non-empty line that begins neither with '#' nor with '@') into one
// array of doubles with std::from_chars, nothing else: no scans, no labels.
//
//   parse_floor FILE            prints values, seconds
//   parse_floor --strtod FILE   the same with strtod, for comparison

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  bool useStrtod = argc > 2 && std::strcmp(argv[1], "--strtod") == 0;
  const char* path = argv[argc - 1];
  if (argc < 2) {
    std::fprintf(stderr, "usage: parse_floor [--strtod] FILE\n");
    return 1;
  }
  auto start = std::chrono::steady_clock::now();
  int fd = open(path, O_RDONLY);
  if (fd < 0) {
    std::perror(path);
    return 1;
  }
  std::string text;
  off_t size = lseek(fd, 0, SEEK_END);
  lseek(fd, 0, SEEK_SET);
  if (size > 0) text.reserve(static_cast<size_t>(size) + (size_t{1} << 24) + 1);
  for (;;) {
    size_t have = text.size();
    text.resize(have + (size_t{1} << 24));
    ssize_t n = read(fd, text.data() + have, size_t{1} << 24);
    text.resize(have + (n > 0 ? static_cast<size_t>(n) : 0));
    if (n <= 0) break;
  }
  close(fd);
  text.push_back('\n');
  std::vector<double> values;
  values.reserve(text.size() / 6);
  const char* p = text.data();
  const char* end = p + text.size();
  double sum = 0;
  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
    if (*p != '#' && *p != '@' && nl != p) {
      const char* q = p;
      while (q < nl) {
        while (q < nl && (*q == ' ' || *q == '\t' || *q == '\r')) ++q;
        if (q == nl) break;
        double v;
        if (useStrtod) {
          char* after;
          v = std::strtod(q, &after);
          q = after > q ? after : q + 1;
          while (q < nl && *q != ' ' && *q != '\t' && *q != '\r') ++q;
        } else {
          const char* w = q;
          while (q < nl && *q != ' ' && *q != '\t' && *q != '\r') ++q;
          std::from_chars(w, q, v);
        }
        values.push_back(v);
      }
    }
    p = nl + 1;
  }
  for (double v : values) sum += v;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu values, %.3f s (sum %g)\n", values.size(), seconds, sum);
  return 0;
}
