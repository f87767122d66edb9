// The SNMP tab's Get and Set against the test server: Get merges the values
// the device reports into the sheet's copy, Set sends the page's values, and
// a failed operation is reported and changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxprop.h"
#include "common/serveroperationdlg.h"
#include "netobj/res/rwdeviceres.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgqueue.h"
#include "nxset/nxsetio.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/editorhost.h"
#include "rules/rulesview.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/okeverywindow.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

// Drives the SNMP tab of an object's property sheet with scripted dialogs and compares three
// places: the page, the stored object and the requests the server received. OnSnmpTab queues
// handlers for the sheet and the windows that follow it, then Edit opens the sheet and the
// handlers play out. Get and Set each bring up a server operation window, which is pumped until it
// ends by itself. The last test goes through the object manager instead and compares the SNMP keys
// in the server's objects file before and after untouched OKs.
class SnmpTab : public EditorServerFixture<AppFixture> {
protected:
  void SetUp() override
  {
    EditorServerFixture::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so it has to be looked
    // for here before connecting.
    if (HasFatalFailure())
      return;
    ServePolicyAndConnect();
  }
  CNxObject *Object(const char *name) { return GetObjectStore()->GetCategory(NXCAT_NETOBJ)->Lookup(name); }
  // Handles one message at a time and looks at the dialog again after each, waiting when the queue
  // gives nothing. Nothing is clicked: the dialog ends when the operation's own messages have been
  // handled.
  static void UntilEnded(NxDialogDriver &d)
  {
    while (!d.Dialog()->IsEnded())
      if (!NxPumpMessage(NX_MSG_ALL))
        NxWaitMessage(NX_MSG_ALL, -1);
  }
  // Opens the object's sheet on its SNMP tab; step works the tab, more
  // scripts the windows it opens; ok ends with OK, else Cancel.
  void OnSnmpTab(const char *name, const char *caption, std::function<void(NxDialogDriver &)> step,
                 std::function<void(NxDialogScript &)> more, bool ok)
  {
    // The handlers hold step and ok by reference, which works because Edit runs them before this
    // function returns.
    NxDialogScript script;
    script.Expect(caption, [&](NxDialogDriver &d) {
      bool found = false;
      for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
        if (d.Sheet()->GetPage(i)->GetCaption() == "SNMP") {
          d.SelectTab(i);
          found = true;
        }
      // Returns from the handler alone, so without a page captioned SNMP neither step nor the
      // closing click runs.
      ASSERT_TRUE(found);
      step(d);
      d.Click(ok ? IDOK : IDCANCEL);
    });
    // Called after the sheet's own expectation, so the script lists the windows in the order they
    // open: the sheet first, then what a button on it brings up.
    if (more)
      more(script);
    CNxObject *object = Object(name);
    // Fetched before the removal because the same category is needed to put the object back, where
    // a later Object call looks it up by name.
    CNxObjectCategory *category = object->GetCategory();
    category->Remove(object, nullptr);
    object->Edit();
    category->Add(object, nullptr);
    // A window that was expected but did not open stays in the script, so a Get or Set that
    // started no operation fails here.
    EXPECT_EQ(0u, script.Remaining());
  }
  static void Operation(NxDialogScript &s) { s.Expect(IDD_SERVER_OPERATION, UntilEnded); }
};

TEST_F(SnmpTab, GetMergesOnlyTheValuesTheDeviceReports)
{
  OnSnmpTab(
      "mail-srv", "Workstation Properties",
      [](NxDialogDriver &d) {
        // The name and the contact are typed to be told apart: the device reports a name, which
        // replaces the typed one, but no contact, so that one must survive the merge.
        d.Type(IDC_SNMP_NAME, "typed name");
        d.Type(IDC_SNMP_CONTACT, "ops desk");
        // The operation window opens and ends inside this click, so the fields can be read on the
        // very next lines.
        d.Click(IDC_SNMP_GET);
        EXPECT_EQ(std::string(d.Text(IDC_SNMP_NAME)), "mail-srv");
        EXPECT_EQ(std::string(d.Text(IDC_SNMP_DESCR)), "Test SNMP agent");
        EXPECT_EQ(std::string(d.Text(IDC_SNMP_CONTACT)), "ops desk");
      },
      Operation, true);
  // The sheet ended with OK, so the merged values must now be in the stored object and not just on
  // the page.
  NxSet *set = Object("mail-srv")->GetSet();
  EXPECT_STREQ(GetAttrString(set, NxAtom("sysName")), "mail-srv");
  EXPECT_STREQ(GetAttrString(set, NxAtom("sysDescr")), "Test SNMP agent");
  EXPECT_STREQ(GetAttrString(set, NxAtom("sysContact")), "ops desk");
  // The test releases the sets Requests returns; object below points into the first of them and is
  // therefore read before the loop at the end.
  std::vector<NxSet *> sent = Requests("snmp-fetch-info");
  ASSERT_EQ(1u, sent.size());
  NxSet *object = sent[0]->Find(NxAtom("body"))->Find(NxAtom("object"));
  ASSERT_NE(object, nullptr);
  // The request's object is named __SNMP__ whatever is being edited; which object is meant stands
  // in its name attribute, as ___ plus the name.
  EXPECT_STREQ("__SNMP__", object->Name().Text());
  EXPECT_STREQ("___mail-srv", GetAttrString(object, NxAtom("name")));
  // The page is saved before the request: it carries what was typed.
  EXPECT_STREQ("ops desk", GetAttrString(object, NxAtom("sysContact")));
  for (NxSet *s : sent)
    nxset_release(s);
}

TEST_F(SnmpTab, SetSendsThePageAndALaterGetReadsItBack)
{
  OnSnmpTab(
      "corp-gw", "Workstation Properties",
      [](NxDialogDriver &d) {
        d.Type(IDC_SNMP_NAME, "gw-one");
        d.Type(IDC_SNMP_LOCATION, "rack 4");
        d.Type(IDC_SNMP_CONTACT, "noc");
        d.Type(IDC_SNMP_WRITE, "private-w");
        d.Click(IDC_SNMP_SET);
      },
      Operation, false);
  std::vector<NxSet *> sent = Requests("snmp-set-info");
  ASSERT_EQ(1u, sent.size());
  NxSet *object = sent[0]->Find(NxAtom("body"))->Find(NxAtom("object"));
  ASSERT_NE(object, nullptr);
  EXPECT_STREQ("___corp-gw", GetAttrString(object, NxAtom("name")));
  EXPECT_STREQ("gw-one", GetAttrString(object, NxAtom("sysName")));
  EXPECT_STREQ("rack 4", GetAttrString(object, NxAtom("sysLocation")));
  EXPECT_STREQ("noc", GetAttrString(object, NxAtom("sysContact")));
  EXPECT_STREQ("private-w", GetAttrString(object, NxAtom("write_community")));
  for (NxSet *s : sent)
    nxset_release(s);
  // Cancel kept the object as it was; the device has the values now.
  EXPECT_FALSE(HasAttr(Object("corp-gw")->GetSet(), NxAtom("sysLocation")));
  // The stored object has no sysLocation, so "rack 4" can appear in this newly opened sheet only
  // by coming back from the device.
  OnSnmpTab(
      "corp-gw", "Workstation Properties",
      [](NxDialogDriver &d) {
        d.Click(IDC_SNMP_GET);
        EXPECT_EQ(std::string(d.Text(IDC_SNMP_NAME)), "gw-one");
        EXPECT_EQ(std::string(d.Text(IDC_SNMP_LOCATION)), "rack 4");
        EXPECT_EQ(std::string(d.Text(IDC_SNMP_CONTACT)), "noc");
      },
      Operation, false);
}

TEST_F(SnmpTab, AFailedOperationIsReportedAndChangesNothing)
{
  for (const char *subject : {"snmp-fetch-info", "snmp-set-info"}) {
    SCOPED_TRACE(subject);
    // The rule makes operations of this subject end as failed. The error is sent as no%20agent and
    // is looked for in the report as "no agent".
    ASSERT_EQ("ok", server->Command(std::string("operation subject=") + subject + " end=failed error=no%20agent"));
    std::string caption, report;
    OnSnmpTab(
        "mail-srv", "Workstation Properties",
        [&](NxDialogDriver &d) {
          d.Type(IDC_SNMP_NAME, "kept");
          d.Click(std::string(subject) == "snmp-set-info" ? IDC_SNMP_SET : IDC_SNMP_GET);
          EXPECT_EQ(std::string(d.Text(IDC_SNMP_NAME)), "kept");
          EXPECT_EQ(std::string(d.Text(IDC_SNMP_DESCR)), "");
        },
        [&](NxDialogScript &s) {
          // The operation window is expected before the report because the report opens once the
          // operation has failed.
          Operation(s);
          s.Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
            CString text;
            d.Window()->GetWindowText(text);
            caption = text.GetString();
            report = d.Text(IDC_REPORT_TEXT).GetString();
            d.Click(IDC_OPERATION_BUTTON);
          });
        },
        false);
    EXPECT_EQ("SNMP Errors ", caption);
    EXPECT_NE(report.find("no agent"), std::string::npos) << report;
    // The typed "kept" stayed on the page, but the sheet was cancelled, so it must not reach the
    // object.
    EXPECT_FALSE(HasAttr(Object("mail-srv")->GetSet(), NxAtom("sysName")));
    // Drops this round's rule so that the next subject runs under its own rule alone.
    ASSERT_EQ("ok", server->Command("clear-rules"));
  }
}

}  // namespace

namespace {

// Does not connect in SetUp as SnmpTab does: the test first needs the server's database path and
// then starts the editor itself.
class SnmpUntouched : public EditorServerFixture<AppFixture> {
protected:
  // The SNMP keys each network object of an objects file has.
  static std::map<std::string, std::vector<std::string>> SnmpKeys(const std::string &path)
  {
    static const char *const kKeys[] = {"sysName", "sysLocation", "sysContact", "sysDescr", "read_community",
                                        "write_community"};
    std::map<std::string, std::vector<std::string>> out;
    FILE *f = fopen(path.c_str(), "r");
    // A file that cannot be opened leaves objects null and the map empty, which the test's size
    // check on before turns into a failure.
    NxSet *objects = f ? nxset_addref(nxset_read_nodefs(f)) : nullptr;
    if (f)
      fclose(f);
    NxSet *table = objects ? objects->Find(NxAtom("netobj")) : nullptr;
    for (int i = 0; table && i < table->Count(); ++i) {
      NxSet *object = table->ValueAt(i);
      // Indexing creates the entry even when no key is found, so objects without SNMP keys are
      // counted and compared too.
      std::vector<std::string> &keys = out[object->Name().Text()];
      for (const char *key : kKeys)
        if (object->Find(NxAtom(key)))
          keys.push_back(key);
    }
    nxset_release(objects);
    return out;
  }
};

// Against the server every network object is opened from its manager, each
// of its tabs visited (the SNMP tab of hosts and gateways among them) and
// OK'd untouched: each is sent, and sent and kept with the SNMP keys it
// had, none added empty.
TEST_F(SnmpUntouched, AnUntouchedOkAddsNoEmptySnmpKeys)
{
  std::string answer = server->Command("database " + policy);
  ASSERT_EQ(0u, answer.rfind("ok ", 0)) << answer;
  // Drops the three characters of "ok ", leaving the path.
  const std::string database = answer.substr(3);
  ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port())));
  ASSERT_TRUE(StartConnected());
  boxes.AllowUnscriptedOk(false);
  ASSERT_EQ("ok", server->Command("clear-requests"));
  // Read before the first edit, as the saves below go to the same file.
  const auto before = SnmpKeys(database + "/objects.nxs");
  ASSERT_GT(before.size(), 10u);

  std::vector<std::string> names;
  // This first opening of the manager just collects the names, so the loop below works from a
  // fixed list while objects are being saved.
  NxDialogScript list;
  list.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
    auto *box = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
    for (int i = 0; i < box->GetCount(); ++i) {
      CString text;
      box->GetText(i, text);
      names.push_back(text.GetString());
    }
    d.Click(IDOK);
  });
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_NETOBJ));
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    OkedEdit edit = OkEveryWindowThroughManager(
        [&] { return NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_NETOBJ); }, name, true);
    ASSERT_TRUE(edit.opened);
    EXPECT_TRUE(edit.listed) << name;
  }
  // Every object was sent as it was: none with an SNMP key it lacked.
  std::vector<std::string> added;
  std::vector<NxSet *> saves = Requests("modify-net-obj");
  for (NxSet *s : saves) {
    NxSet *object = s->Find(NxAtom("body"))->Find(NxAtom("object"));
    std::string name = GetRefName(object, NxAtom("#name"));
    // References carry a "#_" prefix and the file's names do not: "#_mail-srv" becomes "mail-srv"
    // for the lookup in before.
    if (name.rfind("#_", 0) == 0)
      name = name.substr(2);
    for (const char *key : {"sysName", "sysLocation", "sysContact", "read_community", "write_community"}) {
      // The conditional yields a temporary vector, which the const reference keeps alive for the
      // loop body. A name not in before gets an empty list, so any of these keys on it counts as
      // added.
      const auto &had = before.count(name) ? before.at(name) : std::vector<std::string>{};
      if (object->Find(NxAtom(key)) && std::find(had.begin(), had.end(), key) == had.end())
        added.push_back(name + ": " + key);
    }
    nxset_release(s);
  }
  // Comparing with an empty list makes a failure print each offending object and key.
  EXPECT_EQ(added, std::vector<std::string>{});
  EXPECT_EQ(SnmpKeys(database + "/objects.nxs"), before);
  // Keeps the checks above from passing merely because few or no objects were sent.
  EXPECT_GE(RequestCount("modify-net-obj"), 12u);
}

}  // namespace
