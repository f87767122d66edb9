#include "common/showntext.h"

#include <cstring>

namespace {

// The longest prefix of text of at most kNxShownLineBytes bytes that ends at
// a whole UTF-8 character: a prefix that ends inside a character would show
// a broken glyph, so the cut goes before that character.
std::string_view LineStart(std::string_view text)
{
  if (text.size() <= size_t(kNxShownLineBytes))
    return text;
  size_t end = size_t(kNxShownLineBytes);
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  return text.substr(0, end);
}

// The lines of text as shown (marks: a cut line ends in "...", and the last
// line kept is "..." when more follow) or as a person edits them (no marks:
// only bytes of the text, as many lines as there is room for).
std::vector<CString> Lines(std::string_view text, char separator, int maxLines, bool marks, bool *cut)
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
    if (marks && int(lines.size()) == maxLines - 1 && end != std::string_view::npos) {
      lines.push_back("...");
      shortened = true;
      break;
    }
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    std::string_view kept = LineStart(line);
    shortened = shortened || kept.size() < line.size();
    lines.push_back(marks ? NxShownLine(line) : CString(kept.data(), int(kept.size())));
    if (end == std::string_view::npos)
      break;
    // Without marks the last line's room is taken: a separator after it
    // starts a line that is not shown.
    if (!marks && int(lines.size()) == maxLines) {
      shortened = true;
      break;
    }
    start = end + 1;
  }
  if (cut)
    *cut = shortened;
  return lines;
}

// The lines joined by a multi-line edit's line break.
CString EditText(std::vector<CString> lines, char separator)
{
  CString shown;
  bool first = true;
  for (CString &line : lines) {
    if (separator == '\n' && line.GetLength() > 0 && line[line.GetLength() - 1] == '\r')
      line = line.Left(line.GetLength() - 1);
    if (!first)
      shown += "\r\n";
    shown += line;
    first = false;
  }
  return shown;
}

}  // namespace

CString NxShownLine(std::string_view text)
{
  std::string_view kept = LineStart(text);
  if (kept.size() == text.size())
    return CString(text.data(), int(text.size()));
  return CString(kept.data(), int(kept.size())) + "...";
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
  return Lines(text, separator, maxLines, true, cut);
}

CString NxShownEditText(std::string_view text, char separator, int maxLines, bool *cut)
{
  return EditText(Lines(text, separator, maxLines, true, cut), separator);
}

CString NxEditableStart(std::string_view text, char separator, int maxLines, bool *cut)
{
  return EditText(Lines(text, separator, maxLines, false, cut), separator);
}
