// The Security Servers page: the HTTP servers list edited through the HTTP
// Server Definition dialog, with the null server, the name checks, and the
// reader who may only look.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "props/propauth.h"
#include "props/res/rwpropsres.h"
#include "tests/rulewright/props/propsfixture.h"

namespace {

// Runs the policy's properties sheet on the Security Servers page and compares the rows shown, the
// boxes raised and the http_servers list stored. RunSheet takes one step for the sheet and a
// second function that queues steps for the definition dialogs, which are used up in the order in
// which New and Edit open them. Names and Server read the policy itself, so they show a change
// once the sheet has been closed with OK. Tests that do not call ClearProps start from the bundled
// policy, whose one server, webportal, is the null server.
class SecurityServers : public PropsTest {
protected:
  void SetUp() override
  {
    PropsTest::SetUp();
    // Props needs the started application. A fatal failure here keeps the test body from running
    // without it.
    ASSERT_TRUE(StartLocal());
  }
  // Null until a first server has been stored, which is why the loops over it test the pointer
  // first.
  NxSet *Servers() { return Props()->Find(NxAtom("http_servers")); }
  // The servers' names in list order.
  std::vector<std::string> Names()
  {
    std::vector<std::string> out;
    NxSet *servers = Servers();
    for (int i = 0; servers && i < servers->Count(); ++i)
      out.push_back(servers->ValueAt(i)->Name().Text());
    return out;
  }
  std::string Server(const char *name, const char *key)
  {
    NxSet *servers = Servers();
    for (int i = 0; servers && i < servers->Count(); ++i)
      if (std::string(servers->ValueAt(i)->Name().Text()) == name)
        return GetAttrString(servers->ValueAt(i), NxAtom(key));
    return "<none>";
  }
  static CListCtrl *List(NxDialogDriver &d) { return dynamic_cast<CListCtrl *>(d.Item(IDC_SS_SERVERS)); }
  // The page's rows, column 0.
  static std::vector<std::string> Rows(NxDialogDriver &d)
  {
    std::vector<std::string> out;
    for (int i = 0; i < List(d)->GetItemCount(); ++i)
      out.push_back(List(d)->GetItemText(i, 0).GetString());
    return out;
  }
  // Fills the definition dialog and presses OK.
  static NxDialogScript::Step Define(std::string name, const char *host, const char *port, bool nullServer = false)
  {
    // The step runs after Define has returned, so everything is captured by value. Host and port
    // are copied as pointers, so their text must outlive the step, as string literals do.
    return [=](NxDialogDriver &d) {
      // An empty name is still typed when the box is enabled, which lets the missing name reach
      // the dialog's check. It is skipped only when the box is greyed.
      if (!name.empty() || d.Enabled(IDC_HTTP_NAME))
        d.Type(IDC_HTTP_NAME, name.c_str());
      d.Type(IDC_HTTP_HOST, host);
      d.Type(IDC_HTTP_PORT, port);
      // Clicks only if the box differs from what is wanted, since a click on a box already right
      // would turn it round.
      if (nullServer != (d.Check(IDC_HTTP_NULL) == 1))
        d.Click(IDC_HTTP_NULL);
      d.Click(IDOK);
    };
  }
};

TEST_F(SecurityServers, NewCreatesTheListAndTheRemarkFollowsOneRow)
{
  // Without any property there is no http_servers, so New has to create the list as well as the
  // server.
  ClearProps();
  bool labelEmpty = false, remarkBefore = true, remarkAfter = false;
  std::vector<std::string> rows;
  RunSheet(
      [&](NxDialogDriver &d) {
        SelectPage(d, IDD_PROP_SECSERVERS);
        labelEmpty = d.Text(IDC_SS_NULL_LABEL).IsEmpty();
        remarkBefore = d.Visible(IDC_SS_REMARK);
        EXPECT_EQ(Rows(d).size(), 0u);
        // The definition dialog opens and is answered inside this click, so the rows read next
        // already hold intra.
        d.Click(IDC_SS_NEW);
        rows = Rows(d);
        remarkAfter = d.Visible(IDC_SS_REMARK);
        d.Click(IDOK);
      },
      [](NxDialogScript &s) { s.Expect(IDD_HTTP_SERVER, Define("intra", "10.1.0.30", "8080")); });
  EXPECT_TRUE(labelEmpty);
  EXPECT_FALSE(remarkBefore);
  EXPECT_TRUE(remarkAfter);
  EXPECT_EQ(rows, std::vector<std::string>{"intra"});
  EXPECT_EQ(Names(), std::vector<std::string>{"intra"});
  EXPECT_EQ(Server("intra", "host"), "10.1.0.30");
  EXPECT_EQ(Server("intra", "port"), "8080");
  EXPECT_EQ(Server("intra", "ers"), "false");
  EXPECT_EQ(Server("intra", "reauth_requests"), "none");
}

// The logical name: unique (case counts), not empty, at most 127
// characters; past 40 with the null mark a warning only.
TEST_F(SecurityServers, TheLogicalNameIsChecked)
{
  // Cleared once, before the loop: accepted servers stay for the later cases, which is how the
  // second webportal meets the first.
  ClearProps();
  struct Case {
    std::string name;
    const char *message;  // null: accepted
    bool nullServer;
  } cases[] = {
      {"webportal", nullptr, false},
      {"webportal", "Http Server name already exists", false},
      {"WebPortal", nullptr, false},
      {"", "Must specify a name for the HTTP server", false},
      {std::string(127, 'a'), nullptr, false},
      {std::string(128, 'b'), "HTTP Server logical name may not exceed 127 characters.", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name.substr(0, 12));
    if (c.message)
      boxes.Answer(IDOK);
    bool stayed = false;
    RunSheet(
        [&](NxDialogDriver &d) {
          SelectPage(d, IDD_PROP_SECSERVERS);
          d.Click(IDC_SS_NEW);
          d.Click(IDOK);
        },
        [&](NxDialogScript &s) {
          s.Expect(IDD_HTTP_SERVER, [&](NxDialogDriver &d) {
            // Define only builds the step, and the second pair of brackets runs it on this dialog.
            // If OK was refused the dialog is still open, and Cancel must close it before the
            // sheet can go on.
            Define(c.name, "h", "80")(d);
            stayed = d.IsOpen();
            if (stayed) {
              EXPECT_EQ(d.FocusId(), IDC_HTTP_NAME);
              d.Click(IDCANCEL);
            }
          });
        });
    EXPECT_EQ(stayed, c.message != nullptr);
    if (c.message) {
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].text, c.message);
    }
    // Emptied for each case, so that the count of one box does not include earlier refusals.
    boxes.Clear();
  }
  // The accepted names stand in the order they were added; the duplicate, the empty and the
  // 128-character name left nothing behind.
  EXPECT_EQ(Names(), (std::vector<std::string>{"webportal", "WebPortal", std::string(127, 'a')}));

  // 41 characters with the null mark: a warning, and the server is kept.
  ClearProps();
  boxes.Answer(IDOK);
  // One character over the 40. The answer queued above is for the warning, after which the dialog
  // closes by itself and needs no Cancel.
  std::string longName(41, 'n');
  RunSheet(
      [](NxDialogDriver &d) {
        SelectPage(d, IDD_PROP_SECSERVERS);
        d.Click(IDC_SS_NEW);
        d.Click(IDOK);
      },
      [&](NxDialogScript &s) { s.Expect(IDD_HTTP_SERVER, Define(longName, "h", "80", true)); });
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text,
            "Name with more than 40 characters might not be shown \nas the Null Server in the Security Server Tab.");
  EXPECT_EQ(Server(longName.c_str(), "ers"), "true");
}

// Only the null server carries the mark: a new server's box is greyed while
// one exists; the null server itself may drop it, leaving none.
TEST_F(SecurityServers, OnlyOneServerIsTheNullServer)
{
  // The flags start as the opposite of what is expected, so a dialog step that never ran cannot
  // pass.
  bool newBoxEnabled = true, ownBoxEnabled = false;
  std::string label, labelAfter = "x";
  RunSheet(
      [&](NxDialogDriver &d) {
        SelectPage(d, IDD_PROP_SECSERVERS);
        label = d.Text(IDC_SS_NULL_LABEL).GetString();
        // New opens the first scripted dialog, which is cancelled and adds nothing, so row 0 below
        // is still webportal.
        d.Click(IDC_SS_NEW);
        d.ClickListItem(IDC_SS_SERVERS, 0);
        d.Click(IDC_SS_EDIT);
        // Read while the sheet is still open: the label must follow the edit at once, not wait for
        // OK.
        labelAfter = d.Text(IDC_SS_NULL_LABEL).GetString();
        d.Click(IDOK);
      },
      [&](NxDialogScript &s) {
        s.Expect(IDD_HTTP_SERVER, [&](NxDialogDriver &d) {
          newBoxEnabled = d.Enabled(IDC_HTTP_NULL);
          d.Click(IDCANCEL);
        });
        s.Expect(IDD_HTTP_SERVER, [&](NxDialogDriver &d) {
          ownBoxEnabled = d.Enabled(IDC_HTTP_NULL);
          EXPECT_FALSE(d.Enabled(IDC_HTTP_NAME)) << "an edited server keeps its name";
          d.Click(IDC_HTTP_NULL);
          d.Click(IDOK);
        });
      });
  EXPECT_EQ(label, "Null Server: webportal");
  EXPECT_FALSE(newBoxEnabled);
  EXPECT_TRUE(ownBoxEnabled);
  EXPECT_EQ(labelAfter, "");
  EXPECT_EQ(Server("webportal", "ers"), "false");
}

// Edit puts the edited server at the end; Remove takes the selected one.
TEST_F(SecurityServers, EditMovesToTheEndAndRemoveTakesTheSelectedServer)
{
  std::vector<std::string> afterEdit, afterRemove;
  bool remarkWithTwo = true, remarkWithOne = false;
  RunSheet(
      [&](NxDialogDriver &d) {
        SelectPage(d, IDD_PROP_SECSERVERS);
        // Traced through: New gives webportal, intra. Editing row 0 moves webportal behind intra,
        // so removing row 0 then takes intra and leaves webportal.
        d.Click(IDC_SS_NEW);
        // The remark goes with exactly one server: hidden here with two, shown again after the
        // removal, and hidden for an empty list.
        remarkWithTwo = d.Visible(IDC_SS_REMARK);
        d.DoubleClickListItem(IDC_SS_SERVERS, 0);
        afterEdit = Rows(d);
        d.ClickListItem(IDC_SS_SERVERS, 0);
        d.Click(IDC_SS_REMOVE);
        afterRemove = Rows(d);
        remarkWithOne = d.Visible(IDC_SS_REMARK);
        d.Click(IDOK);
      },
      [&](NxDialogScript &s) {
        s.Expect(IDD_HTTP_SERVER, Define("intra", "10.1.0.30", "8080"));
        s.Expect(IDD_HTTP_SERVER, [](NxDialogDriver &d) {
          d.Type(IDC_HTTP_HOST, "10.1.0.21");
          d.Click(IDC_HTTP_REAUTH_POST);
          d.Click(IDOK);
        });
      });
  EXPECT_FALSE(remarkWithTwo);
  EXPECT_EQ(afterEdit, (std::vector<std::string>{"intra", "webportal"}));
  EXPECT_EQ(afterRemove, std::vector<std::string>{"webportal"});
  EXPECT_TRUE(remarkWithOne);
  EXPECT_EQ(Names(), std::vector<std::string>{"webportal"});
  EXPECT_EQ(Server("webportal", "host"), "10.1.0.21");
  EXPECT_EQ(Server("webportal", "reauth_requests"), "post");
}

// Edit and Remove need a selected row (654); a row the list no longer
// holds cannot be removed (658). The page changes nothing then.
TEST_F(SecurityServers, EditAndRemoveWithoutAServerSayWhy)
{
  // One answer for each refusal: Edit without a selection, Remove without one, and Remove of a row
  // whose server is gone.
  boxes.Answer(IDOK).Answer(IDOK).Answer(IDOK);
  RunSheet([](NxDialogDriver &d) {
    SelectPage(d, IDD_PROP_SECSERVERS);
    d.Click(IDC_SS_EDIT);
    d.Click(IDC_SS_REMOVE);
    // The working copy loses the server behind the page's back.
    auto *page = dynamic_cast<CNxPropertyPage *>(d.Sheet()->GetActivePage());
    // Only the page's set loses the server; the list control keeps its row, so it can still be
    // selected below.
    page->set->Find(NxAtom("http_servers"))->RemoveAt(0);
    d.ClickListItem(IDC_SS_SERVERS, 0);
    d.Click(IDC_SS_REMOVE);
    d.Click(IDCANCEL);
  });
  ASSERT_EQ(boxes.Shown().size(), 3u);
  EXPECT_EQ(boxes.Shown()[0].text, "Must specify a name for the HTTP server");
  EXPECT_EQ(boxes.Shown()[1].text, "Must specify a name for the HTTP server");
  EXPECT_EQ(boxes.Shown()[2].text, "You cannot delete an HTTP server which does not exist.");
  // The sheet was cancelled, so the removal from the working copy never reached the policy.
  EXPECT_EQ(Names(), std::vector<std::string>{"webportal"});
}

// A reader sees the list and views a server: Edit reads "&View".
TEST_F(SecurityServers, AReaderMayViewTheServers)
{
  // Set before the sheet opens and limited to reading, with no right to edit.
  app->GetStore()->SetPermissions(RW_PERM_SECURITY_READ);
  std::string editText;
  bool listOn = false, editOn = false, newOn = true, hostOn = true, okOn = true;
  RunSheet(
      [&](NxDialogDriver &d) {
        SelectPage(d, IDD_PROP_SECSERVERS);
        editText = d.Text(IDC_SS_EDIT).GetString();
        listOn = d.Enabled(IDC_SS_SERVERS);
        editOn = d.Enabled(IDC_SS_EDIT);
        // Joined with "or", so the one check for false below covers New, Remove and the telnet
        // message button together.
        newOn = d.Enabled(IDC_SS_NEW) || d.Enabled(IDC_SS_REMOVE) || d.Enabled(IDC_SS_TELNET_MSG);
        d.ClickListItem(IDC_SS_SERVERS, 0);
        d.Click(IDC_SS_EDIT);
        d.Click(IDCANCEL);
      },
      [&](NxDialogScript &s) {
        s.Expect(IDD_HTTP_SERVER, [&](NxDialogDriver &d) {
          hostOn = d.Enabled(IDC_HTTP_HOST);
          okOn = d.Enabled(IDOK);
          // OK is greyed for a reader, so Cancel is the way out of the dialog.
          d.Click(IDCANCEL);
        });
      });
  EXPECT_EQ(editText, "&View");
  EXPECT_TRUE(listOn);
  EXPECT_TRUE(editOn);
  EXPECT_FALSE(newOn);
  EXPECT_FALSE(hostOn);
  EXPECT_FALSE(okOn);
}

// A definition's host and port are required, the port within 1..65535.
TEST_F(SecurityServers, HostAndPortAreRequired)
{
  // 0 and 65536 lie just outside the two ends of the range. Host is filled in for the port cases,
  // so that its own message does not come first.
  struct Case {
    const char *host, *port, *message;
  } cases[] = {
      {"", "80", "Value is required! : Host"},
      {"h", "", "Value is required! : Port"},
      {"h", "65536", "Value is not valid! : Port\nEnter a number from 1 to 65535."},
      {"h", "0", "Value is not valid! : Port\nEnter a number from 1 to 65535."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    boxes.Answer(IDOK);
    RunSheet(
        [](NxDialogDriver &d) {
          SelectPage(d, IDD_PROP_SECSERVERS);
          d.Click(IDC_SS_NEW);
          // Cancelling the sheet as well keeps the policy as it was, so every case can offer the
          // name intra again.
          d.Click(IDCANCEL);
        },
        [&](NxDialogScript &s) {
          s.Expect(IDD_HTTP_SERVER, [&](NxDialogDriver &d) {
            Define("intra", c.host, c.port)(d);
            EXPECT_TRUE(d.IsOpen());
            d.Click(IDCANCEL);
          });
        });
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, c.message);
    boxes.Clear();
  }
}

}  // namespace
