// The transition Options dialog: how an action setting shows in its combo
// and what comes back, and a chosen action travelling to the server when the
// transition happens.
#include "appfixture.h"
#include "nodeboard/ssoptdlg.h"
#include "platform/test/dialogscript.h"

namespace {

// A window that is null or not a combo box makes the cast give null. The loop then never runs and
// the result is empty, so the caller's comparison fails instead of the test crashing.
std::vector<std::string> Items(CWnd *wnd)
{
  std::vector<std::string> out;
  auto *combo = dynamic_cast<CComboBox *>(wnd);
  for (int i = 0; combo && i < combo->GetCount(); ++i) {
    CString text;
    combo->GetLBText(i, text);
    out.push_back(text.GetString());
  }
  return out;
}

// The order matters: the selected and pick numbers in the cases are indexes into this list. Index
// 2 is "Snmp Trap", index 4 the blank label, and an extra item lands at index 5.
const std::vector<std::string> kLabels = {"alert", "mail", "Snmp Trap", "User Alert", " "};

// One setting through the dialog: what the combo shows, the user's pick
// (-1: none), and what is saved.
struct ComboCase {
  const char *what;
  const char *setting;
  const char *extra;  // the sixth item, or null for none
  // the index selected when the dialog opens, or -1 when nothing is selected
  int selected;
  int pick;
  const char *saved;
};

class OptionsTest : public ::testing::Test {
protected:
  NxTestMessageBoxes boxes;
  void SetUp() override
  {
    NxQtEnsureApplication();
    NbInstallResources();
  }
};

TEST_F(OptionsTest, ActionCombosShowLabelsAndSaveSettingValues)
{
  // A setting is matched by its value with outer blanks removed, not by its label. "alert" is a
  // label, so as a setting it becomes a sixth item at index 5, yet OK turns it into "alertcmd". In
  // " pager cmd " the outer blanks go and the inner one stays.
  const ComboCase cases[] = {
      {"a known value", "mailcmd", nullptr, 1, -1, "mailcmd"},
      {"blanks around a known value", "  alertcmd  ", nullptr, 0, -1, "alertcmd"},
      {"a value no row knows", "pagercmd", "pagercmd", 5, -1, "pagercmd"},
      {"blanks around an unknown value", " pager cmd ", "pager cmd", 5, -1, "pager cmd"},
      {"empty", "", nullptr, -1, -1, ""},
      {"a single blank", " ", nullptr, -1, -1, ""},
      {"the default of the transitions out of installed", "alert", "alert", 5, -1, "alertcmd"},
      {"a label picked", "mailcmd", nullptr, 1, 2, "snmptrapcmd"},
      {"the blank label picked", "useralertcmd", nullptr, 3, 4, ""},
      {"a known label picked over an unknown value", "pagercmd", "pagercmd", 5, 3, "useralertcmd"},
  };
  for (const ComboCase &c : cases) {
    SCOPED_TRACE(c.what);
    CSsOptionsDlg dlg;
    // Each action starts at a known value, so the other five combos must open at index 1 and come
    // back unchanged. That shows whether the setting under test leaks into a neighbour.
    for (CString &a : dlg.m_actions)
      a = "mailcmd";
    dlg.m_actions[3] = c.setting;  // installed to not installed, combo 1049
    NxDialogScript script;
    // The handler is registered before DoModal, which runs it while the dialog is open. Without
    // its click on a button the modal loop would have nothing to end it.
    script.Expect(IDD_NB_OPTIONS, [&](NxDialogDriver &d) {
      std::vector<std::string> expected = kLabels;
      if (c.extra)
        expected.push_back(c.extra);
      EXPECT_EQ(expected, Items(d.Item(IDC_OPT_INST_NOTINST)));
      EXPECT_EQ(c.selected, d.CurSel(IDC_OPT_INST_NOTINST));
      for (int id : CSsOptionsDlg::kCombos) {
        if (id != IDC_OPT_INST_NOTINST) {
          EXPECT_EQ(1, d.CurSel(id)) << id;
        }
      }
      // With no pick OK is still pressed, so those rows check what merely confirming the dialog
      // does to the setting.
      if (c.pick >= 0)
        d.Select(IDC_OPT_INST_NOTINST, c.pick);
      d.Click(IDOK);
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_STREQ(c.saved, dlg.m_actions[3]);
    for (int i : {0, 1, 2, 4, 5})
      EXPECT_STREQ("mailcmd", dlg.m_actions[i]) << i;
  }
}

class OptionsAppTest : public AppTest {
protected:
  // The list covers the server's whole record, not just the news since the last call. The test
  // below therefore expects totals of 1, still 1, then 2.
  std::vector<std::string> transitions()
  {
    std::vector<std::string> out;
    for (auto &r : server.Requests())
      if (r.second.find("nxm-state-transition") != std::string::npos)
        out.push_back(r.second);
    return out;
  }
  // The server gets the new state first, and the viewer learns of it only through the status
  // update, so the state is checked after settling. The encoding keeps "not installed" one word of
  // the command. A failed assertion here ends this helper only, not the calling test.
  void changeTo(const char *state)
  {
    ASSERT_EQ("ok", server.Command(std::string("status gw00001 nexora ") + nxtest::PercentEncode(state)));
    NxFrameDriver d(frame());
    ASSERT_TRUE(d.Command(ID_NB_UPDATE_STATUS));
    settle();
    ASSERT_STREQ(state, app->m_doc->FindComponentStatus("gw00001")->GetState());
  }
};

TEST_F(OptionsAppTest, AChosenActionTravelsToTheServerWithItsPropertyText)
{
  // Set before the program starts, so the first status it fetches is already "installed" and the
  // later change to "disconnected" counts as a transition.
  ASSERT_EQ("ok", server.Command("status gw00001 nexora installed"));
  ASSERT_TRUE(app->InitInstance());
  settle();
  CSsDoc *doc = app->m_doc;
  NxFrameDriver frameDriver(frame());
  {
    // Cancel keeps the defaults.
    NxDialogScript script;
    script.Expect(IDD_NB_OPTIONS, [&](NxDialogDriver &d) {
      d.Select(IDC_OPT_INST_DISC, 2);
      d.Click(IDCANCEL);
    });
    EXPECT_TRUE(frameDriver.Command(ID_NB_OPTIONS));
  }
  EXPECT_STREQ("alert", doc->m_actions[1]);
  {
    NxDialogScript script;
    script.Expect(IDD_NB_OPTIONS, [&](NxDialogDriver &d) {
      // The default "alert" is no setting value, so it shows as the extra item at index 5, while
      // the blank default selects nothing.
      EXPECT_EQ("alert", std::string(d.Text(IDC_OPT_INST_NOTINST)));
      EXPECT_EQ(5, d.CurSel(IDC_OPT_INST_DISC));
      EXPECT_EQ(-1, d.CurSel(IDC_OPT_DISC_INST));
      d.Select(IDC_OPT_INST_DISC, 1);  // "mail"
      d.Click(IDOK);
    });
    EXPECT_TRUE(frameDriver.Command(ID_NB_OPTIONS));
  }
  EXPECT_STREQ("alertcmd", doc->m_actions[0]);  // the "alert" label confirmed
  EXPECT_STREQ("mailcmd", doc->m_actions[1]);
  EXPECT_STREQ("", doc->m_actions[4]);  // the default blank comes back as the empty value
  // Saving the options sends nothing by itself; a state change has to follow.
  EXPECT_TRUE(transitions().empty());

  changeTo("disconnected");
  auto sent = transitions();
  ASSERT_EQ(1u, sent.size());
  NxSet *request = nxset_from_string(sent[0].c_str());
  ASSERT_NE(nullptr, request);
  NxSet *body = request->Find(NxAtom("body"));
  ASSERT_NE(nullptr, body);
  // The request carries the property's text, "mail admin", and not the setting value "mailcmd".
  EXPECT_STREQ("mail admin", body->Find(NxAtom("action"))->Name().Text());
  EXPECT_STREQ("installed", body->Find(NxAtom("before-state"))->Name().Text());
  EXPECT_STREQ("disconnected", body->Find(NxAtom("after-state"))->Name().Text());
  EXPECT_STREQ("gw00001", body->Find(NxAtom("object"))->Name().Text());
  nxset_release(request);

  // Back to installed (a blank setting) and out again with the blank chosen:
  // nothing more goes out.
  {
    NxDialogScript script;
    script.Expect(IDD_NB_OPTIONS, [&](NxDialogDriver &d) {
      // Index 4 is the blank label, which is saved as the empty value.
      d.Select(IDC_OPT_INST_DISC, 4);
      d.Click(IDOK);
    });
    EXPECT_TRUE(frameDriver.Command(ID_NB_OPTIONS));
  }
  EXPECT_STREQ("", doc->m_actions[1]);
  changeTo("installed");
  changeTo("disconnected");
  EXPECT_EQ(1u, transitions().size());

  // The confirmed "alertcmd" fires with its own property's text.
  changeTo("installed");
  changeTo("not installed");
  sent = transitions();
  ASSERT_EQ(2u, sent.size());
  EXPECT_NE(std::string::npos, sent[1].find("\"alert admin\""));
}

}  // namespace
