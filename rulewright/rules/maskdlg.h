// Named Masks: the hidden rules of the grid's tab stored under a name and
// fetched again. The dialog works on the tab itself and keeps no copy.
#pragma once

#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"

class CNxRulesView;
class CRuleBaseTab;

enum : UINT {
  IDD_MASKS = 416,
  IDC_MASK_LIST = 224,
  IDC_MASK_STORE = 223,
  IDC_MASK_STORE_AS = 221,
  IDC_MASK_REMOVE = 222,
  // What a refusal of the typed name calls it.
  IDS_MASK_NAME_FIELD = 63240,
};

class CMaskDlg : public CDialog {
public:
  // view: the grid whose tab the masks belong to; it repaints and marks its
  // kind modified.
  explicit CMaskDlg(CNxRulesView *view, CWnd *parent = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  // Fetch, the default button.
  void OnOK() override;
  void OnStore();
  void OnStoreAs();
  void OnRemove();

private:
  // The selected name; false (after message 512) without one.
  bool SelectedName(CString &name);
  // Yes to the question of string id about name.
  bool Confirm(UINT id, const CString &name);
  // The kind is changed for a user who may write it.
  void MarkModified();

  CNxRulesView *m_view;
  CRuleBaseTab *m_tab;
  CListBox m_list;

  DECLARE_MESSAGE_MAP()
};

// Template 416 and its texts.
void RwAddMaskResources();
