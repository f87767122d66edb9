// The General page of a logical server's sheet: the virtual address in front
// of a server or a group of servers, the server type, the balance method and
// the persistent server mode. A group whose members include a gateway
// cluster or a cluster member cannot stand behind a logical server.
#pragma once

#include "common/nxcolor.h"
#include "common/nxobjlist.h"
#include "common/nxwriteperm.h"
#include "netobj/hostgeneral.h"

class CNxObjectCategory;

class CLogicalServerObjDlgGeneralTab : public CNetObjGeneralPage {
  DECLARE_DYNCREATE(CLogicalServerObjDlgGeneralTab)
public:
  CLogicalServerObjDlgGeneralTab();
  explicit CLogicalServerObjDlgGeneralTab(CNxObjectCategory *category);
  void DoDataExchange(CDataExchange *dx) override;
  // Resolves the page's name as a host into the address.
  void OnGetAddress();

  CWritePermissionPolicy m_policy;
  CNxColorCombobox m_colorCombo;
  CNxObjCombobox m_serversCombo;

private:
  // The saving half of the servers combo: a chosen object without clusters
  // becomes the `servers` reference.
  void SaveServers(CDataExchange *dx);
  void LoadServers(CNxDataExchange &x);

  CNxObjectCategory *m_category = nullptr;
  DECLARE_MESSAGE_MAP()
};
