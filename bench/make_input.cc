// make_input: writes a large, realistic SPEC data file for the benchmark.
//
//   make_input --size 1G --out big.spec               about 1 GiB, no spectra
//   make_input --size 1G --mca 1024 --out mca.spec    1024-channel @A spectra
//   make_input --scans 200 --seed 7 --out -           200 scans to stdout
//
// The bytes depend only on the options (not on the clock, the machine or the
// output name): the same --seed gives the same file. The file has a header
// (#F #E #D #C and four #O rows of motor names separated by two blanks),
// then scans numbered from 1 of the kinds ascan, dscan, a2scan, mesh, hklscan
// and timescan, each with #S #D #T #G0 #Q #P0..#P3 #N #L, its data lines and a
// closing empty line. A few scans are cut short with a "Scan aborted" comment,
// a few comment lines stand between scans, and with --mca every data line is
// followed by an @A spectrum of 16 channels to a line with backslash
// continuations.
//
// Numbers are formatted by hand (no printf per value), and the text goes out
// through one big buffer with write(2), so a GiB takes a few seconds.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Random numbers: xoshiro256** seeded through splitmix64, so the stream is the
// same on every platform (std::uniform_*_distribution is not).

class Rng {
 public:
  // Expands one seed into the four state words. The mixing steps are reversible and the four
  // inputs differ, so the four words differ too and at most one can be zero. xoshiro needs this,
  // because an all-zero state would stay zero for good, and it makes seed 0 usable.
  explicit Rng(uint64_t seed) {
    for (auto& word : state_) {
      seed += 0x9e3779b97f4a7c15ULL;
      uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      word = z ^ (z >> 31);
    }
  }

  uint64_t next() {
    // The result is taken from state_[1] before the update below. The order of the xors matters:
    // each uses words that earlier lines have already changed, and a swap would change the bytes
    // of every generated file.
    const uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
  }

  // Uniform in [0, 1).
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
  // Uniform integer in [lo, hi].
  int between(int lo, int hi) {
    // REQUIRES: lo <= hi. With lo == hi the span is 1 and a draw is still spent; with hi == lo - 1
    // the span would be 0 and the modulo a division by zero.
    const auto span = static_cast<uint64_t>(hi - lo) + 1;
    return lo + static_cast<int>(next() % span);
  }
  // Spends one draw whatever p is, so changing a probability does not shift the draws that follow
  // unless the outcome changes.
  bool chance(double p) { return unit() < p; }
  double gauss() {
    // Box-Muller transform. unit() can return 0 but not 1, so 1 - unit() lies in (0, 1] and the
    // logarithm stays finite. The second normal value that the two draws could give is dropped,
    // which keeps the generator free of extra state.
    const double u1 = 1.0 - unit();
    const double u2 = unit();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
  }
  template <typename T, size_t N>
  const T& pick(const std::array<T, N>& items) {
    return items[next() % N];
  }

 private:
  // REQUIRES: 0 < k < 64, since k == 0 would shift by 64, which is undefined. The callers pass 7
  // and 45.
  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::array<uint64_t, 4> state_{};
};

// ---------------------------------------------------------------------------
// Number formatting into a raw buffer. Each routine writes at p and returns
// the end; the caller guarantees room (a number takes at most 32 bytes).

constexpr std::array<uint64_t, 20> kPow10i = [] {
  std::array<uint64_t, 20> table{};
  uint64_t v = 1;
  for (auto& entry : table) {
    entry = v;
    // The multiplication after the last entry, 10^19, wraps around. That is defined for unsigned
    // values, so it is allowed in a constant expression, and the wrapped value is not stored.
    v *= 10;
  }
  return table;
}();

constexpr std::array<double, 81> kPow10 = [] {
  // Entry e + 40 holds 10^e: index 43 is 1000 and index 37 is 0.001. The negative powers are
  // reciprocals of the positive ones, so the rounding errors of repeated division by ten do not
  // pile up.
  std::array<double, 81> table{};
  double v = 1;
  for (int i = 40; i < 81; ++i, v *= 10) table[static_cast<size_t>(i)] = v;
  v = 1;
  for (int i = 40; i >= 0; --i, v *= 10) table[static_cast<size_t>(i)] = 1.0 / v;
  return table;
}();

// 10^e for -40 <= e <= 40.
double pow10(int e) { return kPow10[static_cast<size_t>(std::clamp(e, -40, 40) + 40)]; }

// The two digits of a value v below 100 stand at 2 * v and 2 * v + 1: 42 is found at characters 84
// and 85.
const char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Zero counts as one digit. The bound n < 20 keeps the lookup inside kPow10i, and 20 digits are
// enough for the largest 64-bit value.
int digitCount(uint64_t v) {
  int n = 1;
  while (n < 20 && v >= kPow10i[static_cast<size_t>(n)]) ++n;
  return n;
}

// Writes the `width` lowest decimal digits of v at p, zero-padded (divisions by
// constants only, which the compiler turns into multiplications).
char* putDigits(char* p, uint64_t v, int width) {
  // Fills from the right, two digits per division: 12345 at width 5 stores 45, then 23, then the
  // single 1. Digits above the width are dropped, so the caller must pass a width that is large
  // enough.
  char* q = p + width;
  while (q - p >= 2) {
    const auto pair = static_cast<size_t>(v % 100) * 2;
    v /= 100;
    *--q = kDigitPairs[pair + 1];
    *--q = kDigitPairs[pair];
  }
  // An odd width leaves one position, which takes the last remaining digit.
  if (q > p) *--q = static_cast<char>('0' + v % 10);
  return p + width;
}

char* putUnsigned(char* p, uint64_t v) { return putDigits(p, v, digitCount(v)); }

char* putInt(char* p, int64_t v) {
  if (v < 0) {
    *p++ = '-';
    return putUnsigned(p, static_cast<uint64_t>(-v));
  }
  return putUnsigned(p, static_cast<uint64_t>(v));
}

// Rounds a >= 0 to the nearest integer (values stay far below 2^63).
uint64_t roundToInt(double a) { return static_cast<uint64_t>(a + 0.5); }

// Like printf "%.<decimals>f" (decimals <= 8) for |x| < 1e10.
char* putFixed(char* p, double x, int decimals) {
  // Works on the value as an integer count of the last decimal place. For -0.42 with 3 decimals,
  // scaled is 420, n is 4, the digits are 0420 and the text is -0.420.
  const uint64_t scaled = roundToInt(std::fabs(x) * pow10(decimals));
  // The sign depends on the rounded value, so -0.0001 with 3 decimals comes out as 0.000 and not
  // as -0.000.
  if (x < 0 && scaled != 0) *p++ = '-';
  char digits[24];
  // At least decimals + 1 digits, so one digit always stands before the point.
  const int n = std::max(digitCount(scaled), decimals + 1);
  putDigits(digits, scaled, n);
  const int whole = n - decimals;
  std::memcpy(p, digits, static_cast<size_t>(whole));
  p += whole;
  if (decimals > 0) {
    *p++ = '.';
    std::memcpy(p, digits + whole, static_cast<size_t>(decimals));
    p += decimals;
  }
  return p;
}

// Like printf "%.<precision>g" (1 <= precision <= 17), the form SPEC uses for
// most values: 43.6355, -0.00140322, 1.234e-05, 297.
char* putGeneral(char* p, double x, int precision = 6) {
  // Zero has no decimal exponent, and NaN and infinity have no digits, so these leave before the
  // exponent is computed. They are written as 0, which differs from printf for NaN and infinity.
  if (x == 0.0 || !std::isfinite(x)) {
    *p++ = '0';
    return p;
  }
  if (x < 0) *p++ = '-';
  const double a = std::fabs(x);
  // Decimal exponent from the binary one, corrected by one comparison each way.
  uint64_t bits = 0;
  std::memcpy(&bits, &a, sizeof bits);
  // The exponent field of an IEEE double with its bias of 1023 removed, so a lies in [2^e2,
  // 2^(e2+1)).
  const int e2 = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
  // 78913 / 2^18 is about 0.30103. For a = 12, e2 is 3 and the estimate is 0; the next line sees
  // 12 >= 10 and makes it 1. The shift has to round down for negative values too: 0.05 has e2 =
  // -5, about -1.5 before rounding, and gives -2.
  int e = (e2 * 78913) >> 18;  // floor(e2 * log10(2))
  if (a >= pow10(e + 1)) ++e;
  if (a < pow10(e)) --e;
  // Brings the value to an integer of exactly `precision` digits: 43.6355 has e = 1 and is
  // multiplied by 10^4, giving 436355. pow10() clamps its argument, so e + 1 and precision - 1 - e
  // must stay within -40..40.
  uint64_t scaled = roundToInt(a * pow10(precision - 1 - e));
  // For 999999.7 at precision 6 the rounding gives 1000000, seven digits. Dividing by ten and
  // raising e restores six digits, and the value is then written as 1e+06.
  if (scaled >= kPow10i[static_cast<size_t>(precision)]) {  // rounded up to 10^precision
    scaled /= 10;
    ++e;
  }
  char d[24];
  putDigits(d, scaled, precision);
  // Trailing zeros are not written, as with %g: 297 is held as 297000, of which three digits are
  // significant.
  int significant = precision;
  while (significant > 1 && d[significant - 1] == '0') --significant;

  if (e < -4 || e >= precision) {  // d.ddddde-XX
    *p++ = d[0];
    if (significant > 1) {
      *p++ = '.';
      std::memcpy(p, d + 1, static_cast<size_t>(significant - 1));
      p += significant - 1;
    }
    *p++ = 'e';
    *p++ = e < 0 ? '-' : '+';
    const int ae = e < 0 ? -e : e;
    // The exponent has at least two digits, as in printf: 1e-05 and not 1e-5.
    return putDigits(p, static_cast<uint64_t>(ae), ae < 100 ? 2 : 3);
  }
  if (e >= 0) {  // ddd.ddd
    // Since e < precision, the digits before the point are all in d, including zeros that the
    // significant count left out: 100 has one significant digit but copies three characters.
    const int whole = e + 1;
    std::memcpy(p, d, static_cast<size_t>(whole));
    p += whole;
    if (significant > whole) {
      *p++ = '.';
      std::memcpy(p, d + whole, static_cast<size_t>(significant - whole));
      p += significant - whole;
    }
    return p;
  }
  // 0.000ddd
  *p++ = '0';
  *p++ = '.';
  // 0.00140322 has e = -3, so two zeros come between the point and the first digit.
  for (int z = -e - 1; z > 0; --z) *p++ = '0';
  std::memcpy(p, d, static_cast<size_t>(significant));
  return p + significant;
}

// ---------------------------------------------------------------------------
// Growable text buffer with unchecked writes after room(n).

class Text {
 public:
  // Returns a pointer where at least n bytes may be written.
  char* room(size_t n) {
    // Doubling keeps the cost of many small appends low; the extra 64 KiB gives an empty buffer a
    // useful first size. The resize may move the storage, so a pointer from an earlier call must
    // not be used after a later one.
    if (data_.size() - used_ < n) data_.resize(std::max(data_.size() * 2, used_ + n + (1 << 16)));
    return data_.data() + used_;
  }
  // `end` must come from writing into the latest room(). Until this call the bytes written there
  // do not count as text.
  void commit(char* end) { used_ = static_cast<size_t>(end - data_.data()); }
  void add(std::string_view s) {
    char* p = room(s.size());
    std::memcpy(p, s.data(), s.size());
    used_ += s.size();
  }
  void addChar(char c) {
    *room(1) = c;
    ++used_;
  }
  // 32 bytes cover the longest form: at precision 17 a sign, 17 digits, a point and an exponent
  // such as e-100 make 24.
  void addGeneral(double x, int precision = 6) { commit(putGeneral(room(32), x, precision)); }
  void addInt(int64_t v) { commit(putInt(room(24), v)); }
  size_t size() const { return used_; }
  // Keeps the storage. n must not exceed size(). main() uses this both to take back a whole scan
  // and to empty the buffer after a flush.
  void truncate(size_t n) { used_ = n; }
  const char* data() const { return data_.data(); }

 private:
  std::vector<char> data_;
  size_t used_ = 0;
};

// ---------------------------------------------------------------------------
// The instrument: motors of the #O rows, counters of the #L lines, texts.

struct Motor {
  const char* name;      // as in #O and #L
  const char* mnemonic;  // as in scan commands
  double typical;        // usual position
  double halfWidth;      // usual half-width of a scan over it
};

// The order is part of the format: entry row * 8 + k is motor k of that #O row and of the matching
// #P row, and kScannedMotors refers to entries by index. Inserting a motor shifts both.
constexpr std::array<Motor, 32> kMotors = {{
    // #O0
    {"Two Theta", "tth", 40.0, 2.0},
    {"Theta", "th", 20.0, 1.0},
    {"Chi", "chi", 90.0, 2.0},
    {"Phi", "phi", 0.0, 5.0},
    {"Nu", "nu", 0.0, 1.0},
    {"Mu", "mu", 0.0, 0.5},
    {"Sample X", "samx", 0.0, 1.0},
    {"Sample Y", "samy", 0.0, 1.0},
    // #O1
    {"Sample Z", "samz", 2.5, 0.5},
    {"Table Height", "tabz", 120.0, 2.0},
    {"Table Tilt", "tabt", 0.0, 0.2},
    {"Slit1 Top", "s1t", 0.5, 0.3},
    {"Slit1 Bottom", "s1b", -0.5, 0.3},
    {"Slit1 Hgap", "s1hg", 1.0, 0.5},
    {"Slit1 Vgap", "s1vg", 0.2, 0.1},
    {"Det Dist", "ddist", 650.0, 5.0},
    // #O2
    {"Mono Theta", "mth", 11.4, 0.05},
    {"Energy", "energy", 10.0, 0.1},
    {"Mono Pitch", "mpitch", 0.0, 0.01},
    {"Mirror Y", "miry", 3.0, 0.5},
    {"Mirror Angle", "mirang", 2.8, 0.1},
    {"Attenuator", "att", 0.0, 4.0},
    {"Filter", "filt", 0.0, 3.0},
    {"Beam Stop", "bstop", 12.0, 1.0},
    // #O3
    {"Slit2 Hgap", "s2hg", 0.8, 0.4},
    {"Slit2 Vgap", "s2vg", 0.1, 0.05},
    {"Slit2 Hoff", "s2ho", 0.0, 0.2},
    {"Slit2 Voff", "s2vo", 0.0, 0.2},
    {"Analyzer", "ana", 15.0, 0.5},
    {"Ana Tth", "atth", 30.0, 1.0},
    {"Cryo Z", "cryoz", 5.0, 1.0},
    {"Delta", "del", 30.0, 2.0},
}};
// The number of rows is kMotors.size() / kMotorsPerRow, here 32 / 8 = 4. The motor count must stay
// a multiple of this, or the motors of the last, partial row would be left out of the header and
// the scans.
constexpr size_t kMotorsPerRow = 8;

// Motors that scans move, as indexes into kMotors, repeated by how often.
constexpr std::array<uint8_t, 40> kScannedMotors = {
    1, 1, 1, 1, 1, 1, 0, 0,  0,  0,  2,  2, 2, 3,  3,  3,  6, 6,  6,  6,
    7, 7, 7, 7, 8, 8, 8, 17, 17, 13, 14, 5, 4, 31, 31, 28, 9, 19, 30, 1};

// Decides how value() prints a counter: Counts as an integer, Current with four significant
// digits, Ratio with four decimals, Fixed2 and Fixed3 with two and three.
enum class Style : uint8_t { Counts, Current, Ratio, Fixed2, Fixed3 };

// `scale` is the typical reading, around which value() scatters by 3 percent for Counts and 1
// percent for the other styles. For Counts it is a rate per second, which scan() multiplies by the
// counting time.
struct Counter {
  const char* label;
  Style style;
  double scale;
};

constexpr std::array<Counter, 28> kCounters = {{
    {"I0", Style::Current, 2e-6},
    {"I1", Style::Current, 4e-7},
    {"Ion Ch 1", Style::Counts, 5e4},
    {"Ion Ch 2", Style::Counts, 2e4},
    {"Diode", Style::Ratio, 0.6},
    {"Fluo Det", Style::Counts, 3e3},
    {"ROI 1", Style::Counts, 800},
    {"ROI 2", Style::Counts, 300},
    {"ROI 3", Style::Counts, 120},
    {"ROI 4", Style::Counts, 40},
    {"ROI 5", Style::Counts, 9},
    {"ROI 6", Style::Counts, 2},
    {"Ring Current", Style::Fixed3, 199.7},
    {"Sample Temp", Style::Fixed2, 297.3},
    {"Filter Trans", Style::Ratio, 0.35},
    {"Dead Time", Style::Ratio, 0.04},
    {"Icr", Style::Counts, 2.4e4},
    {"Ocr", Style::Counts, 2.2e4},
    {"Ccd Sum", Style::Counts, 4e7},
    {"Ccd Max", Style::Counts, 6e4},
    {"Lock In", Style::Current, 3e-5},
    {"Keithley 1", Style::Current, 8e-9},
    {"Beam X", Style::Fixed3, 1.25},
    {"Beam Y", Style::Fixed3, -0.42},
    {"apd", Style::Counts, 1.5e3},
    {"pin", Style::Counts, 7e2},
    {"vct3", Style::Counts, 1e5},
    {"Transm", Style::Ratio, 0.8},
}};

constexpr std::array<const char*, 8> kComments = {
    "Mode reset from 1 to 2.",        "do ./align.mac.",
    "Freezing Phi at 0.125.",         "Sample changed to S17.",
    "Beam lost, waiting for refill.", "Temperature set to 120.5 K.",
    "Attenuator 3 inserted.",         "Energy calibrated, offset -0.42 eV.",
};

// Repeated entries act as weights: one second is drawn three times out of eight.
constexpr std::array<double, 8> kCountTimes = {0.1, 0.2, 0.5, 1, 1, 1, 2, 5};

enum class Kind { Ascan, Dscan, A2scan, Mesh, Hklscan, Timescan };

Kind pickKind(Rng& rng) {
  const int r = rng.between(0, 99);  // weights 30 25 12 8 12 13
  // Each bound is the running sum of the weights, so the tests must stay in this order: r = 60
  // passes 30 and 55, is below 67 and gives an a2scan. The weights must add up to 100.
  if (r < 30) return Kind::Ascan;
  if (r < 55) return Kind::Dscan;
  if (r < 67) return Kind::A2scan;
  if (r < 75) return Kind::Mesh;
  if (r < 87) return Kind::Hklscan;
  return Kind::Timescan;
}

// How one column's value is made for point i.
enum class Source : uint8_t { Linear, Grid, Epoch, Constant, Counter, Peak };

// One record serves all sources: value() switches on `source` and reads just the fields that this
// source uses, while the others keep their defaults.
struct Column {
  Source source;
  Style style = Style::Counts;                   // for Counter
  double start = 0, step = 0;                    // Linear, Grid (start + step * index), Epoch
  int period = 1, divisor = 1;                   // Grid: index = (i / divisor) % period
  double scale = 0;                              // Counter; Peak height
  double centre = 0, width = 1, background = 0;  // Peak
};

constexpr int kMcaProfiles = 8;  // distinct spectrum shapes per file
// Must be a power of two, because spectrum() picks a variant with the mask kMcaDraws - 1. With 16
// variants a pick takes 4 bits, so one 64-bit random number serves 16 channels; another value
// needs the shift and the refill there changed as well.
constexpr int kMcaDraws = 16;    // noisy variants kept per channel
// The longest text is 9 digits and the 3 bytes of a continuation, 12 in all, which leaves the last
// byte free for the length.
constexpr size_t kSlot = 16;     // bytes per stored channel text (last byte: length)

struct Options {
  // The largest value stands for no limit. main() insists that at least one of the two limits is
  // given, because otherwise its loop would have no end.
  uint64_t sizeLimit = UINT64_MAX;
  uint64_t scanLimit = UINT64_MAX;
  int mcaChannels = 0;
  uint64_t seed = 1;
  std::string out;
  bool quiet = false;
};

// Simulates one measuring session. The random stream, the clock, the motor positions and hkl_
// carry over from scan to scan, so the text of a scan depends on the calls before it. The caller
// writes the header first and then the scans in order. An added, removed or reordered draw changes
// the bytes that follow it.
class SpecWriter {
 public:
  SpecWriter(uint64_t seed, int mcaChannels) : rng_(seed), seed_(seed), mca_(mcaChannels) {
    // The session starts at a time drawn from the seed, between 1.6e9 and 1.7e9 seconds after
    // 1970, and not at the time of the run, so that equal options give equal bytes.
    epoch0_ = 1600000000 + static_cast<int64_t>(rng_.next() % 100000000);
    now_ = static_cast<double>(epoch0_) + rng_.uniform(30, 600);
    for (size_t i = 0; i < kMotors.size(); ++i)
      positions_[i] =
          round4(kMotors[i].typical + rng_.uniform(-kMotors[i].halfWidth, kMotors[i].halfWidth));
    // The pools take their draws from the same stream as the scans, so one seed gives different
    // scans with and without spectra.
    if (mca_ > 0) makeSpectrumPools();
  }

  void fileHeader(Text& t) {
    t.add("#F /data/id99/inhouse/bench_");
    t.addInt(static_cast<int64_t>(seed_));
    t.add(".spec\n#E ");
    t.addInt(epoch0_);
    t.add("\n#D ");
    addDate(t, static_cast<double>(epoch0_));
    t.add("\n#C bench_");
    t.addInt(static_cast<int64_t>(seed_));
    t.add("  User = opid99\n");
    for (size_t row = 0; row < kMotors.size() / kMotorsPerRow; ++row) {
      t.add("#O");
      t.addInt(static_cast<int64_t>(row));
      t.addChar(' ');
      for (size_t k = 0; k < kMotorsPerRow; ++k) {
        // Two blanks, because the names themselves hold single blanks, as in "Two Theta"; with one
        // blank a reader could not tell where a name ends.
        if (k) t.add("  ");
        t.add(kMotors[row * kMotorsPerRow + k].name);
      }
      t.addChar('\n');
    }
    t.addChar('\n');
  }

  // One to three "#C date.  text" lines between two scans.
  void commentBlock(Text& t) {
    for (int n = rng_.between(1, 3); n > 0; --n) {
      // Moves the session clock forward, so the dates of the comments and of the next scan keep
      // rising.
      now_ += rng_.uniform(5, 300);
      t.add("#C ");
      addDate(t, now_);
      t.add(".  ");
      t.add(rng_.pick(kComments));
      t.addChar('\n');
    }
  }

  bool wantsComment() { return rng_.chance(0.05); }

  void scan(Text& t, int number);

 private:
  // Four decimals are what a motor position carries. With three digits before the point, as in
  // 650.1234, that makes seven digits, and the #P lines print eight, so they show the stored
  // position in full.
  static double round4(double x) { return std::round(x * 1e4) / 1e4; }

  static void addDate(Text& t, double when) {
    const auto secs = static_cast<time_t>(when);
    struct tm tm {};
    // UTC and not local time, so the text does not depend on the time zone of the machine. The day
    // and month names are those of the C locale, since the program sets no other.
    gmtime_r(&secs, &tm);
    char buf[64];
    const size_t n = std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &tm);
    t.add(std::string_view(buf, n));
  }

  int logUniformPoints() {
    // Uniform in the logarithm, so short scans are as common as long ones by ratio: about half
    // have fewer than 100 points, the square root of 20 * 501. The upper end is 501 because the
    // cast cuts off the fraction, and min() covers a result rounded up to 501.
    const double lo = std::log(20.0), hi = std::log(501.0);
    return std::min(500, static_cast<int>(std::exp(rng_.uniform(lo, hi))));
  }

  size_t pickMotor(size_t exclude = SIZE_MAX) {
    // Draws again until the motor differs, so an excluded motor costs a varying number of draws.
    // It ends because kScannedMotors names more than one motor. The default SIZE_MAX matches no
    // index and excludes nothing.
    for (;;) {
      const size_t m = rng_.pick(kScannedMotors);
      if (m != exclude) return m;
    }
  }

  // Start and end of a scan over motor m, rounded the way users type them.
  std::pair<double, double> range(size_t m, bool relative) {
    static constexpr std::array<double, 5> kFactors = {0.1, 0.25, 0.5, 1.0, 2.0};
    const double width = kMotors[m].halfWidth * rng_.pick(kFactors);
    // Keeps about four significant digits of the width: a width of 1 is rounded to 3 decimals, one
    // of 0.005 to 6.
    const int digits = std::max(0, 3 - static_cast<int>(std::floor(std::log10(width))));
    const double unit = pow10(digits);
    const double w = std::round(width * unit) / unit;
    // Offsets around zero; scan() adds the current position when it fills the column.
    if (relative) return {-w, w};
    const double c = positions_[m];
    return {std::round((c - width) * unit) / unit, std::round((c + width) * unit) / unit};
  }

  static Column linear(double a, double b, int n) {
    Column c{Source::Linear};
    c.start = a;
    // n points include both ends, so there are n - 1 steps: 5 points from 0 to 1 have a step of
    // 0.25. A single point gets step 0 in place of a division by zero.
    c.step = n > 1 ? (b - a) / (n - 1) : 0;
    return c;
  }

  // Writes the value at p and moves p past it; the caller provides the room and the separators.
  // Counter and Peak spend one draw per call and the other sources none, so the order in which
  // columns are written is part of what fixes the output.
  void value(char*& p, const Column& c, int i) {
    switch (c.source) {
      case Source::Linear: p = putGeneral(p, c.start + c.step * i); return;
      // With 4 inner points, the inner column has divisor 1 and period 4, the outer one divisor 4.
      // Point 5 then has inner index 5 % 4 = 1 and outer index 5 / 4 = 1.
      case Source::Grid: p = putGeneral(p, c.start + c.step * ((i / c.divisor) % c.period)); return;
      case Source::Epoch: p = putInt(p, static_cast<int64_t>(c.start + c.step * i)); return;
      case Source::Constant: p = putGeneral(p, c.start); return;
      case Source::Counter:
        switch (c.style) {
          case Style::Counts:
            p = putInt(p, static_cast<int64_t>(c.scale * (0.97 + 0.06 * rng_.unit())));
            return;
          case Style::Current: p = putGeneral(p, c.scale * (0.99 + 0.02 * rng_.unit()), 4); return;
          case Style::Ratio: p = putFixed(p, c.scale * (0.99 + 0.02 * rng_.unit()), 4); return;
          case Style::Fixed2: p = putFixed(p, c.scale * (0.99 + 0.02 * rng_.unit()), 2); return;
          case Style::Fixed3: p = putFixed(p, c.scale * (0.99 + 0.02 * rng_.unit()), 3); return;
        }
        // Keeps a style without a case above from running on into the Peak case.
        return;
      case Source::Peak: {
        // Distance from the centre in units of the width: the peak has fallen to 1/e of its height
        // at d = 1. The factor in the next line adds 5 percent of noise either way.
        const double d = (i - c.centre) / c.width;
        const double v = (c.background + c.scale * std::exp(-d * d)) * (0.95 + 0.1 * rng_.unit());
        p = putInt(p, static_cast<int64_t>(v));
        return;
      }
    }
  }

  void makeSpectrumPools();
  void spectrum(Text& t, const char* pool);

  Rng rng_;
  uint64_t seed_;
  int mca_;
  int64_t epoch0_ = 0;
  // Session time in seconds since 1970; scans and comment lines move it forward.
  double now_ = 0;
  std::array<double, kMotors.size()> positions_{};
  std::array<double, 3> hkl_ = {1.0, 0.0, 1.0};
  std::vector<char> pools_;  // kMcaProfiles x channels x kMcaDraws slots of kSlot bytes
  // Cleared and refilled by each scan, so the storage is reused. Both lists must grow together,
  // because #N and #L come from labels_ while the data lines come from columns_. The labels are
  // string literals, so the pointers stay valid.
  std::vector<Column> columns_;
  std::vector<const char*> labels_;
};

// Writes one scan in file order while the columns are being chosen: the switch writes the command
// and adds the scanned columns, then come the shared columns, the header lines, the points and the
// closing empty line. The state the next scan starts from is updated last, so #P and #Q show the
// values from before this scan.
void SpecWriter::scan(Text& t, int number) {
  const Kind kind = pickKind(rng_);
  const double countTime = rng_.pick(kCountTimes);
  columns_.clear();
  labels_.clear();
  std::array<size_t, 2> moved{};  // motors moved by an absolute scan
  std::array<double, 2> endPos{};
  int movedCount = 0;
  bool hklColumns = false;
  int npts = 0;

  t.add("#S ");
  t.addInt(number);
  t.add("  ");
  switch (kind) {
    case Kind::Ascan:
    case Kind::Dscan: {
      const bool relative = kind == Kind::Dscan;
      npts = logUniformPoints();
      const size_t m = pickMotor();
      const auto [a, b] = range(m, relative);
      t.add(relative ? "dscan  " : "ascan  ");
      t.add(kMotors[m].mnemonic);
      t.addChar(' ');
      t.addGeneral(a);
      t.addChar(' ');
      t.addGeneral(b);
      t.add("  ");
      // The command gives intervals, one fewer than the points: 101 points are asked for as 100.
      t.addInt(npts - 1);
      t.addChar(' ');
      t.addGeneral(countTime);
      // The command of a dscan holds offsets, but its column shows absolute positions: at 20.1 the
      // offsets -1 and 1 give a column from 19.1 to 21.1.
      const double base = relative ? positions_[m] : 0.0;
      columns_.push_back(linear(base + a, base + b, npts));
      labels_.push_back(kMotors[m].name);
      // A relative scan brings its motor back to where it started, so just the absolute one
      // records an end position.
      if (!relative) {
        moved[0] = m;
        endPos[0] = b;
        movedCount = 1;
      }
      break;
    }
    case Kind::A2scan:
    case Kind::Mesh: {
      const bool mesh = kind == Kind::Mesh;
      const size_t m1 = pickMotor();
      const size_t m2 = pickMotor(m1);
      const auto [a1, b1] = range(m1, false);
      const auto [a2, b2] = range(m2, false);
      int n1 = 0, n2 = 0;
      if (mesh) {
        n1 = rng_.between(3, 21);
        // Picks the outer intervals so that the mesh has 20 to 500 points. The first bound is 20 /
        // (n1 + 1) rounded up, less one: for n1 = 9 the range is 1 to 49, which gives 20 to 500
        // points. max() keeps at least one interval, which the step of the outer column divides
        // by.
        n2 = rng_.between(std::max(1, (20 + n1) / (n1 + 1) - 1), std::max(1, 500 / (n1 + 1) - 1));
        npts = (n1 + 1) * (n2 + 1);
      } else {
        npts = logUniformPoints();
      }
      t.add(mesh ? "mesh  " : "a2scan  ");
      t.add(kMotors[m1].mnemonic);
      t.addChar(' ');
      t.addGeneral(a1);
      t.addChar(' ');
      t.addGeneral(b1);
      if (mesh) {
        t.addChar(' ');
        t.addInt(n1);
      }
      t.add("  ");
      t.add(kMotors[m2].mnemonic);
      t.addChar(' ');
      t.addGeneral(a2);
      t.addChar(' ');
      t.addGeneral(b2);
      if (mesh) {
        t.addChar(' ');
        t.addInt(n2);
        t.add("  ");
      } else {
        t.add("  ");
        t.addInt(npts - 1);
        t.addChar(' ');
      }
      t.addGeneral(countTime);
      if (mesh) {
        Column inner{Source::Grid};
        inner.start = a1;
        inner.step = (b1 - a1) / n1;
        inner.period = n1 + 1;
        Column outer{Source::Grid};
        outer.start = a2;
        outer.step = (b2 - a2) / n2;
        outer.divisor = n1 + 1;
        outer.period = n2 + 1;
        columns_.push_back(inner);
        columns_.push_back(outer);
      } else {
        columns_.push_back(linear(a1, b1, npts));
        columns_.push_back(linear(a2, b2, npts));
      }
      labels_.push_back(kMotors[m1].name);
      labels_.push_back(kMotors[m2].name);
      moved = {m1, m2};
      endPos = {b1, b2};
      movedCount = 2;
      break;
    }
    case Kind::Hklscan: {
      static constexpr std::array<double, 5> kWidths = {0, 0, 0.05, 0.1, 0.2};
      npts = logUniformPoints();
      std::array<double, 6> r{};
      for (size_t k = 0; k < 3; ++k) {
        // The scan is centred on the nearest whole-numbered H, K or L, since hkl_ itself is
        // slightly off.
        const double c = std::round(hkl_[k]);
        const double w = rng_.pick(kWidths);
        r[2 * k] = std::round((c - w) * 1000) / 1000;
        r[2 * k + 1] = std::round((c + w) * 1000) / 1000;
      }
      // Two of the five widths are zero, so all three axes can come out fixed. L is then opened by
      // 0.1 on each side, because the scan would otherwise not move.
      if (r[0] == r[1] && r[2] == r[3] && r[4] == r[5]) {
        r[4] -= 0.1;
        r[5] += 0.1;
      }
      t.add("hklscan");
      for (size_t k = 0; k < 3; ++k) {
        t.add("  ");
        t.addGeneral(r[2 * k]);
        t.addChar(' ');
        t.addGeneral(r[2 * k + 1]);
        columns_.push_back(linear(r[2 * k], r[2 * k + 1], npts));
      }
      t.add("  ");
      t.addInt(npts - 1);
      t.addChar(' ');
      t.addGeneral(countTime);
      labels_.insert(labels_.end(), {"H", "K", "L"});
      hklColumns = true;
      break;
    }
    case Kind::Timescan: {
      static constexpr std::array<double, 5> kSleeps = {0, 0, 0.5, 1, 2};
      npts = logUniformPoints();
      t.add("timescan  ");
      t.addGeneral(countTime);
      t.addChar(' ');
      t.addGeneral(rng_.pick(kSleeps));
      Column time{Source::Linear};
      // Each point takes the counting time and a little overhead. The column starts at 0, the
      // default of `start`.
      time.step = countTime + rng_.uniform(0.05, 0.3);
      columns_.push_back(time);
      labels_.push_back("Time");
      hklColumns = true;  // no H K L columns for a timescan
      break;
    }
  }
  t.addChar('\n');

  // The flag is tested first, so hklscan and timescan spend no draw here.
  if (!hklColumns && rng_.chance(0.7)) {
    for (size_t k = 0; k < 3; ++k) {
      Column c{Source::Linear};
      c.start = hkl_[k];
      // Divided by the number of points, so the drift over the whole scan stays within 0.01.
      c.step = rng_.uniform(-0.01, 0.01) / npts;
      columns_.push_back(c);
    }
    labels_.insert(labels_.end(), {"H", "K", "L"});
  }

  // Epoch, Seconds, a draw of counters, Monitor and Detector: 8 to 30 columns.
  const double step = countTime + rng_.uniform(0.05, 0.4);
  Column epoch{Source::Epoch};
  // Epoch counts from the time in the #E line of the file header, which keeps the numbers short.
  epoch.start = now_ - static_cast<double>(epoch0_);
  epoch.step = step;
  Column seconds{Source::Constant};
  seconds.start = countTime;
  columns_.push_back(epoch);
  columns_.push_back(seconds);
  labels_.insert(labels_.end(), {"Epoch", "Seconds"});
  {
    // The 2 stands for Monitor and Detector, which are added after the drawn counters.
    const auto fixed = static_cast<int>(labels_.size()) + 2;
    // triangular draw between 8 and 30, mode 13
    const double u = rng_.unit();
    // The share of the distribution below the mode, 5 / 22. The two formulas below invert the
    // cumulative distribution on either side of it and meet there: 8 + sqrt(5 * 5) and 30 -
    // sqrt(17 * 17) are both 13.
    const double fc = (13.0 - 8.0) / (30.0 - 8.0);
    const double tri =
        u < fc ? 8 + std::sqrt(u * 22.0 * 5.0) : 30 - std::sqrt((1 - u) * 22.0 * 17.0);
    const int total = std::max(8, std::min(30, static_cast<int>(tri)));
    // At least 5 columns are fixed, so at most 25 counters are drawn from the 28, and the range
    // passed to between() below is never empty.
    int extras = std::max(0, total - fixed);
    std::array<uint8_t, kCounters.size()> order{};
    for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<uint8_t>(k);
    for (int k = 0; k < extras; ++k) {
      // The first `extras` steps of a Fisher-Yates shuffle: each step swaps in an entry from the
      // part not used yet, so no counter appears twice in a scan.
      const auto j = static_cast<size_t>(rng_.between(k, static_cast<int>(order.size()) - 1));
      std::swap(order[static_cast<size_t>(k)], order[j]);
      const Counter& ctr = kCounters[order[static_cast<size_t>(k)]];
      Column c{Source::Counter};
      c.style = ctr.style;
      // Counts grow with the counting time; currents, ratios and temperatures do not.
      c.scale = ctr.style == Style::Counts ? ctr.scale * countTime : ctr.scale;
      columns_.push_back(c);
      labels_.push_back(ctr.label);
    }
  }
  Column monitor{Source::Counter};
  monitor.scale = 1e5 * countTime * rng_.uniform(1, 10);
  Column detector{Source::Peak};
  detector.centre = rng_.uniform(0.2, 0.8) * npts;
  // At least one point wide, so the peak stays visible in a short scan and the division by the
  // width is defined.
  detector.width = std::max(1.0, rng_.uniform(0.03, 0.2) * npts);
  detector.scale = std::pow(10.0, rng_.uniform(2, 6)) * countTime;
  detector.background = rng_.uniform(0, 50) * countTime;
  columns_.push_back(monitor);
  columns_.push_back(detector);
  labels_.insert(labels_.end(), {"Monitor", "Detector"});

  // A scan interrupted with ^C has fewer points than its command asked for.
  const bool aborted = npts > 5 && rng_.chance(0.02);
  // Comes after the command and the columns are settled: the #S line still states the full number
  // of intervals and the step size is unchanged, while fewer points are written. A peak may lie
  // beyond the last point.
  if (aborted) npts = rng_.between(2, npts - 1);

  t.add("#D ");
  addDate(t, now_);
  t.add("\n#T ");
  t.addGeneral(countTime);
  t.add("  (Seconds)\n#G0 0 0 0 0 0 1 0 0 0 0 0 0 50 0 0 0 1 0 0 0 0\n#Q ");
  for (size_t k = 0; k < 3; ++k) {
    if (k) t.addChar(' ');
    t.addGeneral(hkl_[k]);
  }
  t.addChar('\n');
  for (size_t row = 0; row < kMotors.size() / kMotorsPerRow; ++row) {
    t.add("#P");
    t.addInt(static_cast<int64_t>(row));
    for (size_t k = 0; k < kMotorsPerRow; ++k) {
      t.addChar(' ');
      t.addGeneral(positions_[row * kMotorsPerRow + k], 8);
    }
    t.addChar('\n');
  }
  if (mca_ > 0) {
    t.add("#@MCADEV 0\n#@MCA 16C\n#@CHANN ");
    t.addInt(mca_);
    t.add(" 0 ");
    t.addInt(mca_ - 1);
    t.add(" 1\n#@CALIB 0 1 0\n");
  }
  t.add("#N ");
  t.addInt(static_cast<int64_t>(labels_.size()));
  t.add("\n#L ");
  for (size_t k = 0; k < labels_.size(); ++k) {
    if (k) t.add("  ");
    t.add(labels_[k]);
  }
  t.addChar('\n');

  const char* pool = nullptr;
  if (mca_ > 0) {
    const auto profile = static_cast<size_t>(rng_.between(0, kMcaProfiles - 1));
    // One profile serves the whole scan. The pointer stays valid because pools_ is not resized
    // after construction.
    pool = pools_.data() + profile * static_cast<size_t>(mca_) * kMcaDraws * kSlot;
  }
  // An int64_t takes at most 20 bytes and the other forms used here are shorter, so 32 per column
  // also covers the blank.
  const size_t lineRoom = columns_.size() * 32 + 2;
  for (int i = 0; i < npts; ++i) {
    // Asked for again at each point, since the last commit moved the end and spectrum() may have
    // made the buffer move.
    char* p = t.room(lineRoom);
    for (size_t k = 0; k < columns_.size(); ++k) {
      if (k) *p++ = ' ';
      value(p, columns_[k], i);
    }
    *p++ = '\n';
    t.commit(p);
    if (pool) spectrum(t, pool);
  }

  // Uses the number of points really written, so an aborted scan takes less time.
  now_ += npts * step + rng_.uniform(2, 60);
  if (aborted) {
    t.add("#C ");
    addDate(t, now_);
    t.add(".  Scan aborted after ");
    t.addInt(npts);
    t.add(" points.\n");
  }
  t.addChar('\n');

  // Absolute scans leave their motors at the end; positions drift a little.
  for (int k = 0; k < movedCount; ++k)
    positions_[moved[static_cast<size_t>(k)]] = round4(endPos[static_cast<size_t>(k)]);
  // Two draws that may hit the same motor. The small shift keeps the #P lines of neighbouring
  // scans from being identical.
  for (int k = 0; k < 2; ++k) {
    const auto m = static_cast<size_t>(rng_.between(0, static_cast<int>(kMotors.size()) - 1));
    positions_[m] = round4(positions_[m] + rng_.uniform(-1e-3, 1e-3));
  }
  // One scan in ten moves to another reflection close to whole numbers. This takes effect from the
  // next scan on.
  if (rng_.chance(0.1))
    for (auto& v : hkl_) v = rng_.between(0, 3) + rng_.uniform(-0.01, 0.01);
}

// Per profile and channel, kMcaDraws Poisson counts already formatted with
// their separator: a blank, or a backslash, newline and blank after every
// 16th channel, or the final newline. Each sits in a kSlot-byte slot whose
// last byte holds its length, so a spectrum is a run of fixed-size copies.
void SpecWriter::makeSpectrumPools() {
  const auto n = static_cast<size_t>(mca_);
  // 1024 channels take 8 * 1024 * 16 * 16 bytes, 2 MiB, and the largest allowed count of 4096
  // takes 8 MiB.
  pools_.assign(kMcaProfiles * n * kMcaDraws * kSlot, 0);
  auto poisson = [this](double lambda) -> int64_t {
    // Small means are drawn exactly, by multiplying uniform numbers until the product falls to
    // exp(-lambda), which takes about lambda + 1 draws. From 30 on a rounded normal value is close
    // enough and costs two draws; it can be negative in rare cases, hence the max() below.
    if (lambda < 30.0) {
      const double limit = std::exp(-lambda);
      int64_t k = 0;
      double prod = rng_.unit();
      while (prod > limit) {
        ++k;
        prod *= rng_.unit();
      }
      return k;
    }
    return std::max<int64_t>(0, std::llround(lambda + std::sqrt(lambda) * rng_.gauss()));
  };
  for (size_t prof = 0; prof < kMcaProfiles; ++prof) {
    const double decay = rng_.uniform(0.05, 0.3) * static_cast<double>(n);
    const double bg0 = rng_.uniform(5, 80), bg1 = rng_.uniform(0, 5);
    struct Peak {
      double pos, width, height;
    };
    std::vector<Peak> peaks(static_cast<size_t>(rng_.between(2, 6)));
    // The braces matter: initialisers in a braced list are evaluated left to right, so position,
    // width and height take their draws in a fixed order. Function arguments would leave that
    // order to the compiler.
    for (auto& pk : peaks)
      pk = {rng_.uniform(0.05, 0.95) * static_cast<double>(n),
            rng_.uniform(0.002, 0.01) * static_cast<double>(n),
            std::pow(10.0, rng_.uniform(1.5, 4))};
    for (size_t c = 0; c < n; ++c) {
      double lambda = bg0 * std::exp(-static_cast<double>(c) / decay) + bg1;
      for (const auto& pk : peaks) {
        const double d = (static_cast<double>(c) - pk.pos) / pk.width;
        lambda += pk.height * std::exp(-d * d);
      }
      // The last channel is tested first: with 1024 channels, channel 1023 is also the 16th of its
      // line and would otherwise end in a continuation with nothing after it.
      const std::string_view sep = c + 1 == n ? "\n" : (c % 16 == 15 ? "\\\n " : " ");
      for (size_t d = 0; d < kMcaDraws; ++d) {
        char* slot = &pools_[((prof * n + c) * kMcaDraws + d) * kSlot];
        // The cap keeps the number at 9 digits, so that number and separator stay clear of the
        // length byte.
        char* p = putInt(slot, std::min<int64_t>(poisson(lambda), 999999999));
        std::memcpy(p, sep.data(), sep.size());
        slot[kSlot - 1] = static_cast<char>(p - slot + static_cast<ptrdiff_t>(sep.size()));
      }
    }
  }
}

void SpecWriter::spectrum(Text& t, const char* pool) {
  const auto n = static_cast<size_t>(mca_);
  // Each step copies a full slot, although p moves on by the length of the text alone. Room for n
  // whole slots therefore also covers the bytes that the last copy writes past the end.
  char* p = t.room(3 + n * kSlot);
  std::memcpy(p, "@A ", 3);
  p += 3;
  uint64_t bits = 0;
  for (size_t c = 0; c < n; ++c) {
    // 16 channels use up 16 * 4 = 64 bits, so a fresh number is due at each 16th channel.
    if (c % 16 == 0) bits = rng_.next();
    const char* slot = pool + (c * kMcaDraws + (bits & (kMcaDraws - 1))) * kSlot;
    bits >>= 4;
    // A copy of constant size is cheaper than one of the exact length. The surplus bytes are
    // overwritten by the next slot, and after the last one they lie past the committed end.
    std::memcpy(p, slot, kSlot);
    p += static_cast<unsigned char>(slot[kSlot - 1]);
  }
  t.commit(p);
}

// ---------------------------------------------------------------------------

bool parseSize(const char* text, uint64_t& out) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  if (end == text || errno != 0 || v < 0) return false;
  double scale = 1;
  switch (*end) {
    case 'k':
    case 'K':
      scale = 1024.0;
      ++end;
      break;
    case 'm':
    case 'M':
      scale = 1024.0 * 1024;
      ++end;
      break;
    case 'g':
    case 'G':
      scale = 1024.0 * 1024 * 1024;
      ++end;
      break;
    case 't':
    case 'T':
      scale = 1024.0 * 1024 * 1024 * 1024;
      ++end;
      break;
    default: break;
  }
  // The suffixes change nothing: 1G, 1GB and 1GiB all mean 1024^3 bytes. Fractions work too, so
  // 1.5K is 1536. `out` is set only when the whole text has been accepted.
  if (*end == 'i') ++end;
  if (*end == 'B' || *end == 'b') ++end;
  if (*end != '\0') return false;
  out = static_cast<uint64_t>(v * scale);
  return true;
}

bool parseCount(const char* text, uint64_t& out) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 10);
  // strtoull accepts "-5" and wraps it to a huge number, so the first character is checked as
  // well. errno catches values above 64 bits.
  if (end == text || *end != '\0' || errno != 0 || text[0] == '-') return false;
  out = v;
  return true;
}

// Returns the exit status for a wrong command line, so that callers can return its result
// directly; --help ignores it and exits with 0.
int usage(const char* prog) {
  std::fprintf(
      stderr,
      "usage: %s --out FILE|- [--size SIZE] [--scans N] [--mca CHANNELS] [--seed N] [--quiet]\n"
      "  --size SIZE    stop before the file would exceed SIZE bytes (K, M, G, T: powers of 1024)\n"
      "  --scans N      stop after N scans (with --size too, whichever comes first)\n"
      "  --mca N        follow every data line with an @A spectrum of N channels (1..4096)\n"
      "  --seed N       random seed (default 1); same options and seed give the same bytes\n"
      "  --quiet        no summary line on standard error\n",
      prog);
  return 2;
}

bool writeAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    // A signal before the first byte is no failure, and the call is repeated. A write may also
    // take just part of the data, as pipes do, so the loop goes on from where it stopped.
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  bool haveLimit = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // The options handled below the hasValue test all take a value, so one at the end of the line
    // without its value leads to the usage text.
    const bool hasValue = i + 1 < argc;
    if (a == "--quiet") {
      opt.quiet = true;
    } else if (a == "--help" || a == "-h") {
      usage(argv[0]);
      return 0;
    } else if (!hasValue) {
      return usage(argv[0]);
    } else if (a == "--size") {
      if (!parseSize(argv[++i], opt.sizeLimit)) return usage(argv[0]);
      haveLimit = true;
    } else if (a == "--scans") {
      if (!parseCount(argv[++i], opt.scanLimit) || opt.scanLimit == 0) return usage(argv[0]);
      haveLimit = true;
    } else if (a == "--mca") {
      uint64_t n = 0;
      // 0 is accepted and means no spectra, the same as leaving the option out.
      if (!parseCount(argv[++i], n) || n > 4096) return usage(argv[0]);
      opt.mcaChannels = static_cast<int>(n);
    } else if (a == "--seed") {
      if (!parseCount(argv[++i], opt.seed)) return usage(argv[0]);
    } else if (a == "--out") {
      opt.out = argv[++i];
    } else {
      return usage(argv[0]);
    }
  }
  if (opt.out.empty() || !haveLimit) return usage(argv[0]);

  int fd = 1;
  if (opt.out != "-") {
    fd = ::open(opt.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
      std::fprintf(stderr, "make_input: cannot open %s: %s\n", opt.out.c_str(),
                   std::strerror(errno));
      return 1;
    }
  }

  // Read for the summary line only; the clock has no influence on the bytes of the file.
  const auto started = std::chrono::steady_clock::now();
  constexpr size_t kFlushAt = 8 << 20;
  SpecWriter writer(opt.seed, opt.mcaChannels);
  Text text;
  writer.fileHeader(text);
  uint64_t written = text.size();  // bytes of the file so far, flushed or not
  uint64_t scans = 0;
  bool ok = true;
  while (scans < opt.scanLimit) {
    // The start of the next unit, taken before any comment lines, so that a scan over the limit is
    // removed together with the comments that precede it.
    const size_t mark = text.size();
    // Comment lines go before a scan, so the file always ends with a scan.
    if (scans > 0 && writer.wantsComment()) writer.commentBlock(text);
    writer.scan(text, static_cast<int>(scans + 1));
    const size_t added = text.size() - mark;
    // The first scan is kept even if it exceeds the limit, so the file has at least one. Later
    // scans must fit whole.
    if (scans > 0 && written + added > opt.sizeLimit) {
      text.truncate(mark);
      break;
    }
    written += added;
    ++scans;
    // Flushing happens only after a scan has been accepted, so the text that truncate(mark) takes
    // back is still in the buffer.
    if (text.size() >= kFlushAt) {
      ok = ok && writeAll(fd, text.data(), text.size());
      text.truncate(0);
    }
  }
  ok = ok && writeAll(fd, text.data(), text.size());
  // Some file systems report a failed write only at close, so its result counts. Standard output
  // was not opened here and is left open.
  if (fd != 1 && ::close(fd) != 0) ok = false;
  if (!ok) {
    std::fprintf(stderr, "make_input: write to %s failed: %s\n", opt.out.c_str(),
                 std::strerror(errno));
    return 1;
  }
  if (!opt.quiet) {
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "%s: %llu bytes, %llu scans, %.2f s (%.0f MB/s)\n", opt.out.c_str(),
                 static_cast<unsigned long long>(written), static_cast<unsigned long long>(scans),
                 secs, static_cast<double>(written) / 1e6 / std::max(secs, 1e-9));
  }
  return 0;
}
