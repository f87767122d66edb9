// The Security Servers page of the Properties sheet: the welcome messages of
// the authenticating security servers, the HTTP security server's next proxy
// and the HTTP servers it knows by logical name, one of which may serve the
// requests that name no server (the null server); and the HTTP Server
// Definition dialog that edits one of them.
#pragma once

#include "common/nxwriteperm.h"
#include "platform/qt/dialog.h"
#include "props/proppages.h"

class CListCtrl;
class NxSet;
struct NMHDR;

class CPropAuthentication : public CPropPage {
  DECLARE_DYNCREATE(CPropAuthentication)
public:
  CPropAuthentication();
  BOOL OnInitDialog() override;

  // Whether some server is the null server; found again at every fill.
  int m_nullServerExists = 0;

protected:
  void Exchange(CNxDataExchange &x) override;
  void OnNew();
  void OnEdit();
  void OnRemove();
  void OnServerDoubleClick(NMHDR *header, LRESULT *result);
  // The list, the null server's label and the remark, from the working copy.
  void FillServers();
  // Edits a copy of server; OK puts the copy at the end of the list in place
  // of the entry old (null: none).
  void EditServer(NxSet *server, NxSet *old, bool isNew);
  CListCtrl *List();
  DECLARE_MESSAGE_MAP()
};

class CHttpServerDlg : public CDialog {
  DECLARE_DYNAMIC(CHttpServerDlg)
public:
  // server: the set edited in place; nullServerExists: another server may
  // already carry the null-server mark.
  CHttpServerDlg(NxSet *server, int nullServerExists, CWnd *parent);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  NxSet *m_server;
  int m_nullServerExists;
  // A new server: its name may be typed, and must differ from the names of
  // the servers of m_list.
  int m_nameEditable = 0;
  NxSet *m_list = nullptr;
  CWritePermissionPolicy m_policy;
};
