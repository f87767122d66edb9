// The pages of the policy Properties sheet that are plain bindings of their
// controls to keys of the sheet's working copy of the properties (their
// tables are in propbindings.h), and the base every page of the sheet shares:
// the working copy as its set, and a write guard that greys the page for a
// user without the Read/Write permission.
#pragma once

#include "common/nxprop.h"
#include "common/nxwriteperm.h"
#include "props/propbindings.h"

class CNxDataExchange;

// The permission that guards the pages and the sheet.
constexpr unsigned RW_PROPERTIES_PERMISSION = 0x40000;

class CPropPage : public CNxPropertyPage {
  DECLARE_DYNAMIC(CPropPage)
public:
  // table: the page's bindings, exchanged in order (null: the page exchanges
  // its controls itself).
  CPropPage(UINT templateId, const RwPropTable *table);

  // Gives the guard its page, then the framework fills the page.
  BOOL OnInitDialog() override;
  // The table, then Exchange; a fill ends with the guard.
  void DoDataExchange(CDataExchange *dx) override;

  CWritePermissionPolicy m_policy;

protected:
  // What the page does before its table, and adds after (or instead of) it.
  virtual void BeforeExchange(CNxDataExchange &x);
  virtual void Exchange(CNxDataExchange &x);
  // Whether a row takes part in this page's exchange.
  virtual bool Exchanges(const RwPropBinding &row) const;
  void EnableControl(int id, bool enable);
  void ShowControl(int id, bool show);
  bool IsChecked(int id) { return IsDlgButtonChecked(id) == BST_CHECKED; }

  const RwPropTable *m_table;
};

class CPropSecurityPolicy : public CPropPage {
  DECLARE_DYNCREATE(CPropSecurityPolicy)
public:
  CPropSecurityPolicy();

protected:
  void Exchange(CNxDataExchange &x) override;
  // The outgoing rule's position is offered only while the rule is on.
  void OnImpliedRuleClicked();
  DECLARE_MESSAGE_MAP()
};

class CPropServices : public CPropPage {
  DECLARE_DYNCREATE(CPropServices)
public:
  CPropServices();
};

// The encryption logging boxes are there only with encryption methods.
class CPropLogging : public CPropPage {
  DECLARE_DYNCREATE(CPropLogging)
public:
  CPropLogging();
  BOOL OnInitDialog() override;

protected:
  bool Exchanges(const RwPropBinding &row) const override;
};

class CPropAuthFiles : public CPropPage {
  DECLARE_DYNCREATE(CPropAuthFiles)
public:
  CPropAuthFiles();
};

// SYN protection: its limits matter only with a method chosen.
class CPropOpenshield : public CPropPage {
  DECLARE_DYNCREATE(CPropOpenshield)
public:
  CPropOpenshield();

protected:
  void Exchange(CNxDataExchange &x) override;
  void OnMethodClicked();
  void ApplyMethodRule();
  DECLARE_MESSAGE_MAP()
};

class CPropLoadsteer : public CPropPage {
  DECLARE_DYNCREATE(CPropLoadsteer)
public:
  CPropLoadsteer();
};

class CPropRouters : public CPropPage {
  DECLARE_DYNCREATE(CPropRouters)
public:
  CPropRouters();
};
