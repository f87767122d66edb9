// A multi-line edit keeps the limit LimitText sets, as a single-line edit
// does: what the person types, pastes or composes is taken only as far as
// the text stays within it, and a key it refuses changes nothing and
// notifies nothing. A longer text the program sets stays whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/qt/dialog.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/qtqueue.h"
#include "platform/qt/window.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"

namespace {

enum : UINT { IDD_NOTE = 9301, IDC_NOTE_TEXT = 1001 };

const NxDlgItem kNoteItems[] = {
    {IDC_NOTE_TEXT, NX_CTL_EDIT, "", ES_MULTILINE | ES_WANTRETURN | WS_TABSTOP, 7, 7, 150, 60},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 50, 74, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 105, 74, 50, 14},
};

const NxDlgTemplate kNoteTemplates[] = {
    {IDD_NOTE, "Note", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 164, 95, nullptr, 8, kNoteItems,
     sizeof kNoteItems / sizeof kNoteItems[0]},
};

class NoteDialog : public CDialog {
public:
  NoteDialog(const char *text, int limit) : CDialog(IDD_NOTE), m_text(text), m_limit(limit) {}
  BOOL OnInitDialog() override
  {
    static_cast<CEdit *>(GetDlgItem(IDC_NOTE_TEXT))->LimitText(m_limit);
    CDialog::OnInitDialog();
    changes = 0;
    return TRUE;
  }
  void DoDataExchange(CDataExchange *dx) override { DDX_Text(dx, IDC_NOTE_TEXT, m_text); }
  BOOL OnCommand(WPARAM w, LPARAM l) override
  {
    if (LOWORD(w) == IDC_NOTE_TEXT && HIWORD(w) == EN_CHANGE)
      ++changes;
    return CDialog::OnCommand(w, l);
  }
  CString m_text;
  int m_limit;
  int changes = 0;
};

class MultiLineEdit : public ::testing::Test {
protected:
  void SetUp() override
  {
    NxQtEnsureApplication();
    NxClearDialogTemplates();
    NxAddDialogTemplates(kNoteTemplates, 1);
  }
  // Characters composed by an input method, committed into the focused widget.
  static void Compose(const char *text)
  {
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8(text));
    QApplication::sendEvent(focus, &commit);
  }
};

TEST_F(MultiLineEdit, WhatThePersonPutsInStopsAtTheLimit)
{
  NoteDialog dialog("abc", 10);
  NxDialogScript script;
  script.Expect(IDD_NOTE, [&](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    ui.KeyIn(IDC_NOTE_TEXT, VK_END, MK_CONTROL);
    ui.Type("defghijklmn");
    EXPECT_EQ(std::string(ui.Text(IDC_NOTE_TEXT)), "abcdefghij");
    EXPECT_EQ(dialog.changes, 7) << "a refused key tells nothing";
    ui.Key(VK_RETURN);
    EXPECT_EQ(std::string(ui.Text(IDC_NOTE_TEXT)), "abcdefghij") << "a line break is a character too";
    // A paste takes what fits; its line break counts as one character.
    ui.Key(VK_BACK);
    ui.Key(VK_BACK);
    ui.Key(VK_BACK);
    QApplication::clipboard()->setText("x\r\nyz");
    ui.Key('V', MK_CONTROL);
    EXPECT_EQ(std::string(ui.Text(IDC_NOTE_TEXT)), "abcdefgx\ny");
    // A composed text likewise.
    ui.Key(VK_BACK);
    Compose("uvw");
    EXPECT_EQ(std::string(ui.Text(IDC_NOTE_TEXT)), "abcdefgx\nu");
    int before = dialog.changes;
    Compose("t");
    ui.Type("s");
    EXPECT_EQ(dialog.changes, before);
    // In place of a selection, as much as the selection gave back.
    ui.Key('A', MK_CONTROL);
    ui.Type("Limited Twelve");
    EXPECT_EQ(std::string(ui.Text(IDC_NOTE_TEXT)), "Limited Tw");
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(std::string(dialog.m_text), "Limited Tw");
}

// The program's text past the limit is kept whole: the person can shorten
// it, or replace it, but not lengthen it.
TEST_F(MultiLineEdit, AProgramsLongerTextStaysWholeAndOnlyShortens)
{
  const std::string stored = "a stored note of thirty chars";
  NoteDialog dialog(stored.c_str(), 10);
  NxDialogScript script;
  script.Expect(IDD_NOTE, [&](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    EXPECT_EQ(std::string(ui.Text(IDC_NOTE_TEXT)), stored);
    ui.KeyIn(IDC_NOTE_TEXT, VK_END, MK_CONTROL);
    ui.Type("x");
    QApplication::clipboard()->setText("pasted");
    ui.Key('V', MK_CONTROL);
    EXPECT_EQ(std::string(ui.Text(IDC_NOTE_TEXT)), stored);
    EXPECT_EQ(dialog.changes, 0);
    ui.Key(VK_BACK);
    EXPECT_EQ(std::string(ui.Text(IDC_NOTE_TEXT)), stored.substr(0, stored.size() - 1));
    ui.Type("s");
    EXPECT_EQ(std::string(ui.Text(IDC_NOTE_TEXT)), stored.substr(0, stored.size() - 1)) << "still past the limit";
    ui.Key('A', MK_CONTROL);
    ui.Type("short");
    EXPECT_EQ(std::string(ui.Text(IDC_NOTE_TEXT)), "short");
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(std::string(dialog.m_text), "short");
}

}  // namespace
