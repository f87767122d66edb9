// The string ids a program's code hands to the message box, to LoadString
// and to the status handlers, found in its sources: a number written in the
// call, or a name that a header of the same folders gives a number
// (`IDS_X = 123`, `#define IDS_X 123`). Calls that pass a variable are left
// out: their ids come from tables the program's own tests cover.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

struct NxStringIdUse {
  unsigned id;
  std::string where;  // file:line
};

namespace nx_string_ids_detail {

inline std::vector<std::filesystem::path> SourceFiles(const std::vector<std::string> &roots)
{
  std::vector<std::filesystem::path> files;
  for (const std::string &root : roots) {
    if (!std::filesystem::is_directory(root))
      continue;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
      std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h"))
        files.push_back(entry.path());
    }
  }
  return files;
}

inline std::string Read(const std::filesystem::path &p)
{
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool Number(const std::string &token, unsigned *value)
{
  std::string t = token;
  while (!t.empty() && (t.back() == 'u' || t.back() == 'U'))
    t.pop_back();
  if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos || t.size() > 9)
    return false;
  *value = unsigned(std::stoul(t));
  return true;
}

}  // namespace nx_string_ids_detail

// Every use found under roots (folders of sources), in file order.
inline std::vector<NxStringIdUse> NxFindStringIdUses(const std::vector<std::string> &roots)
{
  using namespace nx_string_ids_detail;
  std::vector<std::filesystem::path> files = SourceFiles(roots);
  // Names with a number.
  std::map<std::string, unsigned> names;
  const std::regex named(R"(\b([A-Z][A-Z0-9_]*)\s*=\s*(\d+)u?\b|#define\s+([A-Z][A-Z0-9_]*)\s+(\d+)u?\b)");
  std::vector<std::string> texts;
  texts.reserve(files.size());
  for (const auto &f : files) {
    texts.push_back(Read(f));
    const std::string &text = texts.back();
    for (auto it = std::sregex_iterator(text.begin(), text.end(), named); it != std::sregex_iterator(); ++it) {
      std::string name = (*it)[1].matched ? (*it)[1].str() : (*it)[3].str();
      std::string value = (*it)[1].matched ? (*it)[2].str() : (*it)[4].str();
      unsigned v = 0;
      if (Number(value, &v))
        names.emplace(name, v);
    }
  }
  // The calls: the id is the first argument, or the second of AfxLoadString's
  // and AfxFormatString1's forms that take the output first.
  const std::regex call(
      R"(\b(?:AfxMessageBox|LoadString|ShowStatus|NxMessageBox)\s*\(\s*(?:UINT\s*\(\s*)?([A-Za-z_][A-Za-z0-9_]*|\d+u?)\s*\)?\s*[,)])"
      R"(|\b(?:AfxLoadString)\s*\(\s*([A-Za-z_][A-Za-z0-9_]*|\d+u?)\s*,)"
      R"(|\bAfxFormatString[12]\s*\(\s*[A-Za-z_][A-Za-z0-9_.]*\s*,\s*([A-Za-z_][A-Za-z0-9_]*|\d+u?)\s*,)");
  std::vector<NxStringIdUse> uses;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string &text = texts[i];
    for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
      std::string token = (*it)[1].matched ? (*it)[1].str() : (*it)[2].matched ? (*it)[2].str() : (*it)[3].str();
      unsigned id = 0;
      if (!Number(token, &id)) {
        auto n = names.find(token);
        if (n == names.end())
          continue;  // a variable: not a fixed id
        id = n->second;
      }
      size_t line = 1 + size_t(std::count(text.begin(), text.begin() + it->position(), '\n'));
      uses.push_back({id, files[i].string() + ":" + std::to_string(line)});
    }
  }
  return uses;
}
