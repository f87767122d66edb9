// The find dialogs: each edits its find object's set in place and ends with
// OK only when what was typed is valid.
#pragma once

#include "platform/qt/dialog.h"

class CSearchObject;

class CFindDlg : public CDialog {
public:
  CFindDlg(UINT templateId, CSearchObject *search) : CDialog(templateId), m_search(search) {}

protected:
  BOOL OnInitDialog() override;

  CSearchObject *m_search;
};

// 150: a pattern and the direction.
class CFindPatternDlg : public CFindDlg {
public:
  explicit CFindPatternDlg(CSearchObject *s) : CFindDlg(150, s) {}
protected:
  void DoDataExchange(CDataExchange *dx) override;
};

// 163: the first record at or after a date and time.
class CFindDateTimeDlg : public CFindDlg {
public:
  explicit CFindDateTimeDlg(CSearchObject *s) : CFindDlg(163, s) {}
protected:
  void DoDataExchange(CDataExchange *dx) override;
};

// 164: an entry number.
class CFindNumDlg : public CFindDlg {
public:
  explicit CFindNumDlg(CSearchObject *s) : CFindDlg(164, s) {}
protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
};

// The find dialogs' templates and texts.
void AuditraInstallFindResources();
