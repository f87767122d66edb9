// A file's bytes as text, and where two texts first differ: what the tests
// that compare the files a save wrote with the ones before read and show.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace nxtest {

// The whole file; empty when it cannot be read. Copied by the library's own
// (optimised) stream code: the tests compile without optimisation, where a
// read character by character through stream iterators takes seconds of a
// test that reads every file of a policy after each save.
inline std::string FileText(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in)
    text << in.rdbuf();
  return text.str();
}

// Where two texts first differ: the line number and both lines.
inline std::string FirstDifference(const std::string &was, const std::string &now)
{
  size_t at = 0;
  while (at < was.size() && at < now.size() && was[at] == now[at])
    ++at;
  size_t start = was.rfind('\n', at ? at - 1 : 0);
  start = start == std::string::npos || at == 0 ? 0 : start + 1;
  int line = 1;
  for (size_t i = 0; i < start; ++i)
    line += was[i] == '\n';
  auto lineAt = [start](const std::string &text) {
    size_t end = text.find('\n', start);
    return start >= text.size() ? std::string("(end of file)")
                                : text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  };
  return "line " + std::to_string(line) + ": was \"" + lineAt(was) + "\", now \"" + lineAt(now) + "\"";
}

}  // namespace nxtest
