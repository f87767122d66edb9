// The password prompts an installation shows for a router whose login is
// marked "Prompt": the 3Com and the Cisco one. Each edits the set it is given
// (the installation passes a copy made for one request); IDOK means the set
// holds the answers.
#pragma once

#include "platform/qt/dialog.h"

class CNxRouterNetObj;
class NxSet;

class C3ComPasswordsDlg : public CDialog {
public:
  C3ComPasswordsDlg(NxSet *set, CWnd *parent);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  NxSet *m_set;
};

class CCiscoPasswordsDlg : public CDialog {
public:
  CCiscoPasswordsDlg(NxSet *set, CWnd *parent);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void UpdateControls();

  NxSet *m_set;
  // The first update empties the fields to be typed afresh.
  int m_updated = 0;
};

// The installation's prompt: the Cisco dialog for vendor "cisco", the 3Com
// one for "3Com"; IDCANCEL for any other router.
int RwPromptRouterLogin(CNxRouterNetObj *router, NxSet *copy);
