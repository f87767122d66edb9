#include "platform/qt/secretfield.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QString>

#include "platform/qt/ctlinternal.h"
#include "platform/qt/notify.h"
#include "platform/qt/wininternal.h"

namespace {

void WipeBytes(void *p, size_t n)
{
  volatile unsigned char *v = static_cast<volatile unsigned char *>(p);
  while (n--)
    *v++ = 0;
}

QLineEdit *LineEditOf(CWnd *edit)
{
  return edit && edit->m_hWnd && edit->m_hWnd->widget ? qobject_cast<QLineEdit *>(edit->m_hWnd->widget) : nullptr;
}

// The UTF-8 form of the text into out, as far as it fits: the bytes written
// (without the NUL), or -1 when they do not fit (out then emptied).
int Utf8Into(const QString &text, char *out, size_t size)
{
  if (!out || size == 0)
    return -1;
  size_t at = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    char32_t c = text.at(i).unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode()))
      c = QChar::surrogateToUcs4(char16_t(c), text.at(++i).unicode());
    unsigned char bytes[4];
    size_t count;
    if (c < 0x80) {
      bytes[0] = static_cast<unsigned char>(c);
      count = 1;
    } else if (c < 0x800) {
      bytes[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
      bytes[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      count = 2;
    } else if (c < 0x10000) {
      bytes[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
      bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      bytes[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      count = 3;
    } else {
      bytes[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
      bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
      bytes[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      bytes[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      count = 4;
    }
    if (at + count >= size) {
      WipeBytes(out, at);
      WipeBytes(bytes, sizeof bytes);
      out[0] = '\0';
      return -1;
    }
    for (size_t k = 0; k < count; ++k)
      out[at++] = static_cast<char>(bytes[k]);
    WipeBytes(bytes, sizeof bytes);
  }
  out[at] = '\0';
  return int(at);
}

}  // namespace

// The field's text is one buffer shared with every QString taken of it: it
// is overwritten there, then the field is emptied, which also drops the undo
// history (each step of which holds a single character).
void NxWipeLineEditText(QLineEdit *edit)
{
  if (!edit)
    return;
  QSignalBlocker quiet(edit);
  {
    const QString shared = edit->text();
    if (!shared.isEmpty())
      WipeBytes(const_cast<QChar *>(shared.constData()), size_t(shared.size()) * sizeof(QChar));
    // A field that shows its text lays out a copy of its own (the password
    // mask otherwise), shared with the text displayText gives.
    const QString shown = edit->displayText();
    if (!shown.isEmpty())
      WipeBytes(const_cast<QChar *>(shown.constData()), size_t(shown.size()) * sizeof(QChar));
  }
  edit->deselect();
  edit->setText(QString());
}

int NxSecretFieldLength(CWnd *edit)
{
  QLineEdit *e = LineEditOf(edit);
  return e ? int(e->text().size()) : -1;
}

int NxTakeSecretField(CWnd *edit, char *out, size_t size)
{
  QLineEdit *e = LineEditOf(edit);
  if (!e) {
    if (out && size)
      out[0] = '\0';
    return -1;
  }
  int length;
  {
    const QString shared = e->text();
    length = Utf8Into(shared, out, size);
  }
  if (length >= 0)
    NxWipeSecretField(edit);
  return length;
}

void NxWipeSecretField(CWnd *edit)
{
  QLineEdit *e = LineEditOf(edit);
  if (!e)
    return;
  HWND h = edit->m_hWnd;
  ProgramChange change(h);
  // The text as the program last set it is kept with the window too.
  WipeBytes(h->text.data(), h->text.size());
  h->text.clear();
  h->text.shrink_to_fit();
  NxWipeLineEditText(e);
}

void NxMarkSecretField(CWnd *edit)
{
  if (LineEditOf(edit))
    edit->m_hWnd->secret = true;
}

void NxWipeSecretRec(HWND h)
{
  if (!h)
    return;
  WipeBytes(h->text.data(), h->text.size());
  h->text.clear();
  if (auto *e = h->widget ? qobject_cast<QLineEdit *>(h->widget) : nullptr)
    NxWipeLineEditText(e);
}

int NxReadSecretField(CWnd *edit, char *out, size_t size)
{
  QLineEdit *e = LineEditOf(edit);
  if (e)
    edit->m_hWnd->secret = true;
  if (!e) {
    if (out && size)
      out[0] = '\0';
    return -1;
  }
  const QString shared = e->text();
  return Utf8Into(shared, out, size);
}

void NxSetSecretField(CWnd *edit, const char *text)
{
  QLineEdit *e = LineEditOf(edit);
  if (!e)
    return;
  NxWipeSecretField(edit);
  HWND h = edit->m_hWnd;
  h->secret = true;
  {
    ProgramChange change(h);
    // The new text's one buffer becomes the field's.
    e->setText(QString::fromUtf8(text ? text : ""));
  }
  NxNotifyParent(h, NX_TRIG_SET_WINDOW_TEXT);
}
