/*
 * Which formats can be decoded is settled at build time. compressionBuiltIn answers from the
 * SCANSIFT_HAVE_* switches, and makeDecoder uses the same switches to pass the call to one
 * library's maker function. A new format needs its case in both, or the two answers drift apart.
 */
#include "io/decoder.h"

#include "io/decoders.h"

bool compressionBuiltIn(Compression format) {
  switch (format) {
    case Compression::None: return true;
    case Compression::Gzip:
#if defined(SCANSIFT_HAVE_ISAL) || defined(SCANSIFT_HAVE_ZLIB)
      return true;
#else
      return false;
#endif
    case Compression::Bzip2:
#ifdef SCANSIFT_HAVE_BZIP2
      return true;
#else
      return false;
#endif
    case Compression::Xz:
#ifdef SCANSIFT_HAVE_LZMA
      return true;
#else
      return false;
#endif
    case Compression::Zstd:
#ifdef SCANSIFT_HAVE_ZSTD
      return true;
#else
      return false;
#endif
  }
  return false;
}

std::unique_ptr<Decoder> makeDecoder(Compression format, [[maybe_unused]] ReadFailure* failure) {
  switch (format) {
    // Plain bytes need no decoder: None falls through to the null return with *failure untouched,
    // although compressionBuiltIn(None) is true. A null result alone therefore does not mean that
    // the build lacks the format.
    case Compression::None: break;
    case Compression::Gzip:
      // ISA-L's inflate is about 2.5 times as fast as zlib's here; zlib is
      // the fallback where ISA-L is not packaged.
#if defined(SCANSIFT_HAVE_ISAL)
      return makeIsalGzipDecoder(failure);
#elif defined(SCANSIFT_HAVE_ZLIB)
      return makeZlibGzipDecoder(failure);
#else
      break;
#endif
    case Compression::Bzip2:
#ifdef SCANSIFT_HAVE_BZIP2
      return makeBzip2Decoder(failure);
#else
      break;
#endif
    case Compression::Xz:
#ifdef SCANSIFT_HAVE_LZMA
      return makeXzDecoder(failure);
#else
      break;
#endif
    case Compression::Zstd:
#ifdef SCANSIFT_HAVE_ZSTD
      return makeZstdDecoder(failure);
#else
      break;
#endif
  }
  return nullptr;
}
