/*
 * Helpers for strings, windows, files and bitmap resources, keeping no state between calls except
 * the folder FindFileOnPath last found. FindFileOnPath lists candidate folders and tests them with
 * FileExistsInDir, while ActivateWindowByTitle lets MatchTitle pick the window and
 * BringWindowToFront raise it. LoadDibResource has CreateDibResourcePalette read the colour table,
 * creates the bitmap with that palette selected, and passes both handles to the caller.
 */
#include "common/win_ctrl.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/nxlistutil.h"

char *DupString(const char *text)
{
  if (!text)
    return nullptr;
  size_t n = strlen(text);
  char *copy = new char[n + 1];
  memcpy(copy, text, n + 1);
  return copy;
}

BOOL BringWindowToFront(HWND h, int keepTopmost)
{
  BringWindowToTop(h);
  BOOL result = SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  if (keepTopmost)
    return keepTopmost;
  result = SetWindowPos(h, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  return result;
}

void MoveWindowOffPoints(CWnd *wnd, int left, int top, int right, int bottom)
{
  if (!wnd || !wnd->GetSafeHwnd())
    return;
  CRect r;
  wnd->GetWindowRect(&r);
  int y;
  if (r.PtInRect(CPoint(left, top)) || r.PtInRect(CPoint(right, top)))
    y = top;
  else if (r.PtInRect(CPoint(left, bottom)) || r.PtInRect(CPoint(right, bottom)))
    y = bottom;
  else
    return;
  int height = r.Height();
  // With height 100 and y = 300 the window fits above: its top becomes 300 - 20 - 100 = 180, its
  // bottom 280. With y = 80 on a screen 1080 high, 80 + 100 < 1080, so its top goes to 120. When
  // neither test holds, it keeps its place.
  if (height < y)
    r.OffsetRect(0, (y - 20 - height) - r.top);
  else if (y + height < GetSystemMetrics(SM_CYSCREEN))
    r.OffsetRect(0, (y + 40) - r.top);
  // A child window moves in its parent's client coordinates.
  if (CWnd *parent = wnd->GetParent(); parent && !(wnd->GetStyle() & WS_POPUP))
    parent->ScreenToClient(&r);
  wnd->MoveWindow(&r, TRUE);
}

bool FileExistsInDir(const char *directory, const char *fileName)
{
  if (!directory || !fileName)
    return false;
  std::string dir = directory;
  if (!dir.empty() && (dir.back() == '/' || dir.back() == '\\'))
    dir.pop_back();
  const char *name = FileNameOfPath(fileName);
  if (!*name)
    return false;
  std::string path = dir + "/" + name;
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

const char *FindFileOnPath(const char *fileName)
{
  static std::string found;
  if (!fileName)
    return nullptr;
  const char *name = FileNameOfPath(fileName);
  if (!*name)
    return nullptr;
  std::vector<std::string> folders;
  if (IsDriverExtension(name)) {
    // The system's library folders stand where the system and Windows folders were.
    folders.push_back("/usr/lib");
    folders.push_back("/lib");
  }
  if (const char *path = getenv("PATH")) {
    std::string all = path;
    size_t start = 0;
    // The <= lets an empty last entry through as well; start then becomes size + 1 and ends the
    // loop. "/usr/bin::bin:/opt" splits into four entries, of which /usr/bin and /opt are kept.
    while (start <= all.size()) {
      size_t end = all.find(':', start);
      if (end == std::string::npos)
        end = all.size();
      std::string folder = all.substr(start, end - start);
      // An empty or relative entry would mean the current folder (or one
      // below it): left out for the same reason as the current folder.
      if (!folder.empty() && folder[0] == '/')
        folders.push_back(folder);
      start = end + 1;
    }
  }
  for (const std::string &folder : folders)
    if (FileExistsInDir(folder.c_str(), name)) {
      found = folder;
      return found.c_str();
    }
  return nullptr;
}

namespace {

struct TitleSearch {
  const char *prefix;
  LONG_PTR tag;
  HWND found;
};

// Called by EnumWindows for one window after another: TRUE goes on to the next, FALSE stops, so
// the first match in enumeration order is the one reported.
BOOL MatchTitle(HWND h, LPARAM lParam)
{
  auto *s = reinterpret_cast<TitleSearch *>(lParam);
  char caption[1024];
  CWnd::FromHandle(h)->GetWindowText(caption, int(sizeof caption));
  if (strncmp(caption, s->prefix, strlen(s->prefix)) != 0)
    return TRUE;
  if (s->tag && GetWindowLongPtr(h, GWL_USERDATA) != s->tag)
    return TRUE;
  s->found = h;
  return FALSE;
}

}  // namespace

BOOL ActivateWindowByTitle(const char *prefix, LONG_PTR tag)
{
  if (!prefix)
    return FALSE;
  TitleSearch s{prefix, tag, nullptr};
  EnumWindows(MatchTitle, LPARAM(&s));
  if (!s.found)
    return FALSE;
  if (IsIconic(s.found))
    CWnd::FromHandle(s.found)->ShowWindow(SW_RESTORE);
  BringWindowToFront(s.found, 0);
  return TRUE;
}

HPALETTE CreateDibResourcePalette(const BITMAPINFOHEADER *header, int *count)
{
  // 4 bits a pixel give 1 << 4 = 16 colours, 8 bits give 256; a null header or more than 8 bits
  // gives 0 and no palette.
  int n = header && header->biBitCount <= 8 ? 1 << header->biBitCount : 0;
  if (count)
    *count = n;
  if (!n)
    return nullptr;
  std::vector<BYTE> block(sizeof(LOGPALETTE) + size_t(n) * sizeof(PALETTEENTRY));
  auto *lp = reinterpret_cast<LOGPALETTE *>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = WORD(n);
  const BYTE *table = reinterpret_cast<const BYTE *>(header) + sizeof(BITMAPINFOHEADER);
  // The table stores blue, green, red and a spare byte per colour, whereas a palette entry begins
  // with red: bytes 10, 20, 30, 0 become red 30, green 20, blue 10.
  for (int i = 0; i < n; ++i)
    lp->palPalEntry[i] = PALETTEENTRY{table[4 * i + 2], table[4 * i + 1], table[4 * i], 0};
  CPalette palette;
  if (!palette.CreatePalette(lp))
    return nullptr;
  return palette.Detach();
}

HBITMAP LoadDibResource(HINSTANCE, const char *name, HPALETTE *palette)
{
  if (palette)
    *palette = nullptr;
  size_t size = 0;
  const BYTE *block = NxLockDibResource(name, &size);
  if (!block || size < sizeof(BITMAPINFOHEADER))
    return nullptr;
  BITMAPINFOHEADER header;
  memcpy(&header, block, sizeof header);
  int count = 0;
  HPALETTE made = CreateDibResourcePalette(reinterpret_cast<const BITMAPINFOHEADER *>(block), &count);
  CDC screen;
  NxCreateImageDC(screen, 1, 1, RGB(255, 255, 255));
  CPalette wrapper;
  CPalette *old = nullptr;
  if (made) {
    wrapper.Attach(made);
    old = screen.SelectPalette(&wrapper, FALSE);
    screen.RealizePalette();
  }
  // The pixels follow the header and the colour table: a 40-byte header with 256 colours puts them
  // at 40 + 4 * 256 = 1064.
  HBITMAP bitmap = CreateDIBitmap(screen, &header, CBM_INIT, block + header.biSize + 4 * size_t(count),
                                  reinterpret_cast<const BITMAPINFO *>(block), DIB_RGB_COLORS);
  if (made) {
    // The palette must leave the context and the wrapper before it is handed on; otherwise the
    // wrapper's destructor would delete the caller's handle.
    screen.SelectPalette(old, FALSE);
    wrapper.Detach();
    if (palette)
      *palette = made;
    else
      CPalette().Attach(made);  // nobody takes it: the temporary wrapper deletes it
  }
  return bitmap;
}
