#include "common/showntext.h"

#include <cstring>

CString NxShownLine(std::string_view text)
{
  if (text.size() <= size_t(kNxShownLineBytes))
    return CString(text.data(), int(text.size()));
  size_t end = size_t(kNxShownLineBytes);
  // A prefix that ends inside a character would show a broken glyph: the
  // cut goes before that character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  return CString(text.data(), int(end)) + "...";
}

CString NxShownLine(const char *text)
{
  if (!text)
    return CString();
  // One byte past the bound tells whether the text goes on.
  return NxShownLine(std::string_view(text, strnlen(text, size_t(kNxShownLineBytes) + 1)));
}

std::vector<CString> NxShownLines(std::string_view text, char separator, int maxLines, bool *cut)
{
  std::vector<CString> lines;
  bool shortened = false;
  if (maxLines <= 0) {
    if (cut)
      *cut = !text.empty();
    return lines;
  }
  for (size_t start = 0;;) {
    size_t end = text.find(separator, start);
    if (int(lines.size()) == maxLines - 1 && end != std::string_view::npos) {
      lines.push_back("...");
      shortened = true;
      break;
    }
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    shortened = shortened || line.size() > size_t(kNxShownLineBytes);
    lines.push_back(NxShownLine(line));
    if (end == std::string_view::npos)
      break;
    start = end + 1;
  }
  if (cut)
    *cut = shortened;
  return lines;
}

CString NxShownEditText(std::string_view text, char separator, int maxLines, bool *cut)
{
  CString shown;
  bool first = true;
  for (CString &line : NxShownLines(text, separator, maxLines, cut)) {
    if (separator == '\n' && line.GetLength() > 0 && line[line.GetLength() - 1] == '\r')
      line = line.Left(line.GetLength() - 1);
    if (!first)
      shown += "\r\n";
    shown += line;
    first = false;
  }
  return shown;
}
