// The "General" pages of the protocol services, each the one page of its
// service's sheet: TCP and UDP (port, source port range, and for TCP the
// protocol type and fast mode), RPC (program number), port ranges (first and
// last port, TCP or UDP), compound TCP services (compound kind) and ICMP and
// user-defined services (inspection code texts). Every page binds name,
// comment and colour and edits only the sheet's copy of the set.
#pragma once

#include "common/nxcolor.h"
#include "common/nxprop.h"
#include "common/nxwriteperm.h"

class CNxObject;
class CNxObjectCategory;
class CNxDataExchange;

// The permission bit that guards the service pages and their sheet.
constexpr unsigned RW_SERVICE_PERMISSION = 0x40000;

// What the pages share: the category they were made for, the colour box and,
// on all but the RPC page, the write-permission guard.
class CSrvGeneralPage : public CNxPropertyPage {
  DECLARE_DYNAMIC(CSrvGeneralPage)
public:
  CSrvGeneralPage(UINT templateId, CNxObjectCategory *category);

  CNxObjectCategory *m_category;
  CNxColorCombobox m_colorCombo;
  CWritePermissionPolicy m_policy;

protected:
  // Name (a letter first, a valid token, free in the whole store), colour and comment.
  void ExchangeIdentity(CNxDataExchange &x, int name, int color, int comment);
  // Source port range: "from" and "to" both empty or both set, "to" not below "from".
  void CheckSourceRange(CDataExchange *dx, int fromEdit, int toEdit);
  void ApplyPolicy();
  void ShowControl(int id, bool show);
  // The port of the service named by the Name edit, into the port edit.
  void ResolvePort(int nameEdit, int portEdit, int kind);
};

class CTcpSrvGeneralPage : public CSrvGeneralPage {
  DECLARE_DYNAMIC(CTcpSrvGeneralPage)
public:
  // service: the edited object, whose uses in rules decide whether a
  // protocol type is required.
  CTcpSrvGeneralPage(CNxObjectCategory *category, CNxObject *service);
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnInitDialog() override;
  void OnGet();

  CNxObject *m_service;

private:
  // Whether the service is the service of a service-with-resource in a
  // security rule (the current rule bases, without their revert copies).
  bool UsedWithResource() const;
  DECLARE_MESSAGE_MAP()
};

class CUdpSrvGeneralPage : public CSrvGeneralPage {
  DECLARE_DYNAMIC(CUdpSrvGeneralPage)
public:
  explicit CUdpSrvGeneralPage(CNxObjectCategory *category);
  void DoDataExchange(CDataExchange *dx) override;
  void OnGet();

private:
  DECLARE_MESSAGE_MAP()
};

// No permission guard: its controls stay enabled whatever the permissions
// (the sheet's OK is still greyed without them).
class CRpcSrvGeneralPage : public CSrvGeneralPage {
  DECLARE_DYNAMIC(CRpcSrvGeneralPage)
public:
  explicit CRpcSrvGeneralPage(CNxObjectCategory *category);
  void DoDataExchange(CDataExchange *dx) override;
  // Get shows only with a server that says it resolves RPC names.
  BOOL OnInitDialog() override;
  void OnGet();

private:
  DECLARE_MESSAGE_MAP()
};

class CPortsRangeSrvGeneralPage : public CSrvGeneralPage {
  DECLARE_DYNAMIC(CPortsRangeSrvGeneralPage)
public:
  explicit CPortsRangeSrvGeneralPage(CNxObjectCategory *category);
  void DoDataExchange(CDataExchange *dx) override;
};

// Its port is always saved as 80, whatever was stored: the page shows 80 in
// its (disabled) Port edit.
class CCompoundServiceGeneralTab : public CSrvGeneralPage {
  DECLARE_DYNCREATE(CCompoundServiceGeneralTab)
public:
  CCompoundServiceGeneralTab();
  CCompoundServiceGeneralTab(CNxObjectCategory *category, CNxObject *service);
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnInitDialog() override;

  CNxObject *m_service;
};

// ICMP and user-defined services; for ICMP the Prologue and Pre-Match texts
// are hidden (and kept as they are).
class COtherSrvGeneralPage : public CSrvGeneralPage {
  DECLARE_DYNAMIC(COtherSrvGeneralPage)
public:
  explicit COtherSrvGeneralPage(CNxObjectCategory *category);
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnInitDialog() override;
};
