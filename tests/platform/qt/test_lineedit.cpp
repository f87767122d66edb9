// A single-line edit keeps a text the program sets whole until the person
// changes it: what it reads back (GetWindowText, DDX) is the text as set,
// byte for byte, however long and whatever its bytes, while the widget
// shows only its start. Once the person edits, it holds what they typed,
// within the limit LimitText set.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <string>

#include "platform/qt/dialog.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/qtqueue.h"
#include "platform/qt/window.h"
#include "platform/qt/wininternal.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"

namespace {

enum : UINT { IDD_NAME = 9311, IDC_NAME_TEXT = 1001 };

const NxDlgItem kNameItems[] = {
    {IDC_NAME_TEXT, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP, 7, 7, 150, 12},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 50, 26, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 105, 26, 50, 14},
};

const NxDlgTemplate kNameTemplates[] = {
    {IDD_NAME, "Name", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 164, 47, nullptr, 8, kNameItems,
     sizeof kNameItems / sizeof kNameItems[0]},
};

// A dialog that loads a stored text into its edit by data exchange; the
// limit goes on before the exchange, or after it when limitAfter.
class NameDialog : public CDialog {
public:
  NameDialog(std::string text, int limit, bool limitAfter = false)
      : CDialog(IDD_NAME), m_text(text.c_str(), int(text.size())), m_limit(limit), m_limitAfter(limitAfter)
  {}
  BOOL OnInitDialog() override
  {
    if (!m_limitAfter)
      Edit()->LimitText(m_limit);
    CDialog::OnInitDialog();
    if (m_limitAfter)
      Edit()->LimitText(m_limit);
    return TRUE;
  }
  void DoDataExchange(CDataExchange *dx) override { DDX_Text(dx, IDC_NAME_TEXT, m_text); }
  BOOL OnCommand(WPARAM w, LPARAM l) override
  {
    // What the program reads as the person's change is told.
    if (LOWORD(w) == IDC_NAME_TEXT && HIWORD(w) == EN_CHANGE)
      Edit()->GetWindowText(m_seenOnChange);
    return CDialog::OnCommand(w, l);
  }
  CEdit *Edit() { return static_cast<CEdit *>(GetDlgItem(IDC_NAME_TEXT)); }
  // What the widget shows.
  std::string Shown() { return qobject_cast<QLineEdit *>(Edit()->m_hWnd->widget)->text().toStdString(); }
  CString m_text, m_seenOnChange;
  int m_limit;
  bool m_limitAfter;
};

std::string Str(const CString &s) { return std::string(s.GetString(), size_t(s.GetLength())); }

// A stored text of n bytes: words, with a Latin-1 letter near its start.
std::string Stored(size_t n)
{
  std::string text = "Caf\xE9 ";
  while (text.size() < n)
    text += "stored words ";
  text.resize(n);
  return text;
}

// "a" and then n euro signs: the bytes of the edit's bound end inside a sign.
std::string Euros(int n)
{
  std::string text = "a";
  for (int i = 0; i < n; ++i)
    text += "\xE2\x82\xAC";
  return text;
}

class LineEdit : public ::testing::Test {
protected:
  void SetUp() override
  {
    NxQtEnsureApplication();
    NxClearDialogTemplates();
    NxAddDialogTemplates(kNameTemplates, 1);
  }
};

TEST_F(LineEdit, AnUntouchedTextReadsBackAsSetByteForByte)
{
  struct Case {
    const char *what;
    std::string text;
    int limit;
    bool limitAfter;
    size_t shownAtMost;
  };
  const Case cases[] = {
      {"a Latin-1 letter", "Caf\xE9 du march\xE9", 0, false, 30000},
      {"a broken UTF-8 sequence", "ab\xE2\x82", 64, false, 30000},
      {"past the edit's own bound", Stored(40000), 0, false, 30000},
      {"past the limit", Stored(40000), 255, false, 255},
      {"the limit set after the text", Stored(40000), 255, true, 255},
      {"a megabyte", Stored(1 << 20), 0, false, 30000},
      {"past the bound in three-byte letters", Euros(40000), 0, false, 30000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    NameDialog dialog(c.text, c.limit, c.limitAfter);
    NxDialogScript script;
    script.Expect(IDD_NAME, [&](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      EXPECT_EQ(Str(ui.Text(IDC_NAME_TEXT)), c.text);
      EXPECT_EQ(dialog.Edit()->GetWindowTextLength(), int(c.text.size()));
      // The widget shows the start of the text, no more than it may hold.
      std::string shown = dialog.Shown();
      EXPECT_GT(shown.size(), 0u);
      EXPECT_LE(QString::fromStdString(shown).size(), qsizetype(c.shownAtMost));
      EXPECT_EQ(shown.substr(0, 2), c.text.substr(0, 2));
      // Its cut falls between letters: a text of whole letters shows no
      // broken one.
      if (QString::fromStdString(c.text).toStdString() == c.text) {
        EXPECT_EQ(shown.find("\xEF\xBF\xBD"), std::string::npos);
      }
      // Moving about and selecting change nothing.
      ui.KeyIn(IDC_NAME_TEXT, VK_END);
      ui.Key(VK_HOME, MK_SHIFT);
      d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(Str(dialog.m_text), c.text);
  }
}

// The person's edit of a long text: it holds what the widget showed as they
// changed it, within the limit, and the program reading it on the change
// already reads the edit's text.
TEST_F(LineEdit, OnceThePersonEditsItHoldsWhatTheyTypedWithinTheLimit)
{
  const std::string stored = "a stored name of thirty chars.";
  NameDialog dialog(stored, 10);
  NxDialogScript script;
  script.Expect(IDD_NAME, [&](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    EXPECT_EQ(Str(ui.Text(IDC_NAME_TEXT)), stored);
    ui.KeyIn(IDC_NAME_TEXT, VK_END);
    ui.Type("x");
    EXPECT_EQ(Str(ui.Text(IDC_NAME_TEXT)), stored) << "a key past the limit changes nothing";
    ui.Key(VK_BACK);
    EXPECT_EQ(Str(ui.Text(IDC_NAME_TEXT)), "a stored ");
    EXPECT_EQ(Str(dialog.m_seenOnChange), "a stored ");
    ui.Type("xyz");
    EXPECT_EQ(Str(ui.Text(IDC_NAME_TEXT)), "a stored x");
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(Str(dialog.m_text), "a stored x");
}

// A Latin-1 letter the person leaves in place while editing elsewhere
// becomes what the edit showed for it; a new text the program sets is kept
// whole again, and a program's own insertion reads back as the edit holds it.
TEST_F(LineEdit, ANewProgramTextIsKeptAgainAfterAnEdit)
{
  const std::string facade = std::string("Fa\xE7") + "ade";
  const std::string edited = std::string("La Fa\xEF\xBF\xBD") + "ade";
  NameDialog dialog("Caf\xE9", 0);
  NxDialogScript script;
  script.Expect(IDD_NAME, [&](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    ui.KeyIn(IDC_NAME_TEXT, VK_END);
    ui.Type("s");
    EXPECT_EQ(Str(ui.Text(IDC_NAME_TEXT)), "Caf\xEF\xBF\xBDs");
    dialog.Edit()->SetWindowText(facade.c_str());
    EXPECT_EQ(Str(ui.Text(IDC_NAME_TEXT)), facade);
    dialog.Edit()->SetSel(0, 0);
    dialog.Edit()->ReplaceSel("La ");
    EXPECT_EQ(Str(ui.Text(IDC_NAME_TEXT)), edited);
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(Str(dialog.m_text), edited);
}

}  // namespace
