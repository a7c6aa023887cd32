#pragma once

// ByteSource: where InputStream takes its bytes from when they do not come
// straight from read(2), as for a compressed input. FlushHook: what the
// reader runs before a read that may wait for data to arrive.

#include <cstddef>
#include <functional>

#include "io/read_failure.h"

// Given to InputStream by its owner, which knows what output is held back.
// `pending` tells whether there is any; `flush` writes it out. The stream
// calls them on its own thread, only before a read that would wait.
struct FlushHook {
  std::function<bool()> pending;
  std::function<void()> flush;

  bool active() const { return pending && flush; }
  void flushPending() const {
    if (active() && pending()) flush();
  }
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Copies up to `size` (> 0) bytes into `dst` and returns their number; 0
  // at the end of the data or after a failure (failure() then tells).
  // `hook` is run before the call waits for data.
  virtual size_t read(char* dst, size_t size, const FlushHook& hook) = 0;
  virtual ReadFailure failure() const = 0;
};
