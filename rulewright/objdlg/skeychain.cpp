/*
 * Turns an S/Key chain into numbered lines and sends them to a printer or a text file.
 * PrintSKeyChain asks for the target; both outputs then start a pass with NextSKeyChainLine(chain)
 * and call it with null until it returns null. The pass is a single static object that holds
 * passwords, so only one can run at a time, and it must be run to its end or restarted with an
 * empty text for its lines to be wiped.
 */
#include "objdlg/skeychain.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "nxcrypto/nxwipe.h"
#include "nxu/safefile.h"
#include "objdlg/res/rwuserres.h"
#include "platform/core/msgbox.h"
#include "platform/qt/filedlg.h"
#include "platform/qt/gdi.h"
#include "platform/qt/print.h"

namespace {

// Points to device units at the printer's pixels per inch.
int Points(int points, int dpi) { return points * dpi / 72; }

// The state of the pass NextSKeyChainLine walks: the chain's lines and the
// one to give next (from the back). Texts are wiped when a pass ends.
struct ChainPass {
  std::vector<std::string> lines;
  size_t next = 0;  // lines still to give
  std::string formatted;

  // Overwrites the characters before clear(), which only resets the lengths and would leave the
  // passwords in the buffers.
  void Wipe()
  {
    for (std::string &line : lines)
      nxwipe(line.data(), line.size());
    lines.clear();
    nxwipe(formatted.data(), formatted.size());
    formatted.clear();
    next = 0;
  }
};

ChainPass &Pass()
{
  static ChainPass pass;
  return pass;
}

// The chain's lines; a final line break ends the last line, it starts none.
std::vector<std::string> SplitLines(const char *chain)
{
  // "a\nb\n" gives two lines, and "a\n\nb" gives three, as an empty line in the middle keeps its
  // place and its number.
  std::vector<std::string> lines;
  const char *start = chain;
  for (const char *p = chain; *p; ++p)
    if (*p == '\n') {
      lines.emplace_back(start, size_t(p - start));
      start = p + 1;
    }
  if (*start)
    lines.emplace_back(start);
  return lines;
}

// "%3d) " and the line with every tab made " - ".
std::string FormatLine(int number, const std::string &line)
{
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "%3d) ", number);
  std::string out = prefix;
  for (char c : line) {
    if (c == '\t')
      out += " - ";
    else
      out += c;
  }
  return out;
}

bool WriteChainFile(const char *path, const char *chain)
{
  NxFileReplace file;
  if (file.Open(path, 0600) != 0)
    return false;
  NextSKeyChainLine(chain);
  bool ok = true;
  // Runs to the end even after a failed write, because reaching null is what wipes the pass. One
  // failure keeps ok false, and then Commit is not called.
  while (const char *line = NextSKeyChainLine(nullptr))
    ok = std::fputs(line, file.File()) >= 0 && ok;
  return ok && file.Commit() == 0;
}

void MakeFont(CFont &font, int height, const char *face)
{
  LOGFONT lf;
  std::memset(&lf, 0, sizeof lf);
  // A negative height asks for the character height without internal leading, which is what the
  // layout's font sizes mean.
  lf.lfHeight = -height;
  lf.lfWeight = 400;
  lf.lfPitchAndFamily = 0x22;
  // Copies at most one byte less than the array, so the zero left by memset still ends a long
  // name.
  std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
  font.CreateFontIndirect(&lf);
}

}  // namespace

int PrintSKeyChainPages(CDC &dc, const char *chain)
{
  SKeyPageLayout layout =
      ComputeSKeyPageLayout(dc.GetDeviceCaps(LOGPIXELSX), dc.GetDeviceCaps(LOGPIXELSY), dc.GetDeviceCaps(VERTRES));
  int pageWidth = dc.GetDeviceCaps(HORZRES);
  // In MM_TEXT one logical unit is one device pixel, so the layout's numbers can be used as they
  // are.
  dc.SetMapMode(MM_TEXT);
  CFont header, body;
  MakeFont(header, layout.headerFont, "Ariel Bold");
  MakeFont(body, layout.bodyFont, "Courier New");
  CString title;
  title.LoadString(IDS_SKEY_CONFIDENTIAL);
  DOCINFO info{int(sizeof(DOCINFO)), "S/Key Chain", nullptr};
  // Leaves before a font is selected or a pass started, so there is nothing to undo here.
  if (dc.StartDoc(&info) <= 0)
    return 0;
  CFont *old = dc.SelectObject(&body);
  int onPage = 0;
  bool pageOpen = false;
  NextSKeyChainLine(chain);
  while (const char *line = NextSKeyChainLine(nullptr)) {
    // A page is opened only once there is a line for it, so a chain that exactly fills its pages
    // does not end with an empty one. The header font is selected just for the title, and the body
    // font is put back before the first line.
    if (!pageOpen) {
      dc.StartPage();
      dc.SelectObject(&header);
      CSize extent = dc.GetTextExtent(title);
      dc.TextOut((pageWidth - int(extent.cx)) / 2, layout.topMargin / 2, title);
      dc.SelectObject(&body);
      pageOpen = true;
      onPage = 0;
    }
    // A copy without the line break, which TextOut would not treat as a new line. It holds a
    // password, so it is wiped after drawing.
    std::string text = line;
    if (!text.empty() && text.back() == '\n')
      text.pop_back();
    dc.TextOut(layout.leftMargin, layout.firstLine + onPage * layout.bodyHeight, text.c_str(), int(text.size()));
    nxwipe(text.data(), text.size());
    // A full page ends here: nothing is printed into the bottom margin.
    if (++onPage == layout.linesPerPage) {
      pageOpen = false;
      if (dc.EndPage() < 0) {
        dc.SelectObject(old);
        dc.AbortDoc();
        // An empty text starts a pass with no lines, which wipes those left over from the
        // broken-off one.
        NextSKeyChainLine("");
        return 0;
      }
    }
  }
  if (pageOpen)
    dc.EndPage();
  // The old font goes back before header and body are destroyed, since a GDI font must not be
  // deleted while selected into a DC.
  dc.SelectObject(old);
  return dc.EndDoc() > 0 ? 1 : 0;
}

SKeyPageLayout ComputeSKeyPageLayout(int dpiX, int dpiY, int pageHeight)
{
  // At 600 dpi and a page height of 6600: topMargin 450, headerHeight 183, bodyHeight 100,
  // firstLine 633. The room is 6600 - 900 - 183 = 5517, so 55 lines fit and the last ends at 6133,
  // above the bottom margin that begins at 6150.
  SKeyPageLayout l{};
  l.topMargin = Points(54, dpiY);
  l.leftMargin = Points(54, dpiX);
  l.headerFont = Points(20, dpiY);
  l.bodyFont = Points(10, dpiY);
  l.headerHeight = Points(22, dpiY);
  l.bodyHeight = Points(12, dpiY);
  l.firstLine = l.topMargin + l.headerHeight;
  int room = pageHeight - 2 * l.topMargin - l.headerHeight;
  l.linesPerPage = l.bodyHeight > 0 && room > 0 ? room / l.bodyHeight : 0;
  // A page too small for a margin still takes a line, so that printing ends.
  if (l.linesPerPage < 1)
    l.linesPerPage = 1;
  return l;
}

const char *NextSKeyChainLine(const char *chain)
{
  ChainPass &pass = Pass();
  if (chain) {
    pass.Wipe();
    pass.lines = SplitLines(chain);
    pass.next = pass.lines.size();
    return nullptr;
  }
  // next is both the count of lines left and, once lowered, the index of the line to give. Three
  // lines come out as 3, 2, 1 and then null; further calls keep returning null until a new chain
  // is passed.
  if (pass.next == 0) {
    pass.Wipe();
    return nullptr;
  }
  --pass.next;
  // Wipes the line given before, which is why a caller's pointer holds only until the next call.
  nxwipe(pass.formatted.data(), pass.formatted.size());
  pass.formatted = FormatLine(int(pass.next) + 1, pass.lines[pass.next]) + "\n";
  return pass.formatted.c_str();
}

int PrintSKeyChain(const char *chain, CWnd *parent)
{
  if (!chain)
    return 0;
  CPrintDialog printer(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_NOSELECTION | PD_RETURNDC,
                       parent);
  printer.m_pd.nFromPage = printer.m_pd.nToPage = printer.m_pd.nMinPage = printer.m_pd.nMaxPage = 1;
  if (printer.DoModal() != IDOK)
    return 0;
  // Printing to a file skips the printer DC altogether: the formatted lines are written as plain
  // text, without header or pages.
  if (printer.m_pd.Flags & PD_PRINTTOFILE) {
    CFileDialog file(FALSE, nullptr, nullptr, OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                     "All Files(*.*)|*.*||", parent);
    if (file.DoModal() != IDOK)
      return 0;
    if (!WriteChainFile(file.GetPathName(), chain)) {
      AfxMessageBox(IDS_SKEY_FILE_FAILED, MB_OK | MB_ICONWARNING);
      return 0;
    }
    return 1;
  }
  CDC *dc = CDC::FromHandle(printer.GetPrinterDC());
  if (!dc)
    return 0;
  return PrintSKeyChainPages(*dc, chain);
}
