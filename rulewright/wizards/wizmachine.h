// The machine wizard's address page and the gateway wizard's interfaces
// page: the address typed or resolved by name, the interfaces fetched from
// the gateway through the management server.
#pragma once

#include "common/nxwiz.h"

class CListCtrl;

class CWizMachineGenTab : public CNxWizardPage {
  DECLARE_DYNAMIC(CWizMachineGenTab)
public:
  CWizMachineGenTab();
  void DoDataExchange(CDataExchange *dx) override;
  // Get: the address of the name in 1209 into 202 (kept only when the page is saved).
  void OnGet();
  DECLARE_MESSAGE_MAP()
};

class CWizGatewayGenTab : public CNxWizardPage {
  DECLARE_DYNAMIC(CWizGatewayGenTab)
public:
  CWizGatewayGenTab();
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  // Get: asks the server for the gateway's interfaces by SNMP. Only a fetch
  // that ends with a result replaces the interfaces; a refused or failed
  // one keeps those the page had.
  void OnGet();
  // Replaces the working set's "if-N" entries by those of a fetch result:
  // one per official name (of two alike, the higher index), numbered from 0
  // in the order of their names, each with its `ifindex` and what a new
  // interface starts with where the fetch gave nothing. Returns how many.
  static int TakeInterfaces(NxSet *working, NxSet *result);
  // Add: an interface defined by hand in its own editor, where none can be
  // fetched (local mode, a device that does not answer), numbered after the
  // others; it starts as a new interface of the gateway's sheet does.
  void OnAdd();

  DECLARE_MESSAGE_MAP()

private:
  CListCtrl *List();
  // The list, one row per "if-N" entry of the working set.
  void FillList();
};
