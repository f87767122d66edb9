// Choosing install targets and following the installation: the check-box
// grid of targets by policy kind (483), the plain target list (226) and the
// report window that sends the requests and collects the server's notes.
#pragma once

#include <functional>
#include <vector>

#include "common/serveroperationdlg.h"
#include "common/uilistctrl.h"
#include "platform/core/collections.h"
#include "platform/qt/dialog.h"
#include "shell/res/rwinstallres.h"

class CNxObject;
class CBitmap;

constexpr int kInstallKinds = 3;  // security, bandwidth, compression

// The titles of the kinds' columns ("Security", "Bandwidth", "Compression").
const char *InstallKindTitle(int kind);

// A grid row: the target and one cell per policy kind (-1 not eligible,
// 0 not chosen, 1 chosen).
class CCheckBoxListItem : public CUIListItem {
public:
  explicit CCheckBoxListItem(CNxObject *object);
  CNxObject *m_object;
  int m_cells[kInstallKinds] = {0, 0, 0};
};

class CCheckBoxListCtrl : public CUIListCtrl {
public:
  CCheckBoxListCtrl(CWnd *parent, const RECT *rect);
  ~CCheckBoxListCtrl() override;

  CCheckBoxListItem *Row(int index) const { return static_cast<CCheckBoxListItem *>(GetItem(index)); }
  // Every 0 becomes value 1 (select) or every 1 becomes 0 (clear).
  void SetAll(int value);
  // Whether some eligible cell is in state (0 clear, 1 ticked).
  bool HasCell(int state) const;
  // Called after a click, the space bar or SetAll changed a cell.
  std::function<void()> onCellsChanged;
  // The x offset of a cell's box from the column's left edge: centred.
  static int CellIconOffset(int columnWidth, int iconWidth) { return (columnWidth - iconWidth) / 2; }

  void DrawItem(LPDRAWITEMSTRUCT dis) override;
  void OnSubItemClicked(CUIListItem *item, const char *title) override;
  bool OnKey(UINT key) override;

private:
  CBitmap *m_boxes[4] = {};  // clear, set, clear disabled, set disabled
};

class CInstallTargetsDlg : public CDialog {
public:
  CInstallTargetsDlg(int operation, CWnd *parent);
  ~CInstallTargetsDlg() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  int m_operation;
  CCheckBoxListCtrl *m_grid = nullptr;
  std::vector<CString> m_filters;
  int m_columnCount = 0;
  CObList m_chosen[kInstallKinds];

private:
  void Fill();
  // Select All only while a box is clear, Clear All only while one is ticked.
  void UpdateButtons();
  std::vector<CCheckBoxListItem *> m_rows;
};

class CNxObjSelectListbox;

// The candidates of one operation as a check list; OK keeps the ticked ones.
class CInstallTargetListDlg : public CDialog {
public:
  CInstallTargetListDlg(int operation, CObList *candidates, CWnd *parent);
  ~CInstallTargetListDlg() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  CNxObjSelectListbox &List() { return *m_list; }

  int m_operation;
  CObList *m_candidates;

private:
  void TickRouters(int routers);
  CNxObjSelectListbox *m_list;
};

// The install or uninstall report: sends the requests once it shows and
// follows them until the user closes it.
class CInstallPolicyDlg : public COperationReportDlg {
public:
  CInstallPolicyDlg(int operation, CObList *lists[kInstallKinds], int install, CWnd *parent = nullptr);
  ~CInstallPolicyDlg() override;
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Close (the button, Escape or the title bar) while requests still run
  // aborts them before the report goes: nothing runs on unseen.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnCancel() override;

  int m_operation;
  CObList *m_lists[kInstallKinds];

private:
  std::vector<CNxNotifyHandler *> m_handlers;
};

// The message the report posts to itself to start the requests.
constexpr UINT WM_INSTALL_POLICY_MSG = WM_USER + 0x5110;

// The install requests still running (shared by the reports and their
// "operation-done" handlers).
extern int g_installPending;

// The report's notification handlers.
class CInstallDoneHandler : public CNxNotifyHandler {
public:
  CInstallDoneHandler(CNxSession *session, COperationReportDlg *report, const char *subject = "operation-done");
  void OnNotification(NxSet *set) override;
  COperationReportDlg *m_report;
};
// The late answer to the request seq that the report gave up on: a refusal
// says the server's reason and that it was not done; an accepted request
// waits for its operation's end, which the report's handlers hear.
void HearLateInstallReply(COperationReportDlg *report, int seq, NxSet *reply);
class CInstallNoteHandler : public CNxNotifyHandler {
public:
  CInstallNoteHandler(CNxSession *session, COperationReportDlg *report);
  void OnNotification(NxSet *set) override;
  COperationReportDlg *m_report;
};
