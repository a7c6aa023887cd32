// The Python module `scansift`: pybind11 bindings over reader.h. Every file
// read happens with the GIL released; the arrays handed out own the memory
// the reader filled (no copy).

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <charconv>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "python/reader.h"

namespace py = pybind11;

namespace {

// Raises the exception that `problem` calls for: the OSError subclass of
// the errno (FileNotFoundError, PermissionError, ...) with the system's
// reason, or ValueError with the program's reason for damaged compressed
// data.
[[noreturn]] void raise(const ReadProblem& problem, const std::string& path) {
  // An error from opening goes before one from reading. When both are 0 there is no system reason,
  // and the message is raised as ValueError.
  const int error = problem.openError != 0 ? problem.openError : problem.failure.error;
  if (error != 0) {
    // PyErr_SetFromErrnoWithFilename takes the code from errno, not from an argument, so it has to
    // be set directly before the call.
    errno = error;
    PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
    throw py::error_already_set();
  }
  throw py::value_error(problem.message);
}

// A text of the file as a Python str: UTF-8, and any byte that is not
// UTF-8 as a lone surrogate (as os.fsdecode gives; "surrogateescape"
// encodes it back to the byte).
py::str text(std::string_view bytes) {
  PyObject* s =
      PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
  if (s == nullptr) throw py::error_already_set();
  // The decoder returns a new reference; stealing it hands that reference to the py::str, where
  // borrowing would leak it.
  return py::reinterpret_steal<py::str>(s);
}

// `texts` as a list of str, made at the first call and kept in *cache.
py::list textList(const std::vector<std::string>& texts, std::optional<py::list>* cache) {
  if (!*cache) {
    py::list list;
    for (const std::string& t : texts) list.append(text(t));
    *cache = list;
  }
  // Copies the handle, not the list: repeated calls give Python the same list object, so a change
  // a caller makes to it is seen by later calls.
  return **cache;
}

// Memory filled by the reader, handed to numpy without a copy.
py::array_t<double> matrix(std::vector<double>&& values, size_t rows, size_t columns) {
  // An empty vector may have no data pointer to wrap, so numpy allocates the array, which keeps
  // its shape, such as 0 rows by 5 columns.
  if (values.empty()) return py::array_t<double>({rows, columns});
  // The vector moves to the heap because the array outlives this call. The capsule deletes it once
  // the last array based on it is gone.
  auto* owned = new std::vector<double>(std::move(values));
  py::capsule owner(owned, [](void* p) { delete static_cast<std::vector<double>*>(p); });
  // Strides are in bytes: with 3 columns of 8-byte doubles, the next row is 24 bytes on and the
  // next column 8. Passing `owner` as the base is what makes numpy use the memory in place instead
  // of copying it.
  return py::array_t<double>({rows, columns}, {columns * sizeof(double), sizeof(double)},
                             owned->data(), owner);
}

// What a File shares with its Scans and iterators through a shared_ptr, so it lives until the last
// of them is gone. The mutex is taken either with the GIL held or after releasing it, but the GIL
// is not waited for while the mutex is held; breaking that order could deadlock two threads.
struct FileState {
  std::string path;
  int threads = 1;
  ScanIndex index;
  std::mutex mutex;  // guards reader and closed
  // Made at the first read and then reused. It points at `index`, so it is declared after it and
  // is destroyed before it.
  std::unique_ptr<ScanReader> reader;
  bool closed = false;

  std::string key(size_t i) const {
    const ScanEntry& e = index.entry(i);
    return std::to_string(e.number) + "." + std::to_string(e.occurrence);
  }
  // Takes the mutex itself, which is not recursive, so a caller must not hold it. The lock is gone
  // again on return: the file can be closed right afterwards, which is why read() looks at
  // `closed` once more.
  void checkOpen() {
    std::lock_guard lock(mutex);
    if (closed) throw py::value_error("I/O operation on closed file " + path);
  }
  // Runs `grow` on the index (which reads the file as far as it needs), the
  // GIL released; raises what the reading met.
  template <class Grow>
  void growIndex(Grow grow) {
    checkOpen();
    ReadProblem problem;
    {
      // The GIL is released before the lock is taken, and leaving the block undoes this in
      // reverse: mutex first, then GIL. Swapped, this thread would wait for the GIL while holding
      // a mutex that the GIL's holder may be waiting for.
      py::gil_scoped_release release;
      std::lock_guard lock(mutex);
      // `grow` runs without the GIL, so it must not touch Python objects; it reports through the
      // problem, which is raised once the GIL is back.
      grow(&problem);
    }
    if (problem.failed()) raise(problem, path);
  }
  // The whole index.
  const ScanIndex& completeIndex() {
    checkOpen();
    // Once the index is complete, later calls skip the reading and cost just the check that the
    // file is open.
    if (!index.isComplete()) growIndex([this](ReadProblem* p) { index.complete(p); });
    return index;
  }
  // Reads scan i on this thread's shared reader, the GIL released.
  ScanData read(size_t i, bool spectra) {
    ScanData data;
    ReadProblem problem;
    bool ok;
    {
      py::gil_scoped_release release;
      std::lock_guard lock(mutex);
      // Checked under the same lock that covers the read, so close() cannot take the reader away
      // between the check and its use.
      if (closed) {
        ok = false;
        problem.message = "I/O operation on closed file " + path;
      } else {
        if (!reader) reader = std::make_unique<ScanReader>(path, &index);
        ok = reader->read(i, spectra, &data, &problem);
      }
    }
    if (!ok) {
      // The closed branch above fills in the message alone, so a problem that does not count as
      // failed is raised with that text.
      if (!problem.failed()) throw py::value_error(problem.message);
      raise(problem, path);
    }
    return data;
  }
};

// One scan as Python sees it. The numbers and texts are held here, so they stay usable after the
// file is closed. Spectra are left out of the first read; asking for them reads the scan again
// through file_, which raises ValueError if the file has been closed by then and they were not
// read before.
class Scan {
 public:
  // The Python objects of labels, motors and header are made when first
  // asked for, from the parsed texts kept until then.
  Scan(std::shared_ptr<FileState> file, size_t i, ScanData&& data) : file_(std::move(file)), i_(i) {
    {
      std::lock_guard lock(file_->mutex);  // the index may be growing on another thread
      entry_ = file_->index.entry(i);
      command_ = file_->index.command(i);
      // The index may not have read this scan's date yet; the date parsed along with the scan then
      // takes its place.
      date_ = file_->index.dateRead(i) ? std::string(file_->index.date(i)) : data.date;
      fileHeader_ = &file_->index.header(entry_.header);
    }
    // Moves the parsed numbers into the array, so data.values must not be used after this line.
    data_ = matrix(std::move(data.values), data.points, data.columns);
    ragged_ = data.ragged;
    if (data.spectraRead) takeSpectra(&data);
    // Keeps just the three parsed texts that labels(), motors() and header() turn into Python
    // objects on demand.
    auto texts = std::make_shared<ScanData>();
    texts->labels = std::move(data.labels);
    texts->motors = std::move(data.motors);
    texts->header = std::move(data.header);
    texts_ = std::move(texts);
  }

  std::string key() const { return file_->key(i_); }
  int number() const { return entry_.number; }
  int occurrence() const { return entry_.occurrence; }
  long long line() const { return entry_.line; }
  py::str command() const { return text(command_); }
  py::str date() const { return text(date_); }
  const std::string& path() const { return file_->path; }
  py::array_t<double> data() const { return data_; }
  py::list labels() { return textList(texts_->labels, &labels_); }
  py::dict motors() {
    if (!motors_) {
      py::dict d;
      // If a name comes twice, the later position replaces the earlier one, as in any dict.
      for (const auto& [name, position] : texts_->motors) d[text(name)] = position;
      motors_ = d;
    }
    return *motors_;
  }
  py::list header() { return textList(texts_->header, &header_); }
  bool ragged() const { return ragged_; }

  py::list fileHeader() const {
    py::list lines;
    std::string_view rest = *fileHeader_;
    // The loop ends when nothing is left after a newline, so "a\nb\n" gives two lines and no empty
    // third, while an empty line in the middle is kept. Without a final newline, find gives npos
    // and substr takes the whole rest.
    while (!rest.empty()) {
      size_t nl = rest.find('\n');
      lines.append(text(rest.substr(0, nl)));
      rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    }
    return lines;
  }

  py::array_t<double> column(const std::string& name) {
    const std::vector<std::string>& labels = texts_->labels;
    for (size_t j = 0; j < labels.size(); ++j) {
      // With repeated labels the first match is returned; a later column of the same name can be
      // reached through data().
      if (labels[j] != name) continue;
      const size_t points = data_.shape(0);
      const size_t columns = data_.shape(1);
      if (j >= columns) {
        // A label without values in any row: a column of NaN.
        py::array_t<double> none(points);
        std::fill_n(none.mutable_data(), points, std::numeric_limits<double>::quiet_NaN());
        return none;
      }
      // A view that steps one whole row at a time: for column 2 of 5 it visits numbers 2, 7, 12
      // and so on of the matrix. data_ is passed as the base, so the memory stays alive even if
      // the Scan goes first.
      return py::array_t<double>({points}, {columns * sizeof(double)}, data_.data() + j, data_);
    }
    std::string known;
    for (const std::string& l : labels) {
      // The separator is added before each label but the first, while `known` is still empty.
      known += known.empty() ? "" : ", ";
      known += "'" + l + "'";
    }
    throw py::key_error("no column '" + name + "' in scan " + key() + " of " + path() + ": " +
                        (known.empty() ? "it has no labels" : "its labels are " + known));
  }

  int deviceCount() {
    // The count is known only after the spectra are read, so the first call may read the file.
    readSpectra();
    return static_cast<int>(spectra_.size());
  }
  // checkDevice() reads the spectra before it returns, so the vector is filled by the time it is
  // indexed.
  py::array_t<double> spectra(int device) { return spectra_[checkDevice(device)]; }
  py::array_t<double> channels(int device) { return channels_[checkDevice(device)]; }
  py::list deviceNames() {
    readSpectra();
    py::list names;
    for (const std::string& n : deviceNames_) names.append(text(n));
    return names;
  }

  py::str repr() const {
    return text("<scansift.Scan " + key() + " '" + command_ +
                "': " + std::to_string(data_.shape(0)) + " points, " +
                std::to_string(data_.shape(1)) + " columns>");
  }

 private:
  // Appends one entry per device to three vectors that share their index: spectra_, channels_ and
  // deviceNames_. They must grow together, since checkDevice() tests an index against spectra_
  // alone and channels() then uses it on channels_.
  void takeSpectra(ScanData* data) {
    for (DeviceSpectra& d : data->devices) {
      const size_t rows = d.rows;
      py::array_t<double> numbers(d.channels);
      double* n = numbers.mutable_data();
      const double first = d.chann.empty() ? 0.0 : d.chann[0];
      const double step = d.chann.empty() ? 1.0 : d.chann[1];
      // With chann starting 10, 2 the first three channels are numbered 10, 12, 14; without it
      // they are 0, 1, 2.
      for (size_t c = 0; c < d.channels; ++c) n[c] = first + step * static_cast<double>(c);
      spectra_.push_back(matrix(std::move(d.values), rows, d.channels));
      channels_.push_back(numbers);
      deviceNames_.push_back(d.name);
    }
    // Set even when the scan has no devices, so that a scan without spectra is not read again at
    // each request.
    spectraRead_ = true;
  }
  // Reads the whole scan a second time, now with spectra, and keeps just those. If the read
  // throws, the flag stays false and the next request tries again.
  void readSpectra() {
    if (spectraRead_) return;
    ScanData full = file_->read(i_, true);
    takeSpectra(&full);
  }
  size_t checkDevice(int device) {
    readSpectra();
    // Negative numbers are refused, not counted from the end as File::at() does. The sign is
    // tested first because the cast would turn -1 into a huge index.
    if (device < 0 || static_cast<size_t>(device) >= spectra_.size()) {
      throw py::index_error(
          "no device " + std::to_string(device) + " in scan " + key() + " of " + path() + ": " +
          (spectra_.empty() ? std::string("it has no spectra")
                            : "its devices are 0 to " + std::to_string(spectra_.size() - 1)));
    }
    return static_cast<size_t>(device);
  }

  std::shared_ptr<FileState> file_;
  size_t i_;
  ScanEntry entry_;
  std::string command_, date_;
  const std::string* fileHeader_;  // in the index (its headers never move), alive with file_
  py::array_t<double> data_;
  std::shared_ptr<const ScanData> texts_;  // labels, motors, header as parsed
  std::optional<py::list> labels_;
  std::optional<py::dict> motors_;
  std::optional<py::list> header_;
  bool ragged_ = false;
  bool spectraRead_ = false;
  std::vector<py::array_t<double>> spectra_;
  std::vector<py::array_t<double>> channels_;
  std::vector<std::string> deviceNames_;
};

// The opened file. It holds its state by shared_ptr, so a Scan or iterator keeps working when the
// File object itself is gone.
class File {
 public:
  // A plain file is indexed as far as it is asked for; a compressed one
  // whole, here, so that damaged data is reported by open().
  File(const std::string& path, int threads) : state_(std::make_shared<FileState>()) {
    state_->path = path;
    // Zero and negative thread counts become 1, which makes iteration read on the calling thread.
    state_->threads = std::max(1, threads);
    ReadProblem problem;
    {
      py::gil_scoped_release release;
      if (state_->index.open(path, &problem)) {
        // Starts the index right away, so an error met at the head of the file is raised here and
        // not at the first lookup.
        state_->index.growPast(0, &problem);
        if (state_->index.compression() != Compression::None) state_->index.complete(&problem);
      }
    }
    // Stands outside the block because raising sets a Python error, which needs the GIL.
    if (problem.failed()) raise(problem, path);
  }

  // The count needs the whole index, so len() on a plain file reads on to its end the first time.
  size_t size() { return state_->completeIndex().size(); }
  const std::string& path() const { return state_->path; }
  int threads() const { return state_->threads; }
  bool closed() {
    std::lock_guard lock(state_->mutex);
    return state_->closed;
  }
  void close() {
    // Waits for a read in progress on the shared reader to finish before the reader is dropped.
    // Index entries already made stay in place, which repr() and existing Scans rely on.
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    state_->reader.reset();
    state_->index.closeInput();
  }

  py::list keys() {
    const ScanIndex& index = state_->completeIndex();
    py::list keys;
    for (size_t i = 0; i < index.size(); ++i) keys.append(state_->key(i));
    return keys;
  }

  Scan at(long long i) {
    // An index from the front needs the file read just that far; one from the back needs the total
    // count, so the whole file is indexed.
    if (i >= 0) {
      state_->growIndex([&](ReadProblem* p) { state_->index.growPast(static_cast<size_t>(i), p); });
    } else {
      state_->completeIndex();
    }
    const long long n = static_cast<long long>(state_->index.size());
    // With 3 scans the valid range is -3 to 2, and -1 becomes 2 below. The size is taken after
    // growing, so it includes what was just indexed.
    if (i < -n || i >= n) {
      throw py::index_error("scan index " + std::to_string(i) + " out of range: " + state_->path +
                            " holds " + std::to_string(n) + " scans");
    }
    return load(static_cast<size_t>(i < 0 ? i + n : i));
  }

  // "94.1" gives number 94, occurrence 1, and a bare "94" means the same. "94.", "94.1x", ".1" and
  // " 94" are refused, as is a number too large for int, because from_chars then returns an error.
  Scan byKey(const std::string& key) {
    state_->checkOpen();
    int number = 0, occurrence = 1;
    const char* b = key.data();
    const char* e = b + key.size();
    auto [p, ec] = std::from_chars(b, e, number);
    bool valid = ec == std::errc() && p != b;
    if (valid && p != e) {
      if (*p != '.') valid = false;
      // p is short of e here, so p + 1 is at most e; for "94." the range is empty and from_chars
      // reports an error. q == e demands that nothing follows the occurrence.
      auto [q, ec2] = std::from_chars(p + 1, e, occurrence);
      valid = valid && ec2 == std::errc() && q == e && q != p + 1;
    }
    if (!valid) {
      throw py::key_error("'" + key + "' is no scan key: keys are NUMBER.OCCURRENCE, as \"94.1\"");
    }
    return scan(number, occurrence);
  }

  Scan scan(int number, int occurrence) {
    long long i = -1;
    // The lookup can itself read further into the file, so it goes through growIndex() for the
    // lock and for raising errors. A negative result means there is no such scan.
    state_->growIndex([&](ReadProblem* p) { i = state_->index.find(number, occurrence, p); });
    if (i < 0) throw py::key_error(missing(number, occurrence));
    return load(static_cast<size_t>(i));
  }

  bool contains(const std::string& key) {
    try {
      // Loads the scan and throws it away, so a membership test costs a read. A malformed key
      // counts as absent, but a closed file or a read error is no key_error and still reaches the
      // caller.
      byKey(key);
      return true;
    } catch (const py::key_error&) {
      return false;
    }
  }

  std::shared_ptr<FileState> state() const { return state_; }

  py::object table() {
    const ScanIndex& index = state_->completeIndex();
    // Completing the index does not imply that points are counted; that is a step of its own, run
    // here when still needed.
    if (!index.pointsCounted()) {
      state_->growIndex([this](ReadProblem* p) { state_->index.countPoints(p); });
    }
    // Widths start at 1 because numpy takes a zero-width "U0" as a length still to be chosen. They
    // count bytes while numpy counts characters; UTF-8 uses at least one byte per character, so a
    // text can get too much room but is not cut short.
    size_t commandWidth = 1, dateWidth = 1;
    for (size_t i = 0; i < index.size(); ++i) {
      commandWidth = std::max(commandWidth, index.command(i).size());
      dateWidth = std::max(dateWidth, index.date(i).size());
    }
    py::list rows;
    for (size_t i = 0; i < index.size(); ++i) {
      const ScanEntry& e = index.entry(i);
      // Rows must be tuples, which numpy takes as records of a structured type, and their order
      // must match the dtype fields below.
      rows.append(py::make_tuple(e.number, e.occurrence, e.points, text(index.command(i)),
                                 text(index.date(i)), e.line));
    }
    py::module_ numpy = py::module_::import("numpy");
    py::list dtype;
    dtype.append(py::make_tuple("scan", "i4"));
    dtype.append(py::make_tuple("occurrence", "i4"));
    dtype.append(py::make_tuple("points", "i8"));
    dtype.append(py::make_tuple("command", "U" + std::to_string(commandWidth)));
    dtype.append(py::make_tuple("date", "U" + std::to_string(dateWidth)));
    dtype.append(py::make_tuple("line", "i8"));
    return numpy.attr("array")(rows, py::arg("dtype") = dtype);
  }

  std::string repr() {
    // Takes the lock directly and skips checkOpen(), which would lock the same mutex again and
    // would raise for a closed file that repr should still describe.
    std::lock_guard lock(state_->mutex);
    return std::string("<scansift.File '") + state_->path + "'" +
           (state_->closed ? std::string(" closed>")
            : state_->index.isComplete()
                ? ": " + std::to_string(state_->index.size()) + " scans>"
                : ": " + std::to_string(state_->index.size()) + " scans indexed so far>");
  }

 private:
  // Passes false to leave the spectra out; the Scan fetches them when first asked.
  Scan load(size_t i) { return Scan(state_, i, state_->read(i, false)); }

  // Goes from the broadest reason to the narrowest: no scans at all, then a known number with too
  // few occurrences, then an unknown number. Asking for 95.3 where 95 occurs twice ends in "scan
  // 95 occurs 2 times". The range comes last, as it needs at least one scan.
  std::string missing(int number, int occurrence) const {
    const ScanIndex& index = state_->index;
    const std::string name = std::to_string(number) +
                             (occurrence == 1 ? std::string() : "." + std::to_string(occurrence));
    std::string text = "no scan " + name + " in " + state_->path + ": ";
    if (index.size() == 0) return text + "it holds no scan";
    if (int n = index.occurrences(number); n > 0) {
      return text + "scan " + std::to_string(number) + " occurs " + std::to_string(n) +
             (n == 1 ? " time" : " times");
    }
    return text + "its scan numbers run from " + std::to_string(index.lowestNumber()) + " to " +
           std::to_string(index.highestNumber());
  }

  std::shared_ptr<FileState> state_;
};

// Iterates a file's scans in file order. With threads > 1 the scans are
// read ahead on the file's threads (ScanPrefetcher), the GIL released, while
// the Python objects are made here, one scan at a time, with the GIL: only
// the wrapping (the arrays take the parsed memory, labels and motors are
// made when asked for) is left to this thread. With one thread each scan is
// read here, the GIL released.
class ScanIterator {
 public:
  explicit ScanIterator(File* file) : state_(file->state()) {
    // Done before either reader is made, so that the index they point to is complete and its size
    // is the final count.
    state_->completeIndex();
    if (state_->threads > 1) {
      py::gil_scoped_release release;
      prefetcher_ =
          std::make_unique<ScanPrefetcher>(state_->path, &state_->index, state_->threads, false);
    } else {
      // A reader of its own, apart from the shared one in FileState, so looking up scans by key
      // during the loop does not go through it.
      reader_ = std::make_unique<ScanReader>(state_->path, &state_->index);
    }
  }
  ~ScanIterator() {
    // Lets other Python threads run while the prefetcher is taken down. It is reset here, and not
    // left to the member destructors, so that this happens with the GIL released; state_, which
    // holds the index it uses, goes later.
    py::gil_scoped_release release;
    prefetcher_.reset();
  }
  ScanIterator(const ScanIterator&) = delete;
  ScanIterator& operator=(const ScanIterator&) = delete;

  Scan next() {
    // Checked on each step, so closing the file ends the loop with ValueError even if scans read
    // ahead are still waiting in the chunk.
    state_->checkOpen();
    if (!prefetcher_) return readHere();
    // True at the start too, as 0 equals the size of the empty chunk, so the first call fetches
    // the first chunk.
    if (k_ == chunk_.scans.size()) {
      // A chunk can bring scans and a problem. The scans are handed out first, and the problem is
      // raised by the call after the last of them.
      if (chunk_.problem.failed()) raise(chunk_.problem, state_->path);
      bool more;
      {
        py::gil_scoped_release release;
        more = prefetcher_->take(&chunk_);
      }
      if (!more) throw py::stop_iteration();
      k_ = 0;
      // A chunk without scans has nothing to hand out before its problem, so that is raised at
      // once.
      if (chunk_.scans.empty()) raise(chunk_.problem, state_->path);
    }
    const size_t k = k_++;
    // A chunk with first 10 and 4 scans yields scans 10 to 13. Each is moved out as it is handed
    // over, so its slot must not be used again.
    return Scan(state_, chunk_.first + k, std::move(chunk_.scans[k]));
  }

 private:
  Scan readHere() {
    if (next_ >= state_->index.size()) throw py::stop_iteration();
    ScanData data;
    ReadProblem problem;
    bool ok;
    {
      py::gil_scoped_release release;
      ok = reader_->read(next_, false, &data, &problem);
    }
    if (!ok) raise(problem, state_->path);
    // next_ moves on after a successful read; if the read raised, another next() tries the same
    // scan again.
    return Scan(state_, next_++, std::move(data));
  }

  std::shared_ptr<FileState> state_;
  std::unique_ptr<ScanPrefetcher> prefetcher_;  // threads > 1
  ScanPrefetcher::Chunk chunk_;                 // the one being handed out
  size_t k_ = 0;
  std::unique_ptr<ScanReader> reader_;  // one thread
  size_t next_ = 0;
};

}  // namespace

PYBIND11_MODULE(scansift, m) {
  m.doc() =
      "Read SPEC data files with scansift's engine: every scan as numpy arrays.\n\n"
      "    with scansift.open(\"f.spec\") as f:\n"
      "        s = f[\"95.1\"]\n"
      "        x = s.column(\"Two Theta\")\n\n"
      "Compressed files (gzip, bzip2, xz, zstd) are read by their first bytes.";
  m.attr("__version__") = SCANSIFT_VERSION;

  py::class_<Scan>(m, "Scan",
                   "One scan of a spec file, read into arrays. Obtained from a File; pickles by "
                   "the file's path and the scan's key.")
      .def_property_readonly("key", &Scan::key, "'NUMBER.OCCURRENCE', as in File.keys().")
      .def_property_readonly("number", &Scan::number, "The number of the \"#S\" line.")
      .def_property_readonly("occurrence", &Scan::occurrence,
                             "1 for the first scan of its number in the file, 2 for the next...")
      .def_property_readonly("command", &Scan::command,
                             "The rest of the \"#S\" line after the number, as --list gives it.")
      .def_property_readonly("date", &Scan::date, "The text of the scan's first \"#D\" line.")
      .def_property_readonly("line", &Scan::line, "Line number of the \"#S\" line, from 1.")
      .def_property_readonly("path", &Scan::path, "The file's path, as given to open().")
      .def_property_readonly("labels", &Scan::labels,
                             "Column labels of the \"#L\" line, as written (\"Two Theta\").")
      .def_property_readonly(
          "data", &Scan::data,
          "float64 array (points, columns): one row per data line. Words that are no number "
          "(\"None\") are nan; rows shorter than the widest are padded with nan (see ragged).")
      .def_property_readonly("ragged", &Scan::ragged,
                             "True when the data lines do not all hold the same number of values.")
      .def_property_readonly("motors", &Scan::motors,
                             "dict motor name -> position: the \"#O\" names of the header in "
                             "effect, the \"#P\" positions of the scan, the k-th name of "
                             "\"#On\" with the k-th value of \"#Pn\"; nan where that row gives "
                             "no k-th value (the program's -w writes -1e38 there).")
      .def_property_readonly("header", &Scan::header,
                             "The scan's lines that begin with '#', \"#S\" first, as written.")
      .def_property_readonly("file_header", &Scan::fileHeader,
                             "The lines of the file header in effect for this scan.")
      .def("column", &Scan::column, py::arg("name"),
           "The column labelled `name` (a view into data). KeyError naming the labels when "
           "there is none.")
      .def_property_readonly("device_count", &Scan::deviceCount,
                             "How many spectrum blocks (MCA devices) a point holds at most.")
      .def_property_readonly("device_names", &Scan::deviceNames,
                             "The line prefix of each device's blocks (\"@A\", \"@mca1\").")
      .def("spectra", &Scan::spectra, py::arg("device") = 0,
           "float64 array (points, channels): block `device` (0-based) of each point, padded "
           "with nan; the blocks are read as the program's -P@A -PMCADEV all reads them "
           "(\"@A\" and announced \"@NAME\" lines, continuation backslashes). A point's "
           "blocks follow its data line, or precede it in a spectrum-first scan (one whose "
           "first block comes before its first data line); the k-th is device k. The blocks "
           "after a spectrum-first scan's last data line belong to no point and are left out "
           "(the program's -P@A output keeps them at the scan's end, and silx lists them as the "
           "scan's last mca entries); a scan without data lines has its blocks as one row. "
           "IndexError for a device the scan lacks.")
      .def("channels", &Scan::channels, py::arg("device") = 0,
           "float64 array of the device's channel numbers: from \"#@CHANN count first last "
           "step\" where the scan gives one (the k-th line for device k), else 0..n-1.")
      .def("__repr__", &Scan::repr)
      .def(py::init([](const std::string& path, const std::string& key) {
             // The File is a temporary, but the Scan shares its state, and destroying a File does
             // not close it, so spectra can still be read later.
             return File(path, 1).byKey(key);
           }),
           py::arg("path"), py::arg("key"),
           "Opens `path` and reads the scan of `key` (how a Scan is unpickled); File.__getitem__ "
           "is the way in otherwise.")
      .def("__reduce__", [](py::object self) {
        const Scan& s = self.cast<const Scan&>();
        // A pickle holds the path and key, not the arrays, so unpickling reads the file again. The
        // path is kept as given to open(); a relative one is looked up from the directory of the
        // process that unpickles.
        return py::make_tuple(self.attr("__class__"), py::make_tuple(s.path(), s.key()));
      });

  // The two __getitem__ overloads are told apart by argument type: f["95.1"] goes to byKey() and
  // f[0] to at(). __exit__ returns None, so an exception raised inside a with block is passed on
  // after the file is closed.
  py::class_<File>(m, "File",
                   "A spec file opened with scansift.open(): its index of scans; scans are read "
                   "when asked for. A context manager; pickles by path.")
      .def(py::init<const std::string&, int>(), py::arg("path"), py::arg("threads") = 1)
      .def_property_readonly("path", &File::path, "The path given to open().")
      .def_property_readonly("threads", &File::threads, "Threads that iteration reads on.")
      .def_property_readonly("closed", &File::closed, "True once close() was called.")
      .def("close", &File::close, "Closes the file; scans already read keep their arrays.")
      .def(
          "__enter__", [](File& f) -> File& { return f; }, py::return_value_policy::reference)
      .def("__exit__", [](File& f, py::args) { f.close(); })
      .def("__len__", &File::size, "The number of scans.")
      .def("keys", &File::keys, "The scans' keys in file order: ['94.1', '95.1', '1.2', ...].")
      .def("__getitem__", &File::byKey, py::arg("key"), "The scan of key 'NUMBER.OCCURRENCE'.")
      .def("__getitem__", &File::at, py::arg("index"), "The scan at this place in file order.")
      .def("__contains__", &File::contains, py::arg("key"))
      .def("scan", &File::scan, py::arg("number"), py::arg("occurrence") = 1,
           "The scan with this number (its occurrence-th in the file). KeyError with the "
           "file's range of numbers when there is none.")
      .def(
          "__iter__", [](File& f) { return std::make_unique<ScanIterator>(&f); },
          py::keep_alive<0, 1>(), "The scans in file order, read in batches on the file's threads.")
      .def("table", &File::table,
           "The --list rows as a structured array: scan, occurrence, points, command, date, "
           "line.")
      .def("__repr__", &File::repr)
      .def("__reduce__", [](py::object self) {
        const File& f = self.cast<const File&>();
        // Unpickling opens the path afresh with the same thread count, so a File pickled after
        // close() comes back open.
        return py::make_tuple(self.attr("__class__"), py::make_tuple(f.path(), f.threads()));
      });

  // Held by unique_ptr because the iterator cannot be copied and __iter__ of File returns it that
  // way. No constructor is bound, so Python gets one by iterating a File.
  py::class_<ScanIterator, std::unique_ptr<ScanIterator>>(m, "_ScanIterator")
      .def("__iter__", [](ScanIterator& it) -> ScanIterator& { return it; })
      .def("__next__", &ScanIterator::next);

  m.def(
      "open", [](const std::string& path, int threads) { return File(path, threads); },
      py::arg("path"), py::arg("threads") = 1,
      "Opens a spec file (also gzip, bzip2, xz, zstd) and indexes its scans in one pass. "
      "threads=N reads the scans of an iteration on N threads, the GIL released. "
      "FileNotFoundError, PermissionError, OSError with the system's reason; ValueError for "
      "damaged compressed data.");
}
