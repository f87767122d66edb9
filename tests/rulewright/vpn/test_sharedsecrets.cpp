// IKE shared secrets kept by the server: the pending changes of a gateway's
// IKE scheme sent in order, refused ones leaving the peer as it was, and the
// clean-up when a gateway with IKE is removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/nxencobj.h"
#include "common/nxnetobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "nxset/nxset.h"
#include "netobj/hostenctabs.h"
#include "netobj/res/rwhostres.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/listctrl.h"
#include "rules/rulesdoc.h"
#include "vpn/res/rwsecretres.h"
#include "vpn/sharedsecretdlg.h"
#include "nxcrypto/nxwipe.h"
#include "platform/test/uidriver.h"
#include "tests/support/memscan.h"
#include "rules/addobjdlg.h"
#include "rules/removeobjdlg.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/ikesecret.h"
#include "tests/rulewright/support/managerpick.h"
#include "tests/rulewright/support/rulefixture.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

class SharedSecrets : public EditorServerFixture<AppFixture> {
protected:
  // lone-gw removed in Network Objects, the server's answer held past the
  // time-out: it stays listed, and the requests so far are forgotten.
  void RemoveLoneGwLate()
  {
    ASSERT_EQ("ok", server->Command("rule subject=remove-net-obj mode=hold count=1"));
    TimeOutEachRequestOnceHeld(GetSession(), "remove-net-obj");
    boxes.AllowUnscriptedOk(true);
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [](NxDialogDriver &d) {
      ClickListBoxName(d, IDC_ADDOBJ_LIST, "lone-gw");
      NxUiDriver ui(d.Window());
      ui.Click(IDC_ADDOBJ_REMOVE);
      ui.Click(IDOK);
    });
    script.Expect(IDD_REMOVE_OBJECT, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDC_REMOVE_YES); });
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(kManageNetworkObjects));
    NxSetIdleHandler(nullptr);
    ASSERT_EQ(RequestCount("remove-net-obj"), 1u);
    ASSERT_NE(Nets()->Lookup("lone-gw"), nullptr) << "its removal is not known: it stays listed";
    boxes.Clear();
    ASSERT_EQ("ok", server->Command("clear-requests"));
  }
  void SetUp() override
  {
    EditorServerFixture::SetUp();
    if (HasFatalFailure())
      return;
    ServePolicyAndConnect();
    // Peers of corp-gw, stored on the server: the bundled branch-gw shares a
    // secret with it.
    NxSet *branchList = new NxSet(NxAtom("isakmpsharedkey"));
    branchList->Add(NxAtom(""), new NxSet(NxAtom("corp-gw")));
    Nets()->Lookup("branch-gw")->GetSet()->Set(NxAtom("isakmpsharedkey"), branchList);
    ASSERT_TRUE(Nets()->Lookup("branch-gw")->SaveToServer());
    for (const char *text : {"(far-gw :type (gateway) :location (external) :isakmpkeymanager (\"\") "
                             ":isakmpsharedkey (: (other-gw) : (corp-gw)))",
                             "(lone-gw :type (gateway) :isakmpkeymanager (\"\"))"}) {
      auto *peer = static_cast<CNxObject *>(RUNTIME_CLASS(CNxHostNetObj)->CreateObject());
      peer->AttachSet(ParseSet(text));
      ASSERT_TRUE(Nets()->Add(peer, nullptr));
      ASSERT_TRUE(peer->SaveToServer());
    }
    SetAttrString(Gateway()->GetSet(), NxAtom("isakmpsharedkey"), "");
    NxSet *list = new NxSet(NxAtom("isakmpsharedkey"));
    list->Add(NxAtom(""), new NxSet(NxAtom("branch-gw")));
    list->Add(NxAtom(""), new NxSet(NxAtom("far-gw")));
    Gateway()->GetSet()->Set(NxAtom("isakmpsharedkey"), list);
    ASSERT_EQ("ok", server->Command("clear-requests"));
  }
  CNxObjectCategory *Nets() { return GetObjectStore()->GetCategory(NXCAT_NETOBJ); }
  CNxObject *Gateway() { return Nets()->Lookup("corp-gw"); }
  static void ClickRow(NxDialogDriver &d, const char *name)
  {
    auto *rows = dynamic_cast<CListCtrl *>(d.Item(IDC_SECRETS_LIST));
    for (int i = 0; rows && i < rows->GetItemCount(); ++i)
      if (rows->GetItemText(i, 0) == name) {
        d.ClickListItem(IDC_SECRETS_LIST, i);
        return;
      }
    ADD_FAILURE() << "no row " << name;
  }
  std::vector<std::string> Shared(const char *name)
  {
    return Elements(Nets()->Lookup(name)->GetSet()->Find(NxAtom("isakmpsharedkey")));
  }
  static std::vector<std::string> Elements(NxSet *set)
  {
    std::vector<std::string> names;
    for (int i = 0; set && i < set->Count(); ++i)
      if (!*set->KeyAt(i).Text())
        names.push_back(set->ValueAt(i)->Name().Text());
    return names;
  }
  // host2 of every request of a subject, in order.
  std::vector<std::string> Peers(const char *subject)
  {
    std::vector<std::string> out;
    for (NxSet *sent : Requests(subject)) {
      NxSet *body = sent->Find(NxAtom("body"));
      EXPECT_STREQ(body->Find(NxAtom("host1"))->Name().Text(), "corp-gw");
      out.push_back(body->Find(NxAtom("host2"))->Name().Text());
      nxset_release(sent);
    }
    return out;
  }
  // corp-gw from the Network Objects manager: VPN tab, IKE, Edit; in IKE
  // Properties Pre-Shared Secret and one Edit Secrets per run given (each
  // answers its dialog), then OK on IKE Properties and on the sheet.
  void SecretsThroughTheVpnTab(std::vector<std::function<void(NxDialogDriver &)>> runs)
  {
    auto inner = [&](NxDialogScript &script) {
      script.Expect("IKE Properties", [&](NxDialogDriver &d) {
        if (d.Check(1191) != BST_CHECKED)
          d.Click(1191);
        for (size_t i = 0; i < runs.size(); ++i)
          d.Click(189);
        d.Click(IDOK);
      });
      for (auto &run : runs)
        script.Expect(IDD_SHARED_SECRETS, run);
    };
    NxFrameDriver frame(app->GetMainFrame());
    EXPECT_TRUE(EditThroughManager(frame, kManageNetworkObjects, "corp-gw", "Workstation Properties",
                                   [&](NxDialogDriver &d) {
                                     for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
                                       if (d.Sheet()->GetPage(i)->GetCaption() == "VPN")
                                         d.SelectTab(i);
                                     SelectIkeScheme(d);
                                     d.Click(IDC_VPN_EDIT);
                                     d.Click(IDOK);
                                   },
                                   inner));
  }
  // One run of the secrets dialog: the peer's row, Edit, the secret, Set, OK.
  static std::function<void(NxDialogDriver &)> SetSecret(const char *peer, const char *secret)
  {
    return [peer, secret](NxDialogDriver &d) {
      ClickRow(d, peer);
      d.Click(IDC_SECRETS_EDIT);
      d.Type(IDC_SECRETS_TEXT, secret);
      d.Click(IDC_SECRETS_SET);
      d.Click(IDOK);
    };
  }
  // The secret the server holds for corp-gw and peer.
  std::string ServerSecret(const char *peer)
  {
    NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
    body->Set(NxAtom("host1"), nxset_copy(Nets()->Lookup(peer)->GetSet(), -1));
    body->Set(NxAtom("host2"), nxset_copy(Gateway()->GetSet(), -1));
    NxSet *reply = nullptr;
    std::string value = "<refused>";
    if (GetSession()->SendCommand("get-isakmp-key", body, &reply, 1, 1, 0, 1) == 0 && reply)
      value = GetAttrString(reply->Find(NxAtom("body")), NxAtom("value"));
    if (reply)
      nxset_release(reply);
    nxset_release(body);
    return value;
  }
};

// Removing corp-gw makes each peer that shares a secret with it drop the
// secret on the server and corp-gw from its list; the peers are saved.
TEST_F(SharedSecrets, ARemovedGatewayLeavesItsPeers)
{
  app->GetRulesDoc()->RemoveObjectEverywhere(Gateway(), 0);
  EXPECT_EQ(Peers("delete-isakmp-key"), (std::vector<std::string>{"branch-gw", "far-gw"}));
  EXPECT_EQ(RequestCount("set-isakmp-key"), 0u);
  EXPECT_TRUE(Shared("branch-gw").empty());
  EXPECT_EQ(Shared("far-gw"), std::vector<std::string>{"other-gw"});
  EXPECT_EQ(Shared("lone-gw"), std::vector<std::string>{});
  // Each peer is saved naming itself as its former self; the marker told of
  // that save alone.
  std::vector<std::string> saved;
  for (NxSet *sent : Requests("modify-net-obj")) {
    NxSet *object = sent->Find(NxAtom("body"))->Find(NxAtom("object"));
    const char *name = object ? GetRefTargetName(object, "#name") : nullptr;
    const char *former = object ? GetRefTargetName(object, "#oldname") : nullptr;
    saved.push_back(std::string(name ? name : "?") + " was " + (former ? former : "?"));
    nxset_release(sent);
  }
  EXPECT_EQ(saved, (std::vector<std::string>{"branch-gw was branch-gw", "far-gw was far-gw"}));
  EXPECT_EQ(Nets()->Lookup("far-gw")->GetSet()->Find(NxAtom("#oldname")), nullptr);
}

// Queued changes go in order; a refused one leaves its peer, and this
// gateway's list for it, as they were.
TEST_F(SharedSecrets, ChangesGoInOrderAndARefusedOneChangesNothing)
{
  CNxEncryptISAKMPMachineObj scheme;
  scheme.AttachSet(nxset_copy(Gateway()->GetSet(), -1));
  // Two secrets for lone-gw, the later one winning, and the removals.
  for (const char *secret : {"first-secret", "second-secret"}) {
    auto *copy = new CNxObject;
    copy->AttachSet(nxset_copy(Nets()->Lookup("lone-gw")->GetSet(), -1));
    NxSet *list = new NxSet(NxAtom("isakmpsharedkey"));
    list->Add(NxAtom(""), new NxSet(NxAtom("corp-gw")));
    copy->GetSet()->Set(NxAtom("isakmpsharedkey"), list);
    NxSet *key = new NxSet(NxAtom(""));
    SetAttrString(key, NxAtom("value"), secret);
    copy->GetSet()->Set(NxAtom("_key"), key);
    SetAttrString(copy->GetSet(), NxAtom("comments"), secret);
    scheme.m_objects.AddTail(copy);
  }
  SetAttrString(scheme.GetSet(), NxAtom("_secrets"), "");
  ASSERT_EQ("ok", server->Command("rule subject=delete-isakmp-key status=error code=5 errtext=peer%20busy"));
  // The removals are queued as well: the first (branch-gw) is refused.
  CNxEncryptISAKMPMachineObj removals;
  removals.AttachSet(nxset_copy(Gateway()->GetSet(), -1));
  removals.QueueSharedKeyRemovals();
  ASSERT_EQ(removals.m_objects.GetCount(), 2);
  boxes.Answer(IDOK);
  std::vector<std::string> unchanged = removals.SendSharedKeyChanges();
  EXPECT_EQ(unchanged, std::vector<std::string>{"branch-gw"});
  EXPECT_EQ(Shared("branch-gw"), std::vector<std::string>{"corp-gw"}) << "refused: as it was";
  EXPECT_EQ(Shared("far-gw"), std::vector<std::string>{"other-gw"});
  EXPECT_EQ(Elements(removals.GetSet()->Find(NxAtom("isakmpsharedkey"))),
            (std::vector<std::string>{"branch-gw", "far-gw"}));
  boxes.Clear();

  EXPECT_TRUE(scheme.SendSharedKeyChanges().empty());
  EXPECT_EQ(scheme.m_objects.GetCount(), 0);
  EXPECT_EQ(scheme.GetSet()->Find(NxAtom("_secrets")), nullptr);
  std::vector<NxSet *> sets = Requests("set-isakmp-key");
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_STREQ(GetAttrString(sets[0]->Find(NxAtom("body"))->Find(NxAtom("key")), NxAtom("value")), "first-secret");
  EXPECT_STREQ(GetAttrString(sets[1]->Find(NxAtom("body"))->Find(NxAtom("key")), NxAtom("value")), "second-secret");
  for (NxSet *s : sets)
    nxset_release(s);
  EXPECT_STREQ(GetAttrString(Nets()->Lookup("lone-gw")->GetSet(), NxAtom("comments")), "second-secret");
  EXPECT_EQ(Nets()->Lookup("lone-gw")->GetSet()->Find(NxAtom("_key")), nullptr);
  EXPECT_EQ(Shared("lone-gw"), std::vector<std::string>{"corp-gw"});

  // The server keeps the later secret for the pair.
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  body->Set(NxAtom("host1"), nxset_copy(Nets()->Lookup("lone-gw")->GetSet(), -1));
  body->Set(NxAtom("host2"), nxset_copy(Gateway()->GetSet(), -1));
  NxSet *reply = nullptr;
  ASSERT_EQ(GetSession()->SendCommand("get-isakmp-key", body, &reply, 1, 1, 0, 1), 0);
  EXPECT_STREQ(GetAttrString(reply->Find(NxAtom("body")), NxAtom("value")), "second-secret");
  nxset_release(reply);
  nxset_release(body);
}

// Through the IKE sheet: secrets set in its dialog are dropped again when
// the sheet is cancelled; nothing reaches the server.
TEST_F(SharedSecrets, CancellingTheIkeSheetDropsItsQueuedSecrets)
{
  CNxEncryptISAKMPMachineObj scheme;
  scheme.AttachSet(nxset_copy(Gateway()->GetSet(), -1));
  scheme.m_owner = Gateway();
  scheme.m_ownerCategory = Nets();
  CNxObjectCategory certificates;
  NxDialogScript script;
  script.Expect("IKE Properties", [&](NxDialogDriver &d) {
    d.Click(1191);  // Pre-Shared Secret
    d.Click(189);   // Edit Secrets
    EXPECT_EQ(scheme.m_objects.GetCount(), 1);
    d.Click(IDCANCEL);
  });
  script.Expect(IDD_SHARED_SECRETS, [&](NxDialogDriver &d) {
    ClickRow(d, "branch-gw");
    d.Click(IDC_SECRETS_EDIT);
    d.Type(IDC_SECRETS_TEXT, "branch-secret-1");
    d.Click(IDC_SECRETS_SET);
    d.Click(IDOK);
  });
  EXPECT_EQ(scheme.EditForHost(&certificates), 2);
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(scheme.m_objects.GetCount(), 0);
  EXPECT_EQ(RequestCount("set-isakmp-key"), 0u);
  EXPECT_EQ(scheme.GetSet()->Find(NxAtom("_secrets")), nullptr);
}

// corp-gw's VPN tab, IKE, Edit, Pre-Shared Secret, Edit Secrets, branch-gw,
// a secret, Set, OK on the three dialogs: the server holds the pair's
// secret and branch-gw is saved naming corp-gw; Cancel sends nothing.
TEST_F(SharedSecrets, ASecretSetThroughTheVpnTabReachesTheServerOnOk)
{
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    ASSERT_EQ("ok", server->Command("clear-requests"));
    NxDialogScript script;
    script.Expect("Workstation Properties", [&](NxDialogDriver &d) {
      for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
        if (d.Sheet()->GetPage(i)->GetCaption() == "VPN")
          d.SelectTab(i);
      SelectIkeScheme(d);
      d.Click(IDC_VPN_EDIT);
      d.Click(ok ? IDOK : IDCANCEL);
    });
    script.Expect("IKE Properties", EditPresharedSecrets);
    script.Expect(IDD_SHARED_SECRETS, [&](NxDialogDriver &d) {
      TypeSharedSecret(d, SharedSecretRow(d, "branch-gw"), "corp-branch-9");
    });
    CNxObject *gw = Gateway();
    Nets()->Remove(gw, nullptr);
    int result = gw->Edit();
    Nets()->Add(gw, nullptr);
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_EQ(result == 2, !ok);
    if (!ok) {
      EXPECT_EQ(RequestCount("set-isakmp-key"), 0u);
      EXPECT_EQ(RequestCount("modify-net-obj"), 0u);
      continue;
    }
    EXPECT_EQ(Peers("set-isakmp-key"), std::vector<std::string>{"branch-gw"});
    EXPECT_EQ(Shared("branch-gw"), std::vector<std::string>{"corp-gw"});
    EXPECT_EQ(Gateway()->GetSet()->Find(NxAtom("_secrets")), nullptr);
    // The server answers the pair with the secret now.
    NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
    body->Set(NxAtom("host1"), nxset_copy(Nets()->Lookup("branch-gw")->GetSet(), -1));
    body->Set(NxAtom("host2"), nxset_copy(Gateway()->GetSet(), -1));
    NxSet *reply = nullptr;
    ASSERT_EQ(GetSession()->SendCommand("get-isakmp-key", body, &reply, 1, 1, 0, 1), 0);
    EXPECT_STREQ(GetAttrString(reply->Find(NxAtom("body")), NxAtom("value")), "corp-branch-9");
    nxset_release(reply);
    nxset_release(body);
    // Opened again, the row shows that a secret is there, not the secret.
    std::string shown;
    CObList pending;
    NxDialogScript again;
    again.Expect(IDD_SHARED_SECRETS, [&](NxDialogDriver &d) {
      auto *rows = dynamic_cast<CListCtrl *>(d.Item(IDC_SECRETS_LIST));
      for (int i = 0; rows && i < rows->GetItemCount(); ++i)
        if (rows->GetItemText(i, 0) == "branch-gw")
          shown = rows->GetItemText(i, 1).GetString();
      d.Click(IDCANCEL);
    });
    CSharedSecretDlg dialog(Gateway()->GetSet(), nullptr, &pending);
    dialog.DoModal();
    EXPECT_EQ(shown, "****");
  }
}

// Unchecking IKE (Yes) and OK: each peer drops its secret with corp-gw.
TEST_F(SharedSecrets, UncheckingIkeDropsThePeersSecrets)
{
  NxDialogScript script;
  script.Expect("Workstation Properties", [&](NxDialogDriver &d) {
    CHostNetObjDlgEncryptionMethodsTab *vpn = nullptr;
    for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
      if (d.Sheet()->GetPage(i)->GetCaption() == "VPN") {
        d.SelectTab(i);
        vpn = dynamic_cast<CHostNetObjDlgEncryptionMethodsTab *>(d.Sheet()->GetPage(i));
      }
    ASSERT_NE(vpn, nullptr);
    auto *list = dynamic_cast<CListBox *>(d.Item(IDC_VPN_SCHEMES));
    int row = -1;
    for (int i = 0; list && i < list->GetCount(); ++i)
      if (std::string(static_cast<CNxObject *>(list->GetItemDataPtr(i))->GetSymbolInfo()->GetTypeName()) == "IKE")
        row = i;
    ASSERT_GE(row, 0);
    NxDialogDriver page(vpn);
    boxes.Answer(IDYES);
    page.ClickItem(IDC_VPN_SCHEMES, row, 5);  // the check box
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
    d.Click(IDOK);
  });
  CNxObject *gw = Gateway();
  Nets()->Remove(gw, nullptr);
  gw->Edit();
  Nets()->Add(gw, nullptr);
  EXPECT_EQ(script.Remaining(), 0u);
  boxes.Clear();
  EXPECT_EQ(Peers("delete-isakmp-key"), (std::vector<std::string>{"branch-gw", "far-gw"}));
  EXPECT_FALSE(Gateway()->GetSet()->Find(NxAtom("isakmpkeymanager")));
  EXPECT_TRUE(Shared("branch-gw").empty());
}

// An external gateway is offered only the gateways this station manages.
TEST_F(SharedSecrets, TwoExternalGatewaysShareNothingHere)
{
  NxSet *far = nxset_addref(nxset_copy(Nets()->Lookup("far-gw")->GetSet(), -1));
  CObList pending;
  std::vector<std::string> rows;
  NxDialogScript script;
  script.Expect(IDD_SHARED_SECRETS, [&](NxDialogDriver &d) {
    auto *list = dynamic_cast<CListCtrl *>(d.Item(IDC_SECRETS_LIST));
    for (int i = 0; list && i < list->GetItemCount(); ++i)
      rows.push_back(list->GetItemText(i, 0).GetString());
    d.Click(IDCANCEL);
  });
  CSharedSecretDlg dialog(far, nullptr, &pending);
  dialog.DoModal();
  EXPECT_EQ(rows, (std::vector<std::string>{"corp-gw", "branch-gw"}));
  EXPECT_EQ(RequestCount("get-isakmp-key"), 2u) << "partner-gw is another station's, as far-gw is";
  nxset_release(far);
}

// The dialog: one question to the server per offered peer; secrets typed
// into a password field and checked; Set queues a copy per change; Cancel
// drops what it queued and puts the lists back.
TEST_F(SharedSecrets, TheDialogQueuesChangesAndCancelDropsThem)
{
  NxSet *gateway = nxset_addref(nxset_copy(Gateway()->GetSet(), -1));
  CObList pending;
  std::vector<std::string> rows;
  auto names = [](NxDialogDriver &d) {
    std::vector<std::string> out;
    auto *list = dynamic_cast<CListCtrl *>(d.Item(IDC_SECRETS_LIST));
    for (int i = 0; list && i < list->GetItemCount(); ++i)
      out.push_back(std::string(list->GetItemText(i, 0).GetString()) + "=" + list->GetItemText(i, 1).GetString());
    return out;
  };
  struct Typed {
    std::string text;
    bool refused;
  } typed[] = {{"abcde", true}, {"aabbcc", true}, {std::string(31, 'x') + "abcd", true},
               {"abcdefghijklmnopqrstuvwxyz1234", false}};
  NxDialogScript script;
  script.Expect(IDD_SHARED_SECRETS, [&](NxDialogDriver &d) {
    rows = names(d);
    EXPECT_FALSE(d.Visible(IDC_SECRETS_TEXT));
    EXPECT_NE(d.Item(IDC_SECRETS_TEXT)->GetStyle() & ES_PASSWORD, 0u);
    ClickRow(d, "branch-gw");
    for (const Typed &t : typed) {
      d.Click(IDC_SECRETS_EDIT);
      EXPECT_TRUE(d.Visible(IDC_SECRETS_TEXT));
      d.Type(IDC_SECRETS_TEXT, t.text.c_str());
      if (t.refused)
        boxes.Answer(IDOK);
      d.Click(IDC_SECRETS_SET);
    }
    // Edit shows the secret set in this session; Set as it is keeps it.
    d.Click(IDC_SECRETS_EDIT);
    d.Click(IDC_SECRETS_SET);
    ClickRow(d, "lone-gw");  // no secret, removed anyway
    d.Click(IDC_SECRETS_EDIT);
    d.Click(IDC_SECRETS_SET);
    EXPECT_EQ(pending.GetCount(), 3);
    EXPECT_EQ(names(d)[1], "branch-gw=****");  // the rows in the store's order
    d.Click(IDCANCEL);
  });
  CSharedSecretDlg dialog(gateway, nullptr, &pending);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(rows, (std::vector<std::string>{"corp-gw=", "branch-gw=", "partner-gw=", "far-gw=", "lone-gw="}));
  EXPECT_EQ(Peers("get-isakmp-key"),
            (std::vector<std::string>{"corp-gw", "branch-gw", "partner-gw", "far-gw", "lone-gw"}));
  std::vector<std::string> shown;
  for (const auto &box : boxes.Shown())
    shown.push_back(box.text);
  boxes.Clear();
  EXPECT_EQ(shown, std::vector<std::string>(3, "The secret must be at least six characters long, and contain four "
                                               "different characters."));
  EXPECT_EQ(pending.GetCount(), 0) << "Cancel drops what it queued";
  EXPECT_EQ(Elements(gateway->Find(NxAtom("isakmpsharedkey"))), (std::vector<std::string>{"branch-gw", "far-gw"}));
  EXPECT_EQ(gateway->Find(NxAtom("_secrets")), nullptr);

  // OK keeps them: the secret for branch-gw twice, in order.
  NxDialogScript again;
  again.Expect(IDD_SHARED_SECRETS, [&](NxDialogDriver &d) {
    ClickRow(d, "far-gw");
    d.Click(IDC_SECRETS_EDIT);
    d.Type(IDC_SECRETS_TEXT, "far-secret-1");
    d.Click(IDC_SECRETS_SET);
    d.Click(IDC_SECRETS_EDIT);
    d.Type(IDC_SECRETS_TEXT, "far-secret-2");
    boxes.Answer(IDNO);
    d.Click(IDOK);  // not applied yet: No stays
    EXPECT_TRUE(d.IsOpen());
    d.Click(IDC_SECRETS_SET);
    d.Click(IDOK);
  });
  CSharedSecretDlg second(gateway, nullptr, &pending);
  EXPECT_EQ(second.DoModal(), IDOK);
  boxes.Clear();
  ASSERT_EQ(pending.GetCount(), 2);
  EXPECT_STREQ(GetAttrString(gateway->Find(NxAtom("_secrets")), NxAtom("far-gw")), "far-secret-2");
  CNxEncryptISAKMPMachineObj scheme;
  scheme.AttachSet(gateway);
  for (POSITION pos = pending.GetHeadPosition(); pos;)
    scheme.m_objects.AddTail(pending.GetNext(pos));
  pending.RemoveAll();
  ASSERT_EQ("ok", server->Command("clear-requests"));
  EXPECT_TRUE(scheme.SendSharedKeyChanges().empty());
  EXPECT_EQ(Peers("set-isakmp-key"), (std::vector<std::string>{"far-gw", "far-gw"}));
  EXPECT_EQ(Shared("far-gw"), (std::vector<std::string>{"other-gw", "corp-gw"}));
  nxset_release(gateway);
}

// Cancelling a later run of the secrets dialog keeps what an earlier run of
// the same session set: a third run offers that secret, and it is the one
// the server holds after OK.
TEST_F(SharedSecrets, CancellingALaterRunKeepsTheSessionsSecret)
{
  SecretsThroughTheVpnTab({SetSecret("branch-gw", "old-secret-1")});
  ASSERT_EQ(ServerSecret("branch-gw"), "old-secret-1");
  ASSERT_EQ("ok", server->Command("clear-requests"));
  std::string offered;
  SecretsThroughTheVpnTab({SetSecret("branch-gw", "new-secret-2"),
                           [](NxDialogDriver &d) {
                             ClickRow(d, "branch-gw");
                             d.Click(IDC_SECRETS_EDIT);
                             d.Type(IDC_SECRETS_TEXT, "never-set-3");
                             d.Click(IDCANCEL);
                           },
                           [&](NxDialogDriver &d) {
                             ClickRow(d, "branch-gw");
                             d.Click(IDC_SECRETS_EDIT);
                             offered = d.Text(IDC_SECRETS_TEXT).GetString();
                             d.Click(IDC_SECRETS_SET);
                             d.Click(IDOK);
                           }});
  EXPECT_EQ(offered, "new-secret-2");
  EXPECT_EQ(ServerSecret("branch-gw"), "new-secret-2");
  EXPECT_EQ(Gateway()->GetSet()->Find(NxAtom("_secrets")), nullptr);
}

// Secrets for more gateways than a box has lines, all refused: the editor's
// list of the gateways left unchanged names every one, the last too.
TEST_F(SharedSecrets, TheListOfGatewaysLeftUnchangedNamesEveryOne)
{
  std::vector<std::string> peers;
  for (int i = 0; i < int(NX_BOX_LINES_MAX) + 2; ++i) {
    char name[32];
    snprintf(name, sizeof name, "peer-gw-%02d", i);
    peers.push_back(name);
    auto *peer = static_cast<CNxObject *>(RUNTIME_CLASS(CNxHostNetObj)->CreateObject());
    peer->AttachSet(ParseSet(("(" + peers.back() + " :type (gateway) :isakmpkeymanager (\"\"))").c_str()));
    ASSERT_TRUE(Nets()->Add(peer, nullptr));
    ASSERT_TRUE(peer->SaveToServer());
  }
  ASSERT_EQ("ok", server->Command("rule subject=set-isakmp-key count=-1 status=error code=5 errtext=peer%20busy"));
  boxes.AllowUnscriptedOk(true);
  SecretsThroughTheVpnTab({[&](NxDialogDriver &d) {
    for (const std::string &peer : peers) {
      ClickRow(d, peer.c_str());
      d.Click(IDC_SECRETS_EDIT);
      d.Type(IDC_SECRETS_TEXT, ("secret-of-" + peer).c_str());
      d.Click(IDC_SECRETS_SET);
    }
    d.Click(IDOK);
  }});
  std::string listed;
  for (const auto &box : boxes.Shown())
    if (box.text.find("The shared secrets with these gateways were left unchanged:") == 0)
      listed = box.text;
  boxes.Clear();
  std::string expected = "The shared secrets with these gateways were left unchanged:";
  for (const std::string &peer : peers)
    expected += "\n" + peer;
  EXPECT_EQ(listed, expected);
}

// A secret the server refuses changes nothing: a peer whose pair stood stays
// in corp-gw's list (the server still holds its old secret), a new peer is
// not added; a new login reads the same.
TEST_F(SharedSecrets, ARefusedSecretLeavesThePeerAsItWas)
{
  SecretsThroughTheVpnTab({SetSecret("branch-gw", "old-secret-1")});
  ASSERT_EQ(ServerSecret("branch-gw"), "old-secret-1");
  ASSERT_EQ(Shared("corp-gw"), (std::vector<std::string>{"branch-gw", "far-gw"}));
  ASSERT_EQ("ok", server->Command("rule subject=set-isakmp-key count=-1 status=error code=5 errtext=peer%20busy"));
  boxes.AllowUnscriptedOk(true);
  SecretsThroughTheVpnTab({SetSecret("branch-gw", "replaced-secret-2"), SetSecret("lone-gw", "lone-secret-3")});
  std::vector<std::string> texts;
  for (const auto &box : boxes.Shown())
    texts.push_back(box.text);
  boxes.Clear();
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "The shared secrets with these gateways were left unchanged:\nbranch-gw\nlone-gw"),
            texts.end());
  EXPECT_EQ(Shared("corp-gw"), (std::vector<std::string>{"branch-gw", "far-gw"}));
  EXPECT_EQ(Shared("branch-gw"), std::vector<std::string>{"corp-gw"});
  EXPECT_EQ(Shared("lone-gw"), std::vector<std::string>{});
  ASSERT_EQ("ok", server->Command("clear-rules"));
  EXPECT_EQ(ServerSecret("branch-gw"), "old-secret-1");

  app.reset();
  ASSERT_TRUE(StartConnected());
  EXPECT_EQ(Shared("corp-gw"), (std::vector<std::string>{"branch-gw", "far-gw"}));
  EXPECT_EQ(Shared("lone-gw"), std::vector<std::string>{});
}

// lone-gw removed in Network Objects, the server's answer held past the
// time-out: it stays listed, and corp-gw's Shared Secrets still list it. A
// secret given to it there goes nowhere: the server, which removed it, is
// not sent the pair nor lone-gw's update (which would make it hold lone-gw
// again), and the box names it among the gateways left unchanged.
TEST_F(SharedSecrets, AGatewayWhoseRemovalIsNotKnownIsGivenNoSecret)
{
  ASSERT_NO_FATAL_FAILURE(RemoveLoneGwLate());
  SecretsThroughTheVpnTab({SetSecret("lone-gw", "lone-secret-4")});
  std::vector<std::string> texts;
  for (const auto &box : boxes.Shown())
    texts.push_back(box.text);
  const std::string leftUnchanged = "The shared secrets with these gateways were left unchanged:\nlone-gw";
  EXPECT_NE(std::find(texts.begin(), texts.end(), leftUnchanged), texts.end());
  EXPECT_EQ(Peers("set-isakmp-key"), std::vector<std::string>{});
  std::vector<std::string> updated;
  for (NxSet *sent : Requests("modify-net-obj")) {
    if (NxSet *body = sent->Find(NxAtom("body")))
      for (int i = 0; i < body->Count(); ++i)
        updated.push_back(body->ValueAt(i)->Name().Text());
    nxset_release(sent);
  }
  EXPECT_EQ(std::count(updated.begin(), updated.end(), "lone-gw"), 0) << "lone-gw was sent to the server again";
  EXPECT_EQ(Shared("corp-gw"), (std::vector<std::string>{"branch-gw", "far-gw"}));
  // The removal's answer comes: lone-gw goes here too.
  ASSERT_EQ("ok", server->Command("release"));
  EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return Nets()->Lookup("lone-gw") == nullptr; }));
}

// lone-gw removed with its answer held past the time-out (still listed),
// and its late answer, which says removed, coming while a window stands
// (its work waits for the windows to close).
class SharedSecretsRemovalUnder : public SharedSecrets {
protected:
  // The held answer let go, and in (the server answers in order: a request
  // sent after it is answered after it), while the window stands: its work
  // waits for the window.
  void AnswerRemovalNow()
  {
    ASSERT_EQ("ok", server->Command("release"));
    ASSERT_EQ(0, GetSession()->SendCommand("sweep-sync", nullptr, nullptr, 1, 1, 0, 1));
    NxUiDriver::Settle();
  }
  // Whether a request of subject named lone-gw in its body.
  bool SentLoneGw(const char *subject)
  {
    bool named = false;
    for (NxSet *sent : Requests(subject)) {
      NxSet *body = sent->Find(NxAtom("body"));
      for (int i = 0; body && i < body->Count(); ++i)
        named = named || std::string(body->ValueAt(i)->Name().Text()) == "lone-gw";
      nxset_release(sent);
    }
    return named;
  }
  std::vector<std::string> Texts()
  {
    std::vector<std::string> texts;
    for (const auto &box : boxes.Shown())
      texts.push_back(box.text);
    return texts;
  }
};

// corp-gw's Shared Secrets list lone-gw; the removal's answer comes while
// they stand, and a secret is given to lone-gw: OK sends nothing of the
// pair (lone-gw's update would make the server hold it again), a box says
// the server removed it, and once the windows are closed lone-gw goes here
// too.
TEST_F(SharedSecretsRemovalUnder, ASecretGivenToAGatewayRemovedUnderTheDialogIsNotSent)
{
  ASSERT_NO_FATAL_FAILURE(RemoveLoneGwLate());
  SecretsThroughTheVpnTab({[&](NxDialogDriver &d) {
    ASSERT_GE(SharedSecretRow(d, "lone-gw"), 0) << "lone-gw is listed while its removal is not known";
    AnswerRemovalNow();
    ASSERT_NE(Nets()->Lookup("lone-gw"), nullptr) << "taken in under the window";
    SetSecret("lone-gw", "lone-secret-8")(d);
  }});
  const std::vector<std::string> texts = Texts();
  const std::string removed = "The server removed these gateways: no shared secret was given to them:\nlone-gw";
  EXPECT_NE(std::find(texts.begin(), texts.end(), removed), texts.end()) << ::testing::PrintToString(texts);
  EXPECT_EQ(Peers("set-isakmp-key"), std::vector<std::string>{});
  EXPECT_FALSE(SentLoneGw("modify-net-obj")) << "lone-gw was sent to the server again";
  EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return Nets()->Lookup("lone-gw") == nullptr; }));
  EXPECT_EQ(Shared("corp-gw"), (std::vector<std::string>{"branch-gw", "far-gw"}));
}

// corp-gw's secret with lone-gw given on its VPN tab, the server holding
// every answer past its time-out from the secret's Set on: a box says that
// whether lone-gw's secret was saved is not known, none that it was left
// unchanged, and corp-gw keeps lone-gw in its list. The answers come.
// Refused: one box names the secret and gives the reason, and corp-gw
// drops lone-gw again, here and on the server. Taken: lone-gw joins the pair only now, here and on the
// server.
TEST_F(SharedSecrets, ASecretAnsweredLateIsFollowedAsTheServerAnswers)
{
  boxes.AllowUnscriptedOk(true);
  auto word = [&] {
    auto *bar = DYNAMIC_DOWNCAST(CStatusBar, app->GetMainFrame()->GetMessageBar());
    return bar ? std::string(bar->GetPaneText(0).GetString()) : std::string();
  };
  for (const bool refused : {true, false}) {
    SCOPED_TRACE(refused ? "refused" : "taken");
    const std::string secret = refused ? "lone-secret-5" : "lone-secret-6";
    SecretsThroughTheVpnTab({[&](NxDialogDriver &d) {
      ClickRow(d, "lone-gw");
      d.Click(IDC_SECRETS_EDIT);
      d.Type(IDC_SECRETS_TEXT, secret.c_str());
      d.Click(IDC_SECRETS_SET);
      if (refused)
        ASSERT_EQ("ok", server->Command("rule subject=set-isakmp-key status=error code=5 errtext=peer%20busy count=1"));
      ASSERT_EQ("ok", server->Command("holdall on"));
      TimeOutEachRequestOnceHeld(GetSession());
      d.Click(IDOK);
    }});
    NxSetIdleHandler(nullptr);
    std::vector<std::string> texts;
    for (const auto &box : boxes.Shown())
      texts.push_back(box.text);
    boxes.Clear();
    const std::string all = ::testing::PrintToString(texts);
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string &t) {
                              return t.rfind("No answer from the server: whether it saved lone-gw is not known.", 0) ==
                                     0;
                            }),
              1)
        << all;
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string &t) { return t.find("left unchanged") != std::string::npos; }),
              0)
        << all;
    EXPECT_EQ(Shared("corp-gw"), (std::vector<std::string>{"branch-gw", "far-gw", "lone-gw"}));
    EXPECT_EQ(Shared("lone-gw"), std::vector<std::string>{}) << "its update waits for the secret's answer";
    ASSERT_EQ("ok", server->Command("holdall off"));
    ASSERT_EQ("ok", server->Command("release"));
    const std::vector<std::string> corpAfter = refused ? std::vector<std::string>{"branch-gw", "far-gw"}
                                                       : std::vector<std::string>{"branch-gw", "far-gw", "lone-gw"};
    const std::vector<std::string> loneAfter =
        refused ? std::vector<std::string>{} : std::vector<std::string>{"corp-gw"};
    EXPECT_TRUE(NxUiDriver::SettleUntil([&] {
      return Shared("corp-gw") == corpAfter && Shared("lone-gw") == loneAfter;
    })) << word();
    NxUiDriver::Settle();
    EXPECT_EQ(word().find("once the open dialogs"), std::string::npos) << word();
    texts.clear();
    for (const auto &box : boxes.Shown())
      texts.push_back(box.text);
    boxes.Clear();
    // Refused, the box names what was refused, as every late refusal does.
    EXPECT_EQ(texts, refused ? std::vector<std::string>{"Saving the secret corp-gw shares with lone-gw was refused by "
                                                        "the server:\n\npeer busy"}
                             : std::vector<std::string>{});
    EXPECT_EQ(ServerSecret("lone-gw"), refused ? "" : secret);
    // Read afresh from the server: the pair stands on both sides, or on none.
    ASSERT_EQ("ok", server->Command("clear-rules"));
    app.reset();
    ASSERT_TRUE(StartConnected());
    boxes.AllowUnscriptedOk(true);
    EXPECT_EQ(Shared("corp-gw"), corpAfter);
    EXPECT_EQ(Shared("lone-gw"), loneAfter);
  }
}

// A secret typed key by key into the secrets dialog: Set hands it on to the
// peer's pending change and the field keeps no copy of its own, in the form
// the toolkit keeps its text, whether the dialog stays open or has closed.
TEST_F(SharedSecrets, ATypedSecretLeavesNoCopyInItsField)
{
  char secret[25];
  MaskedSecret masked(24, secret);
  int inField = -1, afterSet = -1;
  SecretsThroughTheVpnTab({[&](NxDialogDriver &d) {
    ClickRow(d, "branch-gw");
    d.Click(IDC_SECRETS_EDIT);
    NxUiDriver hands(d.Dialog());
    hands.Click(IDC_SECRETS_TEXT);
    hands.Type(secret);
    nxwipe(secret, sizeof secret);
    inField = masked.CountWideInMemory();
    hands.Click(IDC_SECRETS_SET);
    afterSet = masked.CountWideInMemory();
    hands.Click(IDOK);
  }});
  EXPECT_EQ(inField, 1) << "the field's own text while it is typed";
  EXPECT_EQ(afterSet, 0);
  EXPECT_EQ(masked.CountWideInMemory(), 0);
  EXPECT_EQ(RequestCount("set-isakmp-key"), 1u);
}

// A secret typed key by key, Set, OK on the three dialogs: once the pair's
// secret has gone to the server, the editor keeps no copy of it anywhere in
// its memory, as typed or in the form its fields keep; the server holds it.
TEST_F(SharedSecrets, ASentSecretLeavesNoCopyInTheEditor)
{
  char secret[25];
  MaskedSecret masked(24, secret);
  SecretsThroughTheVpnTab({[&](NxDialogDriver &d) {
    ClickRow(d, "branch-gw");
    d.Click(IDC_SECRETS_EDIT);
    NxUiDriver hands(d.Dialog());
    hands.Click(IDC_SECRETS_TEXT);
    hands.Type(secret);
    nxwipe(secret, sizeof secret);
    hands.Click(IDC_SECRETS_SET);
    hands.Click(IDOK);
  }});
  EXPECT_EQ(masked.CountInMemory(), 0);
  EXPECT_EQ(masked.CountWideInMemory(), 0);
  EXPECT_EQ(RequestCount("set-isakmp-key"), 1u);
  EXPECT_EQ(ServerSecret("branch-gw").size(), 24u);
}

}  // namespace
