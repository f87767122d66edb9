// The dialogs of a compression rule: "Compression Rule Properties" (the
// allowed peer gateway and the dictionary settings shown) and "Modify
// Compression Properties" (the dictionary settings edited).
#pragma once

#include "common/nxobjlist.h"
#include "common/nxwriteperm.h"
#include "platform/core/cstring.h"
#include "platform/qt/dialog.h"

enum : UINT {
  IDD_CM_RULE_PROPS = 477,
  IDD_CM_MODIFY = 478,
  IDC_CM_PEER_LABEL = 390,
  IDC_CM_MODIFY = 394,
  IDC_CM_DIC_SIZE_EDIT = 395,
  IDC_CM_INT_DIC_SIZE = 396,
  IDC_CM_DIC_UPDATE = 397,
  IDC_CM_DIC_SIZE = 398,
  IDC_CM_PEER = 399,
  IDC_CM_DIC_SIZE_UNIT = 400,
  IDC_CM_INT_DIC_SIZE_UNIT = 401,
  IDC_CM_INT_DIC_SIZE_UNIT2 = 402,
  IDC_CM_DIC_UPDATE_EDIT = 1283,
};

// The compression write permission of the store's permission bits.
inline constexpr unsigned kCompressionWrite = 0x2000;

// Dialog 477. The caller fills the texts, runs it and, after OK, reads the
// texts and the peer name back into the rule.
class CCMRulePropDlg : public CDialog {
public:
  explicit CCMRulePropDlg(CWnd *parent = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  // "Modify...": dialog 478 over the three numbers; its OK shows the new ones.
  void OnModify();

  CString m_dictionaryUpdate;
  CString m_dictionarySize;
  CString m_intDictionarySize;
  CString m_sizeUnit;
  CString m_intSizeUnit;
  // "Any" or empty: any gateway.
  CString m_peerName;

private:
  CNxObjCombobox m_peerCombo;
  CWritePermissionPolicy m_policy{kCompressionWrite, 0};
  // The stored peer name is none of the combo's entries; it stays unless the
  // user picks an entry.
  bool m_peerMissing = false;
  bool m_peerPicked = false;
};

// Dialog 478: the three dictionary values, each at least 0.
class CCMModifyDlg : public CDialog {
public:
  explicit CCMModifyDlg(CWnd *parent = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnOK() override;

  int m_dictionarySize = 0;
  int m_intDictionarySize = 0;
  int m_dictionaryUpdate = 0;
  CString m_sizeUnit;
  CString m_intSizeUnit;
};

// The unsigned decimal value of a text as the rule keeps it: what is not a
// number is 0, a value past 32 bits is cut to them.
unsigned CMDictionaryValue(const CString &text);
// "%u" of value.
CString CMDictionaryText(unsigned value);

// Strings, templates and pictures of the compression grid and its dialogs.
void RwAddCMResources();
