#pragma once

// MotorGuess: the motors a scan moved, guessed from the shape (the number of
// words) of its scan command, for the -w entry "=".

#include <array>
#include <string>
#include <string_view>

class MotorGuess {
 public:
  static constexpr int kMaxGuesses = 3;

  // Replaces the guess by the motors that `command` (the rest of the "#S"
  // line after the scan number) names. Returns false when no rule fits the
  // command's word count; the guess is then empty. Names are kept whole, in
  // the case written.
  bool guess(std::string_view command);
  void clear() { count_ = 0; }

  int count() const { return count_; }
  std::string_view name(int i) const { return names_[i]; }

 private:
  void addWord(std::string_view command, int word);

  std::array<std::string, kMaxGuesses> names_;
  int count_ = 0;
};
