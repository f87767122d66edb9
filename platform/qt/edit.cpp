// Edits: single-line and multi-line.
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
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

// The first `room` characters of text, never half of a surrogate pair.
QString Fitted(const QString &text, int room)
{
  if (text.size() <= room)
    return text;
  int n = std::max(0, room);
  if (n > 0 && text.at(n - 1).isHighSurrogate())
    --n;
  return text.left(n);
}

// A multi-line edit keeps the limit LimitText set, as a single-line one
// does: what the person types, pastes, drops or composes is taken only as
// far as the text stays within the limit. The program's own texts are not
// cut: a longer text it sets stays whole, and the person may shorten it but
// not lengthen it.
class LimitedPlainTextEdit : public QPlainTextEdit {
public:
  explicit LimitedPlainTextEdit(QWidget *parent) : QPlainTextEdit(parent) {}

protected:
  void keyPressEvent(QKeyEvent *e) override
  {
    int adds = Typed(e);
    if (adds > 0 && Room() >= 0 && adds > Room()) {
      e->accept();
      return;
    }
    QPlainTextEdit::keyPressEvent(e);
  }
  void insertFromMimeData(const QMimeData *source) override
  {
    int room = Room();
    if (room < 0 || !source || !source->hasText()) {
      QPlainTextEdit::insertFromMimeData(source);
      return;
    }
    // A line break is one character in the edit, whichever way it came.
    QString text = source->text();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString fitted = Fitted(text, room);
    if (fitted.isEmpty())
      return;
    QMimeData cut;
    cut.setText(fitted);
    QPlainTextEdit::insertFromMimeData(&cut);
  }
  void inputMethodEvent(QInputMethodEvent *e) override
  {
    int room = Room();
    if (room < 0 || e->commitString().size() <= room) {
      QPlainTextEdit::inputMethodEvent(e);
      return;
    }
    QString fitted = Fitted(e->commitString(), room);
    if (fitted.isEmpty() && e->preeditString().isEmpty()) {
      e->accept();
      return;
    }
    QInputMethodEvent cut(e->preeditString(), e->attributes());
    cut.setCommitString(fitted, e->replacementStart(), e->replacementLength());
    QPlainTextEdit::inputMethodEvent(&cut);
  }

private:
  // How many characters the text may still take in place of the selection;
  // -1 without a limit (or read-only, where nothing is taken anyway).
  int Room() const
  {
    HWND h = NxRecOf(this);
    if (!h || h->limitText <= 0 || isReadOnly())
      return -1;
    QTextCursor cursor = textCursor();
    int length = document()->characterCount() - 1;
    int kept = length - (cursor.selectionEnd() - cursor.selectionStart());
    return std::max(0, h->limitText - kept);
  }
  // The characters a key puts in the text: a line break for Enter, the
  // key's text for a printable key, none for the others (moves, deletes,
  // shortcuts).
  int Typed(QKeyEvent *e) const
  {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
      return (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) ? 0 : 1;
    QString text = e->text();
    if (text.isEmpty() || (e->modifiers() & Qt::ControlModifier))
      return 0;
    if (text.at(0).isPrint() || (text.at(0) == QLatin1Char('\t') && !tabChangesFocus()))
      return int(text.size());
    return 0;
  }
};

// The most characters a single-line edit shows of a text the program sets,
// the most it takes without LimitText. A stored name or comment may run to
// megabytes; the edit shows its start and keeps the rest unread.
constexpr int kFieldShownChars = 30000;

// The start of text that a single-line edit holding at most maxChars shows:
// only the bytes that can be shown are read, and the cut falls before a
// character, never inside one.
QString FieldShown(const std::string &text, int maxChars)
{
  int room = std::clamp(maxChars, 0, kFieldShownChars);
  // A UTF-16 unit of the widget's text comes of at most three bytes.
  size_t bytes = std::min(text.size(), size_t(room) * 3);
  // Back before a character's continuation bytes (at most three).
  for (int back = 0; back < 3 && bytes > 0 && bytes < text.size(); ++back) {
    if ((static_cast<unsigned char>(text[bytes]) & 0xC0) != 0x80)
      break;
    --bytes;
  }
  return Fitted(QString::fromUtf8(text.data(), qsizetype(bytes)), room);
}

QLineEdit *LineEditOf(HWND h)
{
  return h && h->kind == NX_CTL_EDIT && h->widget ? qobject_cast<QLineEdit *>(h->widget) : nullptr;
}

}  // namespace

bool NxShowFieldText(HWND h)
{
  QLineEdit *e = LineEditOf(h);
  if (!e)
    return false;
  {
    ProgramChange change(h);
    e->setText(FieldShown(h->text, e->maxLength()));
  }
  // A text set by the program shows from its start, with the caret there,
  // as an edit shows it: a long one would otherwise open scrolled to its
  // end, cut mid-word.
  e->setCursorPosition(0);
  // Set after the widget's own change, which marks it changed.
  h->fieldHoldsText = true;
  return true;
}

bool NxFieldText(HWND h, CString *text)
{
  QLineEdit *e = LineEditOf(h);
  if (!e)
    return false;
  // Untouched, the edit gives back what the program set, not what the
  // widget made of it: the whole text, also bytes it shows otherwise
  // (a Latin-1 letter, a broken UTF-8 sequence).
  *text = h->fieldHoldsText ? CString(std::string_view(h->text)) : NxStdStr(e->text());
  return true;
}

QWidget *NxCreateEditWidget(QWidget *host, DWORD style, const char *caption)
{
  if (style & ES_MULTILINE) {
    auto *edit = new LimitedPlainTextEdit(host);
    edit->setPlainText(NxQStr(caption));
    edit->setReadOnly(style & ES_READONLY);
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit] {
      HWND h = NxRecOf(edit);
      if (UserInput(h))
        NxNotifyParent(h, NX_TRIG_USER_TYPE);
    });
    return edit;
  }
  // Its first text is shown as a text the program sets, once the edit has
  // its record (NxShowFieldText).
  QLineEdit *edit = (style & ES_PASSWORD) ? new SecretLineEdit(QString(), host) : new QLineEdit(host);
  edit->setMaxLength(kFieldShownChars);
  if (style & ES_PASSWORD)
    edit->setEchoMode(QLineEdit::Password);
  edit->setReadOnly(style & ES_READONLY);
  if (style & ES_NUMBER)
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
  // Any change of the widget's text (the person's, or the program's other
  // than a new text: ReplaceSel, a wipe) ends the reading back of the text
  // the program set. Qt tells of the person's edit before it tells of the
  // change, and the program may read the text on the edit's notification:
  // both clear the mark.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] {
    HWND h = NxRecOf(edit);
    if (h)
      h->fieldHoldsText = false;
    if (UserInput(h))
      NxNotifyParent(h, NX_TRIG_USER_TYPE);
  });
  QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] {
    if (HWND h = NxRecOf(edit))
      h->fieldHoldsText = false;
  });
  return edit;
}

// A multi-line edit's widget asks the record for the limit as the person
// types (LimitedPlainTextEdit); a single-line one's keeps it itself.
void CEdit::LimitText(int maxChars)
{
  if (!m_hWnd)
    return;
  m_hWnd->limitText = maxChars;
  QLineEdit *e = LineEditOf(m_hWnd);
  if (!e)
    return;
  // The limit holds for what the person puts in; a text the program set
  // and nobody changed stays whole, the widget showing as much of it as
  // the new limit lets it.
  bool held = m_hWnd->fieldHoldsText;
  e->setMaxLength(maxChars > 0 ? maxChars : 0x7FFFFFFE);
  if (held && e->text() != FieldShown(m_hWnd->text, e->maxLength()))
    NxShowFieldText(m_hWnd);
  m_hWnd->fieldHoldsText = held;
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
