// The tab control: a row of tabs over a display area where the program puts
// the window of the selected tab (the editor's tabbed main view). Picking a
// tab notifies the parent with WM_NOTIFY: TCN_SELCHANGING before (a non-zero
// result keeps the old tab) and TCN_SELCHANGE after. The program's own
// SetCurSel, InsertItem and DeleteItem notify nothing.
#pragma once

#include "platform/qt/window.h"

class CImageList;

enum : UINT { TCN_SELCHANGE = UINT(-551), TCN_SELCHANGING = UINT(-552) };
inline constexpr DWORD TCS_MULTILINE = 0x0200;
enum : UINT { TCIF_TEXT = 0x1, TCIF_IMAGE = 0x2, TCIF_PARAM = 0x8 };

struct TCITEM {
  UINT mask = 0;
  DWORD dwState = 0;
  DWORD dwStateMask = 0;
  char *pszText = nullptr;
  int cchTextMax = 0;
  int iImage = -1;
  LPARAM lParam = 0;
};

class CTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CTabCtrl)
public:
  // A child window of parent at rect (client pixels).
  BOOL Create(DWORD style, const RECT &rect, CWnd *parent, UINT id);

  int InsertItem(int index, const char *text);
  int InsertItem(int index, const char *text, int image);
  int InsertItem(int index, const TCITEM *item);
  BOOL DeleteItem(int index);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  // -1 when no tab is selected.
  int GetCurSel() const;
  // The previous selection, or -1 (also for an index out of range, which changes nothing).
  int SetCurSel(int index);
  BOOL GetItem(int index, TCITEM *item) const;
  BOOL SetItem(int index, const TCITEM *item);
  BOOL GetItemRect(int index, LPRECT rect) const;
  // larger FALSE: the display area of a window rectangle; TRUE: the reverse.
  void AdjustRect(BOOL larger, LPRECT rect) const;
  int GetRowCount() const { return GetItemCount() ? 1 : 0; }
  // The images are kept for the program; tabs show their texts only.
  CImageList *SetImageList(CImageList *images);
  CImageList *GetImageList() const { return m_images; }

  // A user's click on tab index: the notifications as for a real click.
  void NxClickTab(int index);

private:
  CImageList *m_images = nullptr;
};
