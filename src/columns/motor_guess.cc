#include "columns/motor_guess.h"

#include "text/words.h"

void MotorGuess::addWord(std::string_view command, int word) {
  copyWord(&names_[count_++], command, word);
}

bool MotorGuess::guess(std::string_view command) {
  count_ = 0;
  size_t start = wordStart(command, 1);
  std::string_view text =
      start == std::string_view::npos ? std::string_view() : command.substr(start);
  switch (countWords(text)) {
    case 2:  // command and one argument: nothing moved that can be named
      return true;
    case 5:  // command start end intervals time: the command's first letter
      names_[count_++].assign(1, text[0]);
      return true;
    case 6:  // command motor start end intervals time
      addWord(text, 2);
      return true;
    case 9:
      if (text.starts_with("hklscan")) {  // h, k and l ranges, intervals, time
        names_[count_++].assign(1, 'h');
        names_[count_++].assign(1, 'k');
        names_[count_++].assign(1, 'l');
      } else {  // two motors with start and end each, intervals, time
        addWord(text, 2);
        addWord(text, 5);
      }
      return true;
    case 10:  // two motors with start, end and intervals each, time
      addWord(text, 2);
      addWord(text, 6);
      return true;
    case 12:  // three motors with start and end each, intervals, time
      addWord(text, 2);
      addWord(text, 5);
      addWord(text, 8);
      return true;
    default: return false;
  }
}
