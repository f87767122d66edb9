// The command line a box gives a person to type, split into its words.
#pragma once

#include <string>
#include <vector>

// The words of a command line as a shell splits them: blanks part words,
// double quotes keep blanks and give empty words.
inline std::vector<std::string> ShellWords(const std::string &line)
{
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (c == ' ' && !quoted) {
      if (inWord)
        words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord)
    words.push_back(word);
  return words;
}
