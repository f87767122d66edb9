// The three pages of an interface's sheet: its name, address and mask; its
// anti-spoofing (the addresses valid on it and how spoofing is tracked); and
// the bandwidth control of its two directions.
#pragma once

#include "common/nxobjlist.h"
#include "common/nxprop.h"
#include "common/nxwriteperm.h"
#include "platform/core/cstring.h"

class CNxObjectCategory;

class CInterfaceEditGeneralPage : public CNxPropertyPage {
  DECLARE_DYNAMIC(CInterfaceEditGeneralPage)
public:
  // category: the owner's other interfaces; deviceKind: the device-kind bits.
  CInterfaceEditGeneralPage(CNxObjectCategory *category, int deviceKind);
  void DoDataExchange(CDataExchange *dx) override;

private:
  CNxObjectCategory *m_category;
  int m_deviceKind;
  CWritePermissionPolicy m_policy;
};

class CInterfaceEditSpoofingPage : public CNxPropertyPage {
  DECLARE_DYNAMIC(CInterfaceEditSpoofingPage)
public:
  CInterfaceEditSpoofingPage(CNxObjectCategory *networkObjects, int othersPlusAllowed, int specificAllowed);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnPlainChoice();
  void OnOthersPlus();
  void OnSpecific();

private:
  void ExchangeAccess(CDataExchange *dx);
  CNxObject *Chosen(CNxObjCombobox &combo);
  void Enable(int id, bool on);
  bool Checked(int id);

  CNxObjectCategory *m_networkObjects;
  int m_othersPlusAllowed;
  int m_specificAllowed;
  int m_initialised = 0;
  CNxObjCombobox m_othersCombo;
  CNxObjCombobox m_specificCombo;
  CWritePermissionPolicy m_policy;
  DECLARE_MESSAGE_MAP()
};

class CInterfaceEditQDPage : public CNxPropertyPage {
  DECLARE_DYNAMIC(CInterfaceEditQDPage)
public:
  explicit CInterfaceEditQDPage(int bandwidthAvailable);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnTimer(UINT_PTR id) override;
  void OnInboundClicked();
  void OnInboundRateChosen();
  void OnOutboundRateChosen();

private:
  void ApplyEnableRules();
  void SaveRate(CDataExchange *dx, int combo, const char *attr);
  bool Checked(int id);

  int m_bandwidthAvailable;
  CString m_opening[4];
  CWritePermissionPolicy m_policy;
  DECLARE_MESSAGE_MAP()
};

