// A minimal frame window: a top-level window with a status bar, the program's
// main window. Its message pane shows the status texts of long operations.
#pragma once

#include <string>
#include <vector>

#include "platform/qt/window.h"

enum : UINT { ID_SEPARATOR = 0, AFX_IDW_STATUS_BAR = 0xE801 };
// The framework's own indicator panes; their texts are built in.
enum : UINT {
  ID_INDICATOR_EXT = 0xE700, ID_INDICATOR_CAPS = 0xE701, ID_INDICATOR_NUM = 0xE702,
  ID_INDICATOR_SCRL = 0xE703, ID_INDICATOR_OVR = 0xE704, ID_INDICATOR_REC = 0xE705,
};

class CStatusBar : public CWnd {
public:
  // A bar along the bottom of parent's client area.
  BOOL Create(CWnd *parent, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = AFX_IDW_STATUS_BAR);
  // One pane per id: ID_SEPARATOR for the message pane (it takes the spare
  // width); another id's string-table text sizes and fills its pane. FALSE
  // (with the panes made all the same) when an id has no text.
  BOOL SetIndicators(const UINT *ids, int count);
  BOOL SetPaneText(int index, const char *text, BOOL update = TRUE);
  CString GetPaneText(int index) const;
  int GetCount() const { return int(m_ids.size()); }
  UINT GetItemID(int index) const;
  int CommandToIndex(UINT id) const;

private:
  std::vector<UINT> m_ids;
};

class CFrameWnd : public CWnd {
public:
  ~CFrameWnd() override;
  // rect: screen position and size; rectDefault lets the layer choose.
  BOOL Create(const char *className, const char *title, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE,
              const RECT &rect = rectDefault, CWnd *parent = nullptr);
  // The message pane of the status bar (pane 0).
  void SetMessageText(const char *text);
  void SetMessageText(UINT id);
  CWnd *GetMessageBar();
  // Places the status bar along the bottom; called when the frame is resized.
  virtual void RecalcLayout();
  void OnDestroy() override;

  static const CRect rectDefault;
};
