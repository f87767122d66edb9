// Get on the Interfaces tab against the test server: a fetch that succeeds
// with entries replaces the list; a failed, aborted, refused or empty one
// leaves it as the user had it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/registryfuncs.h"
#include "common/serveroperationdlg.h"
#include "netobj/interfacestab.h"
#include "common/nxprop.h"
#include "netobj/res/rwhostres.h"
#include "netobj/res/rwnetobjres.h"
#include "rules/editorhost.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/listctrl.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

// Presses Get on the Interfaces tab of a gateway's sheet, with the editor connected to a test
// server, and compares the list before and after. SetUp serves the policy and connects, since the
// gateway comes from the store opened that way. A test queues its message box answers, may give
// the server a rule for how the fetch ends, and then calls Get, whose callback adds the dialogs
// the fetch should raise. What the server received is read back to see whether a request was sent
// and for what. The VLANs test builds a sheet of its own, and the defaults test connects once per
// case after changing the served files.
class InterfacesGet : public EditorServerFixture<AppFixture> {
protected:
  void SetUp() override {
    EditorServerFixture::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be asked
    // for here before connecting.
    if (HasFatalFailure()) return;
    ServePolicyAndConnect();
  }
  // Looked up by name on each call instead of being kept, because the object belongs to the store
  // of the current application, which the defaults test replaces between its cases.
  CNxObject *Gateway() { return GetObjectStore()->GetCategory(NXCAT_NETOBJ)->Lookup("corp-gw"); }
  // Reads the first column, which holds the names. If the control isn't a list the result is
  // empty, and the comparison in the test fails instead of the cast crashing.
  static std::vector<std::string> Names(NxDialogDriver &d) {
    std::vector<std::string> out;
    CListCtrl *list = dynamic_cast<CListCtrl *>(d.Item(IDC_IFTAB_LIST));
    for (int i = 0; list && i < list->GetItemCount(); ++i) out.push_back(list->GetItemText(i, 0).GetString());
    return out;
  }
  // Runs the operation dialog to its end by handling messages, and waits for the next one when
  // none is pending instead of spinning. It leaves the loop when the dialog has ended, so a fetch
  // that never ends by itself must be aborted before this is called.
  static void UntilEnded(NxDialogDriver &d) {
    while (!d.Dialog()->IsEnded())
      if (!NxPumpMessage(NX_MSG_ALL)) NxWaitMessage(NX_MSG_ALL, -1);
  }
  // Opens corp-gw's sheet on its Interfaces tab, presses Get and reads the list.
  std::vector<std::string> Get(std::function<void(NxDialogScript &)> during, bool ok = true) {
    std::vector<std::string> before, after;
    NxDialogScript script;
    // The dialogs of the fetch run inside the click on Get, so the list read on the next line is
    // already the final one. Both readings are copied out, as the controls are gone once the sheet
    // closes.
    script.Expect("Workstation Properties", [&](NxDialogDriver &d) {
      for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
        if (d.Sheet()->GetPage(i)->GetCaption() == "Interfaces") d.SelectTab(i);
      before = Names(d);
      d.Click(IDC_IFTAB_GET);
      after = Names(d);
      d.Click(ok ? IDOK : IDCANCEL);
    });
    // Adds the fetch's dialogs behind the sheet's own expectation, which is the order they open
    // in.
    during(script);
    CNxObject *gw = Gateway();
    CNxObjectCategory *category = gw->GetCategory();
    // The gateway is out of its category while its sheet is open and goes back afterwards, so that
    // Gateway() finds it by name again.
    category->Remove(gw, nullptr);
    gw->Edit();
    category->Add(gw, nullptr);
    EXPECT_EQ((std::vector<std::string>{"eth0", "eth1"}), before);
    // Nothing left in the script means that each dialog the test expected did open.
    EXPECT_EQ(0u, script.Remaining());
    return after;
  }
};

TEST_F(InterfacesGet, ASuccessfulFetchReplacesTheList) {
  // corp-gw has the bandwidth module: OK asks about the fetched interfaces,
  // none of which has bandwidth control active yet.
  boxes.Answer(IDYES).Answer(IDYES);
  std::vector<std::string> after = Get([&](NxDialogScript &s) { s.Expect(IDD_SERVER_OPERATION, UntilEnded); });
  EXPECT_EQ((std::vector<std::string>{"eth0", "eth1", "eth2"}), after);
  ASSERT_EQ(2u, boxes.Shown().size());
  EXPECT_EQ(0u, boxes.Shown()[1].text.rfind("No interface is activated for this host", 0));
  EXPECT_EQ(0u, boxes.Shown()[0].text.rfind("Get interfaces operation will delete", 0));
  EXPECT_EQ(UINT(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2), boxes.Shown()[0].type);
  // The sets come with references that the test must give back, which the loop below does once
  // they have been read.
  std::vector<NxSet *> sent = Requests("snmp-fetch-ifs");
  ASSERT_EQ(1u, sent.size());
  NxSet *object = sent[0]->Find(NxAtom("body"))->Find(NxAtom("object"));
  ASSERT_NE(object, nullptr);
  EXPECT_STREQ("__SNMP__", object->Name().Text());
  EXPECT_STREQ("___corp-gw", GetAttrString(object, NxAtom("name")));
  for (NxSet *s : sent) nxset_release(s);
  // OK stores the fetched entries, each with its own defaults.
  NxSet *gw = Gateway()->GetSet();
  // Entries are keyed from zero, so if-2 is the third one, eth2, which the list didn't have before
  // the fetch.
  NxSet *third = gw->Find(NxAtom("if-2"));
  ASSERT_NE(third, nullptr);
  EXPECT_STREQ("eth2", GetAttrString(third, NxAtom("officialname")));
  // The uid isn't known beforehand, so it is checked only for being there.
  EXPECT_NE('\0', *GetAttrString(third, NxAtom("uid")));
  EXPECT_STREQ("192000", GetAttrString(third, NxAtom("qd_inbound_rate")));
  EXPECT_EQ(nullptr, gw->Find(NxAtom("qd_inbound_rate"))) << "never into the owner";
}

// No dialog is expected after the warning, the sheet is cancelled, and the server's count shows
// that No stops the fetch before a request goes out.
TEST_F(InterfacesGet, NoToTheWarningSendsNothing) {
  boxes.Answer(IDNO);
  EXPECT_EQ((std::vector<std::string>{"eth0", "eth1"}), Get([](NxDialogScript &) {}, false));
  EXPECT_EQ(0u, RequestCount("snmp-fetch-ifs"));
}

TEST_F(InterfacesGet, FailedAbortedRefusedOrEmptyFetchesLeaveTheList) {
  struct Case {
    const char *rule;
    // The flags say what the user meets: the operation dialog, a report after it, a press on the
    // abort button, and a message box in place of both dialogs. A fetch that ends well but brings
    // no entries is reported like a failed one, while an aborted one closes without a report.
    bool operation, report, abort, errorBox;
  } cases[] = {
      {"operation subject=snmp-fetch-ifs end=failed error=no%20answer", true, true, false, false},
      {"operation subject=snmp-fetch-ifs end=ok", true, true, false, false},
      {"operation subject=snmp-fetch-ifs end=never abort=ok", true, false, true, false},
      {"operation subject=snmp-fetch-ifs reply=error error=refused", false, false, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rule);
    // The server answers ok when it has taken the rule, which must be in force before Get is
    // pressed.
    ASSERT_EQ("ok", server->Command(c.rule));
    // Clears the boxes of the case before, so the count below covers this case alone: one for the
    // warning, and a second where the request was refused.
    boxes.Clear();
    boxes.Answer(IDYES);
    if (c.errorBox) boxes.Answer(IDOK);
    std::string caption;
    std::vector<std::string> after = Get(
        [&](NxDialogScript &s) {
          if (c.operation)
            s.Expect(IDD_SERVER_OPERATION, [&](NxDialogDriver &d) {
              // This fetch never ends by itself, so the button has to be pressed before waiting
              // for the end.
              if (c.abort) d.Click(IDC_OPERATION_BUTTON);
              UntilEnded(d);
            });
          if (c.report)
            s.Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
              // The caption is copied out here because the report's window no longer exists when
              // it is compared.
              CString text;
              d.Window()->GetWindowText(text);
              caption = text.GetString();
              d.Click(IDC_OPERATION_BUTTON);
            });
        },
        false);
    EXPECT_EQ((std::vector<std::string>{"eth0", "eth1"}), after);
    if (c.report) {
      EXPECT_EQ("SNMP Errors ", caption);
    }
    EXPECT_EQ(c.errorBox ? 2u : 1u, boxes.Shown().size());
  }
}

TEST_F(InterfacesGet, TheVlansTabAsksForVlans) {
  CNxObject *gw = Gateway();
  // The sheet and its page work on one shared copy of the gateway's set, so the stored gateway
  // stays as it is. The reference taken here is given back after the sheet has closed.
  NxSet *copy = nxset_addref(nxset_copy(gw->GetSet(), -1));
  CNxPropertySheet sheet("Switch Properties", nullptr, 0, RW_PERM_EVERYTHING);
  CHostNetObjDlgInterfacesTab vlans(gw, gw->GetCategory(), nullptr, RW_IFTAB_VLANS, IDD_SWITCH_VLANS);
  sheet.set = copy;
  vlans.set = copy;
  sheet.AddPage(&vlans);
  NxDialogScript script;
  script.Expect("Switch Properties", [](NxDialogDriver &d) {
    EXPECT_EQ("&SNMP Get", std::string(d.Text(IDC_IFTAB_GET)));
    d.Click(IDC_IFTAB_GET);
    d.Click(IDCANCEL);
  });
  // The device reports no VLANs: the list stays and the report says so.
  script.Expect(IDD_SERVER_OPERATION, UntilEnded).Expect(IDD_OPERATION_REPORT, [](NxDialogDriver &d) {
    d.Click(IDC_OPERATION_BUTTON);
  });
  sheet.DoModal();
  // The page is declared after the sheet and so is destroyed first. Taking it off here keeps the
  // sheet from holding a page that no longer exists.
  sheet.RemovePage(&vlans);
  nxset_release(copy);
  EXPECT_EQ(0u, script.Remaining());
  // The same button sends a different request on this tab, and the interfaces request must not go
  // out as well.
  EXPECT_EQ(1u, RequestCount("snmp-fetch-vlans"));
  EXPECT_EQ(0u, RequestCount("snmp-fetch-ifs"));
}

// The entries a device reports carry what the program's own entries carry:
// traffic control off and compression as the owner has the module, where
// the device said nothing; the gateway takes the setup's unnamed log and
// address choices, as the program's menus hold them.
class InterfacesGetDefaults : public InterfacesGet {
protected:
  // Calls the server fixture's SetUp directly, skipping the one in InterfacesGet, because that one
  // connects at once. The files have to be changed before the policy is served, so connecting is
  // left to the test.
  void SetUp() override {
    EditorServerFixture::SetUp();
    if (HasFatalFailure()) return;
    // The device reports eth1's traffic control itself.
    Edit("snmp.nxs", "\t\t\t:officialname (eth1)\n", "\t\t\t:officialname (eth1)\n\t\t\t:qd_inbound_active (true)\n");
    // An unnamed address choice, with the menu's own mark.
    Edit("setup.nxs", "\t:ifmenu (\n", "\t:ifmenu (\n\t\t: (\"\"\n\t\t\t:menu (true)\n\t\t)\n");
  }
};

TEST_F(InterfacesGetDefaults, FetchedEntriesAndTheirOwnerTakeTheDefaults) {
  struct Case {
    const char *compression;
    const char *slc;
  } cases[] = {{"installed", "true"}, {"not-installed", "false"}};
  bool first = true;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.compression);
    if (!first) {
      // The second case needs a fresh start: the application exits and is destroyed, pending
      // messages are dropped, and only then is the gateway's compression entry changed and the
      // policy served again.
      app->ExitInstance();
      app.reset();
      NxResetQueue();
      Edit("objects.nxs", "\t\t\t:compression (installed)\n", std::string("\t\t\t:compression (") + c.compression + ")\n");
    }
    first = false;
    ASSERT_NO_FATAL_FAILURE(ServePolicyAndConnect());
    NxSet *before = Gateway()->GetSet();
    // Neither entry exists before the fetch, so finding them afterwards shows that the fetch and
    // OK put them there.
    ASSERT_FALSE(HasAttr(before, NxAtom("netaccess")));
    ASSERT_FALSE(HasAttr(before, NxAtom("netaccesslog")));
    boxes.Clear();
    boxes.Answer(IDYES).Answer(IDYES);
    std::vector<std::string> after = Get([&](NxDialogScript &s) { s.Expect(IDD_SERVER_OPERATION, UntilEnded); });
    EXPECT_EQ((std::vector<std::string>{"eth0", "eth1", "eth2"}), after);
    NxSet *gw = Gateway()->GetSet();
    for (const char *key : {"if-0", "if-1", "if-2"}) {
      SCOPED_TRACE(key);
      NxSet *entry = gw->Find(NxAtom(key));
      ASSERT_NE(entry, nullptr);
      // if-1 is eth1, for which the device itself reports inbound control as true. The other two
      // said nothing and get false.
      EXPECT_STREQ(!strcmp(key, "if-1") ? "true" : "false", GetAttrString(entry, NxAtom("qd_inbound_active")))
          << "what the device said stays";
      EXPECT_STREQ("false", GetAttrString(entry, NxAtom("qd_outbound_active")));
      // Compression follows the owner's module in both directions: true for installed, false for
      // not-installed.
      EXPECT_STREQ(c.slc, GetAttrString(entry, NxAtom("slc_inbound_active")));
      EXPECT_STREQ(c.slc, GetAttrString(entry, NxAtom("slc_outbound_active")));
    }
    NxSet *log = gw->Find(NxAtom("netaccesslog"));
    ASSERT_NE(log, nullptr);
    EXPECT_STREQ("", log->Name().Text());
    NxSet *access = gw->Find(NxAtom("netaccess"));
    ASSERT_NE(access, nullptr);
    EXPECT_STREQ("", access->Name().Text());
    // The menu's own mark isn't carried over to the gateway. Together with the check below, it
    // shows that the mark was left out of the gateway's entry and not removed from the setup's.
    EXPECT_FALSE(HasAttr(access, NxAtom("menu")));
    // The setup's own list keeps its mark.
    NxSet *menu = GetObjectStore()->GetSetupSet()->Find(NxAtom("ifmenu"));
    EXPECT_TRUE(HasAttr(FindAttrValue(menu, "", ""), NxAtom("menu")));
  }
}

}  // namespace
