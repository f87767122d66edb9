// The access lists of routers and integrated firewalls that the management
// server configures without the firewall module: the dialog in which the
// administrator picks the router and the operation (verify or view the list
// the server would generate, or import the router's current list as text or
// as a new rule base), and the rules document's Access Lists command that
// sends what the dialog asked for.
#pragma once

#include "common/nxobjlist.h"
#include "common/nxwriteperm.h"
#include "platform/qt/dialog.h"

class CNxObject;
class CNxRulesDoc;
class NxSet;

// Fills the request set it is given (not taken; the caller keeps it alive):
// "operation" ("verify", "view", "import"), "router" (the network object's
// set), "interface" (a description or "All"), "direction" ("inbound",
// "outbound", "eitherbound") and "display" ("ascii", "rulebase"). IDOK once
// the set is complete.
class CRouterAccessListDlg : public CDialog {
public:
  CRouterAccessListDlg(CWnd *parent, NxSet *request);
  ~CRouterAccessListDlg() override;
  CRouterAccessListDlg(const CRouterAccessListDlg &) = delete;
  CRouterAccessListDlg &operator=(const CRouterAccessListDlg &) = delete;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  void OnVerify();
  void OnView();
  void OnImport();
  void OnRouterChanged();

  // The interface rows of the last exchange: unnamed elements, "All" last
  // when there are two or more interfaces. Null before the first exchange.
  NxSet *GetInterfaceTable() const { return m_interfaces; }

private:
  void RebuildInterfaceTable(CNxObject *router);
  void UpdateControls();
  void SetOperation(const char *operation);

  NxSet *m_request;
  // Only the listed controls are disabled without the permission.
  CWritePermissionPolicy m_policy{0x40000, 1};
  // The router combo keeps the user's pick across a reload.
  int m_skipRouterFill = 0;
  NxSet *m_interfaces = nullptr;
  int m_interfaceDroppedWidth = -1;
  CNxObjCombobox m_routers;
  CNxCombobox m_interfaceBox;

  DECLARE_MESSAGE_MAP()
};

// The network objects the dialog offers.
extern const char kAccessListRouterQuery[];

// The Access Lists command: the dialog, then the filter report or import.
void RunRouterAccessLists(CNxRulesDoc *doc);
// A view is active, a rule read bit, no target store active, connected, not
// global mode.
BOOL CanRunRouterAccessLists();
