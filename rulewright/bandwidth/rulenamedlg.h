// Rule Name: the name of one bandwidth rule. OK refuses an empty name, a
// new name with a double quote and a name that another rule of the document
// already has; the views that know the rules' names answer that through
// CRuleNameSource.
#pragma once

#include "platform/core/cstring.h"
#include "platform/qt/dialog.h"

class CDocument;

enum : UINT {
  IDD_RULE_NAME = 445,
  IDC_RULE_NAME = 353,
  RW_RULE_NAME_LIMIT = 30,
};

// What a view of the rules document answers about rule names: the bandwidth
// rule tree implements it. A document without such a view takes no name.
class CRuleNameSource {
public:
  virtual ~CRuleNameSource() = default;
  virtual BOOL RuleNameExists(const char *name) = 0;
};

class CRuleNameDlg : public CDialog {
public:
  // The names are checked against the views of doc, or without one of the
  // rules document the editor shows.
  explicit CRuleNameDlg(CWnd *parent = nullptr, CDocument *doc = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnOK() override;

  // The name: "Untitled" at first, the edited text after OK.
  CString m_name;

private:
  // Whether a view of the document says another rule has the name.
  bool NameTaken(const char *name);
  // The name field has the keyboard again after a refused name.
  void BackToName();

  CDocument *m_doc;
  // The name as the field was filled with it.
  CString m_shownName;
};

// Template 445 and its texts.
void RwAddRuleNameResources();
