#include "bandwidth/rulenamedlg.h"

#include "common/nxx.h"
#include "platform/core/msgbox.h"
#include "platform/qt/controls.h"
#include "platform/qt/document.h"
#include "platform/qt/view.h"
#include "rules/editorhost.h"
#include "rules/rulesdoc.h"

CRuleNameDlg::CRuleNameDlg(CWnd *parent, CDocument *doc) : CDialog(IDD_RULE_NAME, parent), m_doc(doc)
{
  RwAddRuleNameResources();
  m_name.LoadString(5551);
}

BOOL CRuleNameDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  // No help is built for the editor.
  if (CWnd *help = GetDlgItem(57670))
    help->EnableWindow(FALSE);
  return TRUE;
}

void CRuleNameDlg::DoDataExchange(CDataExchange *dx)
{
  // The limit holds for typing too, so a longer name never reaches the rule.
  if (auto *edit = static_cast<CEdit *>(GetDlgItem(IDC_RULE_NAME)))
    edit->LimitText(RW_RULE_NAME_LIMIT);
  DDX_Text(dx, IDC_RULE_NAME, m_name);
  if (!dx->m_bSaveAndValidate) {
    m_shownName = m_name;
    return;
  }
  // The rules file would keep an apostrophe for a double quote, so the rule
  // would come back under another name; a name that already holds one and
  // is left as shown stays the rule's.
  CNxDataExchange x(dx, nullptr, this);
  x.RefuseDoubleQuote(m_name, m_shownName);
}

bool CRuleNameDlg::NameTaken(const char *name)
{
  CDocument *doc = m_doc;
  if (!doc)
    if (CEditorHost *host = RwGetEditorHost())
      doc = host->GetRulesDoc();
  if (!doc)
    return false;
  void *pos = doc->GetFirstViewPosition();
  while (pos)
    if (auto *source = dynamic_cast<CRuleNameSource *>(doc->GetNextView(pos)))
      if (source->RuleNameExists(name))
        return true;
  return false;
}

void CRuleNameDlg::OnOK()
{
  if (!UpdateData(TRUE))
    return;
  if (m_name.IsEmpty()) {
    AfxMessageBox(239);
    BackToName();
    return;
  }
  if (NameTaken(m_name)) {
    AfxMessageBox(61823);
    BackToName();
    return;
  }
  EndDialog(IDOK);
}

void CRuleNameDlg::BackToName()
{
  // The refused name is what the person goes on with: the field takes the
  // keys again, its text selected, as after a failed exchange; the OK button
  // that was pressed would otherwise keep them.
  if (auto *edit = dynamic_cast<CEdit *>(GetDlgItem(IDC_RULE_NAME))) {
    edit->SetFocus();
    edit->SetSel(0, -1);
  }
}
