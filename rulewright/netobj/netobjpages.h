// Pages and dialogs of the network-object sheets other than the workstation
// sheet: the General pages of domains and address ranges, the VLAN dialog,
// and the certificate dialog.
#pragma once

#include "common/nxcolor.h"
#include "common/nxprop.h"
#include "common/nxwriteperm.h"
#include "netobj/hostgeneral.h"
#include "platform/qt/dialog.h"

class CNxObject;
class CNxObjectCategory;
class NxSet;

// Domains: name (a leading dot is added), comment and colour.
class CDomainGeneralPage : public CNxPropertyPage {
  DECLARE_DYNAMIC(CDomainGeneralPage)
public:
  explicit CDomainGeneralPage(CNxObjectCategory *category);
  void DoDataExchange(CDataExchange *dx) override;

  CWritePermissionPolicy m_policy;
  CNxColorCombobox m_colorCombo;

private:
  CNxObjectCategory *m_category;
};

// Address ranges: name, first and last address, comment and colour. The
// first address may not lie above the last, and OK refuses a range that
// another range already covers exactly.
class CMachinesRangeNetObjDlgGeneralTab : public CNetObjGeneralPage {
  DECLARE_DYNAMIC(CMachinesRangeNetObjDlgGeneralTab)
public:
  explicit CMachinesRangeNetObjDlgGeneralTab(CNxObjectCategory *category);
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnApply() override;

  CWritePermissionPolicy m_policy;
  CNxColorCombobox m_colorCombo;

private:
  CNxObjectCategory *m_category;
  // The range's name as loaded: its own stored copy is no duplicate.
  CString m_loadedName;
};

// One VLAN of a switch: name, number and protocol; the set is named by the number.
class CVlanPropertiesDlg : public CDialog {
public:
  // siblings: the VLANs of the same tab, whose names a typed one may not
  // repeat (self, the edited VLAN, among them or not).
  CVlanPropertiesDlg(NxSet *set, CWnd *parent, CNxObjectCategory *siblings = nullptr, CNxObject *self = nullptr);
  void DoDataExchange(CDataExchange *dx) override;

  NxSet *m_set;
  CNxObjectCategory *m_siblings;
  CNxObject *m_self;
  CWritePermissionPolicy m_policy;
};

