// The network wizard (address and mask, with the address put on the mask's
// boundary), the network-group wizard (the networks ticked in a list) and
// the static and hiding address-translation wizards (the valid address).
#pragma once

#include "common/nxobjlist.h"
#include "common/nxwiz.h"

class CNxGroupObj;

class CWizNetTab : public CNxWizardPage {
  DECLARE_DYNAMIC(CWizNetTab)
public:
  CWizNetTab();
  void DoDataExchange(CDataExchange *dx) override;
};

class CWizNetObjGroupTab : public CNxWizardPage {
  DECLARE_DYNAMIC(CWizNetObjGroupTab)
public:
  explicit CWizNetObjGroupTab(CNxGroupObj *group);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  CNxObjCheckListbox m_list;
  CNxGroupObj *m_group;  // not owned
};

class CWizAdtrTab : public CNxWizardPage {
  DECLARE_DYNAMIC(CWizAdtrTab)
public:
  CWizAdtrTab();
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
};

class CWizAdtrHideTab : public CNxWizardPage {
  DECLARE_DYNAMIC(CWizAdtrHideTab)
public:
  CWizAdtrHideTab();
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  // The valid address is typed only with "the following address" chosen.
  void OnChoice();
  DECLARE_MESSAGE_MAP()
};
