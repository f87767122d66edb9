/*
 * Shows the wizard's question page or option page alone in a modal sheet and reports how it ended.
 * ShowRuleWizardPage lends the page its sheet and its working set, runs the sheet, then turns the
 * result into Next, Back or Cancel. Back closes the sheet with the same code as an advance, so the
 * page's back flag must be set by then to tell them apart. On the option page the position among
 * the working set's unkeyed entries picks the control, the variable and the bit of the default
 * mask, so the loops over that set must count alike.
 */
#include "wizards/rbpages.h"

#include <cstdlib>
#include <strings.h>

#include "common/nxbaseobj.h"
#include "nxset/nxset.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "platform/qt/window.h"

IMPLEMENT_DYNCREATE(CWizardQueryReportPage, CNxWizardPage)
IMPLEMENT_DYNCREATE(CWizardFlowControlPage, CNxWizardPage)

namespace {

// An empty text hides its control rather than leaving a blank one standing; a dialog without the
// control is left alone.
void ShowText(CWnd *page, int id, const CString &text)
{
  CWnd *item = page->GetDlgItem(id);
  if (!item)
    return;
  item->SetWindowText(text);
  item->ShowWindow(text.IsEmpty() ? SW_HIDE : SW_SHOW);
}

void InitTexts(CWnd *page, const CString &caption, const CString &question, const CString &message)
{
  // Without a caption the dialog keeps the title it already has.
  if (!caption.IsEmpty())
    page->SetWindowText(caption);
  ShowText(page, IDC_RBWIZ_QUESTION, question);
  ShowText(page, IDC_RBWIZ_MESSAGE, message);
}

// The sheet closes at once, as with OK: the run reads the back flag.
void CloseSheet(CNxWizardSheet *sheet)
{
  if (sheet && sheet->m_hWnd)
    sheet->EndDialog(IDOK);
}

}  // namespace

// ---------------------------------------------------------------- question page

CWizardQueryReportPage::CWizardQueryReportPage(const char *question, const char *message, const char *caption,
                                               const char *yesLabel, const char *noLabel)
    : CNxWizardPage(IDD_RBWIZ_QUESTION, "PICTURE_GENERAL"),
      m_caption(caption ? caption : ""),
      m_question(question ? question : ""),
      m_message(message ? message : ""),
      m_yesLabel(yesLabel ? yesLabel : ""),
      m_noLabel(noLabel ? noLabel : "")
{
}

BEGIN_MESSAGE_MAP(CWizardQueryReportPage, CNxWizardPage)
ON_BN_CLICKED(IDC_RBWIZ_YES, OnAnswerClicked)
ON_BN_CLICKED(IDC_RBWIZ_NO, OnAnswerClicked)
END_MESSAGE_MAP()

BOOL CWizardQueryReportPage::OnInitDialog()
{
  BOOL result = CNxWizardPage::OnInitDialog();
  InitTexts(this, m_caption, m_question, m_message);
  // An empty label keeps the button's own text.
  if (!m_yesLabel.IsEmpty())
    SetDlgItemText(IDC_RBWIZ_YES, m_yesLabel);
  if (!m_noLabel.IsEmpty())
    SetDlgItemText(IDC_RBWIZ_NO, m_noLabel);
  // A message without a question is a report with nothing to answer, so both buttons are hidden
  // and the preset answer stands.
  if (m_question.IsEmpty() && !m_message.IsEmpty())
    for (int id : {int(IDC_RBWIZ_YES), int(IDC_RBWIZ_NO)})
      if (CWnd *button = GetDlgItem(id))
        button->ShowWindow(SW_HIDE);
  return result;
}

void CWizardQueryReportPage::DoDataExchange(CDataExchange *dx)
{
  CNxWizardPage::DoDataExchange(dx);
  // The radio group is counted from the Yes button, giving 0 for Yes and 1 for No, the same
  // numbers that index m_endsRun.
  DDX_Radio(dx, IDC_RBWIZ_YES, m_answer);
}

void CWizardQueryReportPage::OnAnswerClicked()
{
  // The sheet pointer is set only while ShowRuleWizardPage runs the page; outside that there is no
  // button to relabel.
  if (!m_labelPerAnswer || !m_wizSheet || !m_wizSheet->m_hWnd)
    return;
  // Read from the button itself, because m_answer changes only at the next data exchange.
  int answer = IsDlgButtonChecked(IDC_RBWIZ_NO) == BST_CHECKED ? 1 : 0;
  AfxLoadString(m_endsRun[answer] ? 61768 : 214, m_advanceText);
  // The sheet keeps the text for a later activation of the page.
  m_wizSheet->m_finishText = m_advanceText;
  if (CWnd *advance = m_wizSheet->GetDlgItem(ID_WIZFINISH))
    advance->SetWindowText(m_advanceText);
}

LRESULT CWizardQueryReportPage::OnWizardBack()
{
  // The sheet ends with IDOK, which would count as an advance without this flag.
  m_back = 1;
  CloseSheet(m_wizSheet);
  return CNxWizardPage::OnWizardBack();
}

// ------------------------------------------------------------------ option page

CWizardFlowControlPage::CWizardFlowControlPage(const char *question, const char *message, const char *caption,
                                               NxSet *variables)
    : CNxWizardPage(IDD_RBWIZ_OPTIONS, "PICTURE_GENERAL"),
      m_caption(caption ? caption : ""),
      m_question(question ? question : ""),
      m_message(message ? message : ""),
      m_variables(variables)
{
}

// Counts the entries without a key, since the keyed ones (suffix, default, true_val) are settings
// and not options. Stops at the size of the control tables; without a working set there are none.
int CWizardFlowControlPage::OptionCount() const
{
  int n = 0;
  for (int i = 0; m_working && i < m_working->Count() && n < kRuleWizardMaxOptions; ++i)
    if (m_working->KeyAt(i).IsEmpty())
      ++n;
  return n;
}

// Finds the index-th unkeyed entry and builds its variable name. With the entries default, web and
// mail and a suffix of in, index 1 skips the keyed default, passes web and gives mail__in. An
// index past the last option gives an empty name.
CString CWizardFlowControlPage::VariableName(int index) const
{
  int n = 0;
  for (int i = 0; m_working && i < m_working->Count(); ++i) {
    if (!m_working->KeyAt(i).IsEmpty())
      continue;
    if (n++ != index)
      continue;
    CString name = m_working->ValueAt(i)->Name().Text();
    const char *suffix = GetAttrString(m_working, NxAtom("suffix"));
    if (m_working->Find(NxAtom("suffix")) && suffix)
      name += CString("__") + suffix;
    return name;
  }
  return CString();
}

// The index is not checked here: callers keep it below kRuleWizardMaxOptions.
UINT CWizardFlowControlPage::Control(int index) const
{
  return m_radio ? kRuleWizardOptionRadios[index] : kRuleWizardOptionChecks[index];
}

namespace {

// The wanted text is the name of the set stored under the key; the fallback serves when the set or
// the key is absent.
CString ValueText(NxSet *values, const char *key, const char *fallback)
{
  NxSet *v = values ? values->Find(NxAtom(key)) : nullptr;
  return CString(v ? v->Name().Text() : fallback);
}

}  // namespace

BOOL CWizardFlowControlPage::OnInitDialog()
{
  BOOL result = CNxWizardPage::OnInitDialog();
  InitTexts(this, m_caption, m_question, m_message);
  CString trueText = ValueText(m_working, "true_val", "true");
  CString falseText = ValueText(m_working, "false_val", "false");
  const char *mask = m_working ? GetAttrString(m_working, NxAtom("default")) : nullptr;
  // Bit i stands for option i: a default of 5 checks options 0 and 2.
  long defaults = mask && *mask ? strtol(mask, nullptr, 10) : 0;
  int index = 0;
  for (int i = 0; m_working && i < m_working->Count() && index < kRuleWizardMaxOptions; ++i) {
    if (!m_working->KeyAt(i).IsEmpty())
      continue;
    CWnd *control = GetDlgItem(Control(index));
    if (control) {
      control->SetWindowText(m_working->ValueAt(i)->Name().Text());
      control->ShowWindow(SW_SHOW);
      // A variable that already holds the true or false text, in either case of letters, wins over
      // the mask, so an earlier choice shows again. Any other value falls back to the option's
      // default bit.
      const char *value = m_variables ? GetAttrString(m_variables, NxAtom(VariableName(index))) : nullptr;
      bool on;
      if (value && strcasecmp(value, trueText) == 0)
        on = true;
      else if (value && strcasecmp(value, falseText) == 0)
        on = false;
      else
        on = (defaults >> index) & 1;
      CheckDlgButton(Control(index), on ? BST_CHECKED : BST_UNCHECKED);
    }
    // Counted even when the dialog lacks the control, so that the later options keep their bits
    // and variables.
    ++index;
  }
  return result;
}

void CWizardFlowControlPage::DoDataExchange(CDataExchange *dx) { CNxWizardPage::DoDataExchange(dx); }

void CWizardFlowControlPage::Save()
{
  // The states are read from the live buttons, so nothing can be saved once the window is gone.
  if (!m_working || !m_hWnd)
    return;
  CString trueText = ValueText(m_working, "true_val", "true");
  CString falseText = ValueText(m_working, "false_val", "false");
  int mask = 0;
  int count = OptionCount();
  for (int i = 0; i < count; ++i) {
    bool on = IsDlgButtonChecked(Control(i)) == BST_CHECKED;
    if (on)
      mask |= 1 << i;
    // Unchecked options are written too, so that a true left from an earlier visit is overwritten.
    if (m_variables)
      SetAttrString(m_variables, NxAtom(VariableName(i)), on ? trueText : falseText);
  }
  // Options 0 and 2 checked give 1 + 4 = 5. The mask goes into the working set itself, where the
  // next showing of the page finds it as its default.
  SetAttrInt(m_working, NxAtom("default"), mask);
}

LRESULT CWizardFlowControlPage::OnWizardBack()
{
  m_back = 1;
  // Must come before the sheet closes, while the buttons can still be read.
  Save();
  CloseSheet(m_wizSheet);
  return CNxWizardPage::OnWizardBack();
}

BOOL CWizardFlowControlPage::OnWizardFinish()
{
  Save();
  return CNxWizardPage::OnWizardFinish();
}

// ------------------------------------------------------------------ the sheet

int ShowRuleWizardPage(CNxWizardPage *page, const int &backFlag, const char *title, bool finishLabel, bool chained,
                       NxSet *working)
{
  CNxWizardSheet sheet(IDS_WIZARD_CAPTION, nullptr, 0);
  sheet.SetTitle(title ? title : "");
  CString finish;
  AfxLoadString(finishLabel ? 61768 : 214, finish);
  sheet.m_finishText = finish;
  sheet.m_working = working;
  page->m_wizSheet = &sheet;
  page->m_chained = chained ? 1 : 0;
  page->m_working = working;
  sheet.AddPage(page);
  INT_PTR end = sheet.DoModal();
  // The sheet is a local of this function, so the page must not keep a pointer to it after the
  // return.
  page->m_wizSheet = nullptr;
  // Tested before the dialog's result, which is IDOK for Back as well. The flag is a reference to
  // the page's own member: a copy taken at the call would miss the change made while the sheet
  // ran.
  if (backFlag)
    return RBWIZ_BACK;
  return end == IDCANCEL ? RBWIZ_CANCEL : RBWIZ_NEXT;
}
