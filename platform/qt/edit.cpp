// Edits: single-line and multi-line.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>

#include "platform/qt/ctlinternal.h"
#include "platform/qt/notify.h"

void NxWipeLineEditText(QLineEdit *edit);  // secretfield.cpp

namespace {

// A password field wipes what it holds as it goes, whatever ended its
// dialog (OK, Cancel, the program's end).
class SecretLineEdit : public QLineEdit {
public:
  SecretLineEdit(const QString &text, QWidget *parent) : QLineEdit(text, parent) {}
  ~SecretLineEdit() override { NxWipeLineEditText(this); }
};

}  // namespace

QWidget *NxCreateEditWidget(QWidget *host, DWORD style, const char *caption)
{
  if (style & ES_MULTILINE) {
    auto *edit = new QPlainTextEdit(host);
    edit->setPlainText(NxQStr(caption));
    edit->setReadOnly(style & ES_READONLY);
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit] {
      HWND h = NxRecOf(edit);
      if (UserInput(h))
        NxNotifyParent(h, NX_TRIG_USER_TYPE);
    });
    return edit;
  }
  QLineEdit *edit = (style & ES_PASSWORD) ? new SecretLineEdit(NxQStr(caption), host)
                                           : new QLineEdit(NxQStr(caption), host);
  edit->setMaxLength(30000);
  edit->setCursorPosition(0);  // its first text shows from its start
  if (style & ES_PASSWORD)
    edit->setEchoMode(QLineEdit::Password);
  edit->setReadOnly(style & ES_READONLY);
  if (style & ES_NUMBER)
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] {
    HWND h = NxRecOf(edit);
    if (UserInput(h))
      NxNotifyParent(h, NX_TRIG_USER_TYPE);
  });
  return edit;
}

void CEdit::LimitText(int maxChars)
{
  if (!m_hWnd)
    return;
  m_hWnd->limitText = maxChars;
  if (auto *e = qobject_cast<QLineEdit *>(m_hWnd->widget))
    e->setMaxLength(maxChars > 0 ? maxChars : 0x7FFFFFFE);
}

int CEdit::GetLimitText() const { return m_hWnd ? (m_hWnd->limitText > 0 ? m_hWnd->limitText : 30000) : 0; }

void CEdit::SetSel(int start, int end, BOOL)
{
  auto *e = m_hWnd ? qobject_cast<QLineEdit *>(m_hWnd->widget) : nullptr;
  if (!e)
    return;
  int n = int(e->text().size());
  if (start == 0 && end == -1) {
    e->selectAll();
    return;
  }
  if (start < 0) {
    e->deselect();
    return;
  }
  start = std::min(start, n);
  end = end < 0 ? n : std::min(end, n);
  e->setSelection(start, end - start);
}

void CEdit::GetSel(int &start, int &end) const
{
  start = end = 0;
  auto *e = m_hWnd ? qobject_cast<QLineEdit *>(m_hWnd->widget) : nullptr;
  if (!e)
    return;
  if (e->hasSelectedText()) {
    start = e->selectionStart();
    end = start + int(e->selectedText().size());
  } else {
    start = end = e->cursorPosition();
  }
}

void CEdit::ReplaceSel(const char *text, BOOL)
{
  auto *e = m_hWnd ? qobject_cast<QLineEdit *>(m_hWnd->widget) : nullptr;
  if (!e)
    return;
  {
    ProgramChange change(m_hWnd);
    e->insert(NxQStr(text));
  }
  NxNotifyParent(m_hWnd, NX_TRIG_REPLACE_SEL);
}

BOOL CEdit::SetReadOnly(BOOL readOnly)
{
  if (!m_hWnd)
    return FALSE;
  if (auto *e = qobject_cast<QLineEdit *>(m_hWnd->widget))
    e->setReadOnly(readOnly);
  else if (auto *p = qobject_cast<QPlainTextEdit *>(m_hWnd->widget))
    p->setReadOnly(readOnly);
  if (readOnly)
    m_hWnd->style |= ES_READONLY;
  else
    m_hWnd->style &= ~DWORD(ES_READONLY);
  return TRUE;
}

void CEdit::SetPasswordChar(char ch)
{
  if (auto *e = m_hWnd ? qobject_cast<QLineEdit *>(m_hWnd->widget) : nullptr)
    e->setEchoMode(ch ? QLineEdit::Password : QLineEdit::Normal);
}
