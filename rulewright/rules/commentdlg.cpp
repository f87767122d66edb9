#include "rules/commentdlg.h"

#include <string_view>

#include "common/showntext.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "rules/rulecolumns.h"

namespace {

enum : UINT {
  IDD_RULE_COMMENT = 319,
  IDC_RULE_COMMENT_TEXT = 1279,
  IDC_RULE_COMMENT_NOTE = 1280,
  IDS_COMMENT_NO_DOUBLE_QUOTES = 63001,
  IDS_COMMENT_NO_SEMICOLONS = 63011,
  IDS_COMMENT_REPLACE_LONG = 63012
};
// A rule's comment is short: the edit takes no more as the person types.
const int kCommentMaxChars = 150;

// The edit's lines as the comment stores them.
CString StoredForm(CString text)
{
  text.Replace("\r\n", ";");
  text.Replace("\n", ";");
  return text;
}

// The edit gets the start of the comment, as much as its cell shows: a
// stored comment may run to megabytes, which a multi-line edit would take
// minutes to lay out. Only bytes of the comment go into the edit, never the
// marks a cell draws where it cuts: what the edit holds is what OK stores.
// A comment longer than that is kept as stored unless the person changes
// what the edit shows; the dialog then says that it shows only a part, and
// a change asks before it replaces the whole comment.
class CRuleCommentDlg : public CDialog {
public:
  CRuleCommentDlg(const CString &stored, CWnd *parent) : CDialog(IDD_RULE_COMMENT, parent), m_storedLength(stored.GetLength())
  {
    m_text = NxEditableStart(std::string_view(stored.GetString(), size_t(stored.GetLength())), ';',
                             CCommentColumn::kShownLines, &m_cut);
  }
  BOOL OnInitDialog() override
  {
    auto *edit = static_cast<CEdit *>(GetDlgItem(IDC_RULE_COMMENT_TEXT));
    if (edit)
      edit->LimitText(kCommentMaxChars);
    BOOL result = CDialog::OnInitDialog();
    // What the edit holds before the person touches it, as it reads back.
    if (edit)
      edit->GetWindowText(m_shown);
    CWnd *note = GetDlgItem(IDC_RULE_COMMENT_NOTE);
    if (m_cut && edit && note) {
      // The edit gives the note the room below it.
      CRect room(7, 7, 207, 45);
      MapDialogRect(&room);
      edit->MoveWindow(&room);
      note->ShowWindow(SW_SHOW);
    }
    return result;
  }
  void DoDataExchange(CDataExchange *dx) override
  {
    DDX_Text(dx, IDC_RULE_COMMENT_TEXT, m_text);
    if (!dx->m_bSaveAndValidate || !Changed())
      return;
    // The stored form has no way to hold a double quote: it would come back
    // as an apostrophe. Nor a semicolon: it keeps the comment's lines apart,
    // so it would come back as a line break. The person is told and changes
    // it.
    UINT refusal = 0;
    if (m_text.Find("\"") >= 0)
      refusal = IDS_COMMENT_NO_DOUBLE_QUOTES;
    else if (m_text.Find(";") >= 0)
      refusal = IDS_COMMENT_NO_SEMICOLONS;
    if (refusal) {
      dx->PrepareEditCtrl(IDC_RULE_COMMENT_TEXT);
      AfxMessageBox(refusal, MB_OK | MB_ICONEXCLAMATION);
      dx->Fail();
    }
  }
  void OnOK() override
  {
    if (!UpdateData(TRUE))
      return;
    // A change to a comment the edit shows a part of would store that part
    // alone: the person says whether to, knowing how much is kept.
    if (m_cut && Changed()) {
      CString stored, kept, question;
      stored.Format("%d", m_storedLength);
      kept.Format("%d", StoredForm(m_text).GetLength());
      AfxFormatString2(question, IDS_COMMENT_REPLACE_LONG, stored, kept);
      if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        EndDialog(IDCANCEL);
        return;
      }
    }
    EndDialog(IDOK);
  }
  // Whether the person changed what the edit showed.
  bool Changed() const { return m_text != m_shown; }

  CString m_text;

private:
  CString m_shown;
  int m_storedLength = 0;
  bool m_cut = false;
};

}  // namespace

bool RwEditRuleComment(const CString &stored, CWnd *parent, CString &replaced)
{
  CRuleCommentDlg dialog(stored, parent);
  // Untouched, the comment stays as stored, byte for byte.
  if (dialog.DoModal() != IDOK || !dialog.Changed())
    return false;
  replaced = StoredForm(dialog.m_text);
  return replaced != stored;
}
