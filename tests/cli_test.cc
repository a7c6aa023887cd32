// End-to-end tests of the scansift binary, one test per folder of cases/.
// The folders are listed when the binary starts; tests/CMakeLists.txt
// registers each as the CTest test cli.NAME, which runs this binary with a
// --gtest_filter for that folder alone.
//
// A case folder holds `cmd`, a shell command line run by /bin/sh in a fresh
// empty directory with `scansift` first on PATH and $FIXTURES naming the
// fixture folder (a link in that directory); its first line is a comment
// that says which behaviour the case pins. Optionally `stdin`; and the
// expected results: `stdout`, `stderr` (a missing file means empty),
// `status` (missing means 0) and `files/`, every file the command leaves in
// its directory, byte for byte (missing means none).
//
// An optional `requires` file names what the case needs, words separated by
// blanks or lines: a program (gzip, bzip2, xz, zstd, strace, ...) that must
// be on PATH, or lib:NAME, a decoder this build links, NAME being a format
// (gzip, bzip2, xz, zstd) or a library (isal, zlib, bzip2, lzma, zstd) of the
// generated list SCANSIFT_DECODERS_BUILT, or unsanitized, a build without
// the sanitizers (whose shadow memory does not fit an address-space limit
// such as `ulimit -v`). When one is missing the case is skipped with a
// message that names it.
//
// With SCANSIFT_UPDATE_GOLDEN=PATTERN in the environment, the cases whose
// name matches PATTERN (a shell pattern, fnmatch(3): a name, or e.g.
// "input_compressed_*") rewrite their expected files from the actual results
// instead; the others run as usual. A value that names no case on purpose,
// "1" or "*", is refused: each case fails, and nothing is rewritten.

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::vector<std::string> wordsOf(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool onPath(const std::string& program) {
  const char* path = getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The first need of a `requires` file that this machine or build lacks, as
// the skip message words it; empty when every need is met.
std::string missingNeed(const std::string& needs) {
  // "gzip:isal bzip2:bzip2 ...", one format:library pair per decoder built.
  const std::vector<std::string> built = wordsOf(SCANSIFT_DECODERS_BUILT);
  for (const std::string& need : wordsOf(needs)) {
    if (need == "unsanitized") {
      if (SCANSIFT_SANITIZED) return "this build runs under the sanitizers (unsanitized)";
    } else if (need.rfind("lib:", 0) == 0) {
      std::string name = need.substr(4);
      bool found = std::any_of(built.begin(), built.end(), [&](const std::string& pair) {
        size_t colon = pair.find(':');
        return pair.substr(0, colon) == name || pair.substr(colon + 1) == name;
      });
      if (!found) return "this build has no decoder " + name + " (" + need + ")";
    } else if (!onPath(need)) {
      return need + " is not on PATH";
    }
  }
  return "";
}

std::vector<std::string> caseNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(SCANSIFT_CASES_DIR, ec)) {
    if (entry.is_directory() && fs::exists(entry.path() / "cmd")) {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every regular file below `root`, by path relative to it.
std::map<std::string, std::string> filesBelow(const fs::path& root) {
  std::map<std::string, std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_symlink() && entry.is_regular_file()) {
      files[fs::relative(entry.path(), root).string()] = readFile(entry.path());
    }
  }
  return files;
}

struct Result {
  std::string out;
  std::string err;
  int status = -1;
  std::map<std::string, std::string> files;
};

Result runCase(const fs::path& caseDir, const fs::path& scratch) {
  fs::path work = scratch / "work";
  fs::create_directories(work);
  // Fixtures are reached through a link in the work directory, so that the
  // names in messages do not depend on where the tree is checked out.
  fs::create_directory_symlink(SCANSIFT_FIXTURES_DIR, work / "fixtures");
  fs::path outPath = scratch / "stdout";
  fs::path errPath = scratch / "stderr";
  std::string command = readFile(caseDir / "cmd");
  fs::path stdinPath = caseDir / "stdin";
  std::string path = fs::path(SCANSIFT_BINARY).parent_path().string() + ":" +
                     (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");

  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(work.c_str()) != 0) _exit(126);
    int in = open(fs::exists(stdinPath) ? stdinPath.c_str() : "/dev/null", O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    setenv("PATH", path.c_str(), 1);
    setenv("FIXTURES", "fixtures", 1);
    setenv("LC_ALL", "C", 1);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  Result r;
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = readFile(outPath);
  r.err = readFile(errPath);
  r.files = filesBelow(work);
  return r;
}

class CliCase : public testing::TestWithParam<std::string> {};

TEST_P(CliCase, MatchesExpected) {
  fs::path caseDir = fs::path(SCANSIFT_CASES_DIR) / GetParam();
  EXPECT_EQ(readFile(caseDir / "cmd").rfind("# ", 0), 0u)
      << "the first line of cmd is a comment that says which behaviour the case pins";
  const char* update = getenv("SCANSIFT_UPDATE_GOLDEN");
  std::string pattern = update ? update : "";
  if (pattern == "1" || pattern == "*") {
    FAIL() << "SCANSIFT_UPDATE_GOLDEN=" << pattern
           << " would rewrite every case: set it to a case name or a pattern, e.g. "
              "SCANSIFT_UPDATE_GOLDEN="
           << GetParam();
  }
  std::string missing = missingNeed(readFile(caseDir / "requires"));
  if (!missing.empty()) GTEST_SKIP() << "needs what is missing: " << missing;
  std::string templ = (fs::temp_directory_path() / "scansift-cli-XXXXXX").string();
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  fs::path scratch = templ;
  Result r = runCase(caseDir, scratch);
  fs::remove_all(scratch);

  if (!pattern.empty() && fnmatch(pattern.c_str(), GetParam().c_str(), 0) == 0) {
    auto store = [&](const char* name, const std::string& content) {
      if (content.empty()) {
        fs::remove(caseDir / name);
      } else {
        writeFile(caseDir / name, content);
      }
    };
    store("stdout", r.out);
    store("stderr", r.err);
    store("status", r.status == 0 ? "" : std::to_string(r.status) + "\n");
    fs::remove_all(caseDir / "files");
    for (const auto& [name, content] : r.files) writeFile(caseDir / "files" / name, content);
    GTEST_SKIP() << "expected results rewritten";
  }

  std::string expectedStatus = readFile(caseDir / "status");
  EXPECT_EQ(r.status, expectedStatus.empty() ? 0 : std::stoi(expectedStatus));
  EXPECT_EQ(r.out, readFile(caseDir / "stdout")) << "standard output differs";
  EXPECT_EQ(r.err, readFile(caseDir / "stderr")) << "standard error differs";
  std::map<std::string, std::string> expectedFiles = filesBelow(caseDir / "files");
  std::vector<std::string> actualNames, expectedNames;
  for (const auto& f : r.files) actualNames.push_back(f.first);
  for (const auto& f : expectedFiles) expectedNames.push_back(f.first);
  EXPECT_EQ(actualNames, expectedNames) << "the set of written files differs";
  for (const auto& [name, content] : expectedFiles) {
    auto found = r.files.find(name);
    if (found != r.files.end()) {
      EXPECT_EQ(found->second, content) << "file " << name << " differs";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CliCase, testing::ValuesIn(caseNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CliCase);

}  // namespace
