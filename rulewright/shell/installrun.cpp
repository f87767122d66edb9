#include "shell/installrun.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxnetobj.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "common/policywarning.h"
#include "common/serveroperationdlg.h"
#include "common/statushandler.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "shell/appconf.h"
#include "shell/installdlg.h"
#include "shell/installoutcome.h"
#include "shell/mainfrm.h"
#include "rules/adtrrouting.h"
#include "rules/editorhost.h"
#include "rules/model/rulebase.h"
#include "rules/model/rulemodelhost.h"
#include "rules/model/ruletab.h"
#include "rules/res/rwanswerres.h"
#include "rules/rulesdoc.h"
#include "rules/unanswered.h"
#include "shell/rulewright.h"
#include "shell/verifyview.h"

NxRouterLoginPrompt g_routerLoginPrompt = nullptr;

namespace {

const char *const kOperationWords[3] = {"install", "uninstall", "db-download"};
const char *const kSecuritySubjects[3] = {"install-filter", "uninstall-filter", "database-download"};
constexpr DWORD kRuleEditBits = RW_PERM_SECURITY_WRITE | RW_PERM_BANDWIDTH_WRITE | RW_PERM_COMPRESSION_WRITE;

CNxObjectStore *store() { return GetObjectStore(); }

const char *property(const char *name) {
  CNxObjectStore *s = store();
  const char *v = s ? s->GetProperty(name) : nullptr;
  return v ? v : "";
}

bool isTrue(const char *text) { return text && !strcasecmp(text, "true"); }

// A router of vendor "cisco" or "3Com" that wants its login typed at install.
CNxRouterNetObj *promptingRouter(CNxObject *object) {
  auto *router = dynamic_cast<CNxRouterNetObj *>(object);
  if (router && (router->NeedsLoginPrompt("cisco") || router->NeedsLoginPrompt("3Com")))
    return router;
  return nullptr;
}

bool isHostOrGateway(CNxObject *object) { return dynamic_cast<CNxHostNetObj *>(object) != nullptr; }

bool isGatewayCluster(CNxObject *object) {
  NxSet *set = object ? object->GetSet() : nullptr;
  return set && !strcmp(GetAttrString(set, NxAtom("type")), "gateway_cluster");
}

bool vlanMode() {
  CRulewrightApp *app = RwGetApp();
  return app && app->GetAppConf().GetMode() == RW_MODE_VLAN;
}

// The document's save with no path, its progress in a status window; true
// when it stored everything.
bool saveDocument() {
  CRulewrightApp *app = RwGetApp();
  CNxRulesDoc *doc = app ? app->GetRulesDoc() : nullptr;
  CStatusWindowStandIn window(store());
  return doc && doc->OnSaveDocument(nullptr);
}

bool mayOnlyEditUsers(int operation) {
  CNxObjectStore *s = store();
  return operation == 2 && s && !(s->GetPermissions() & kRuleEditBits);
}

// A copy of the router's set with its login typed in, for one request; null
// when the user cancelled (or no prompt is installed).
NxSet *promptedCopy(CNxRouterNetObj *router) {
  NxSet *copy = nxset_addref(nxset_copy(router->GetSet(), -1));
  if (!copy)
    return nullptr;
  // A reference to the router itself, so that a rename in the prompt reaches the server.
  copy->Set(NxAtom("#oldname"), MakeObjectRef(router->GetSet()));
  if (!g_routerLoginPrompt || g_routerLoginPrompt(router, copy) != IDOK) {
    nxset_release(copy);
    return nullptr;
  }
  return copy;
}

// The names of the targets a request's "targets" set holds.
std::vector<std::string> targetNames(NxSet *targets) {
  std::vector<std::string> names;
  for (int i = 0; targets && i < targets->Count(); ++i)
    names.push_back(targets->ValueAt(i)->Name().Text());
  return names;
}

// Sends one numbered request for kind on targets; the report learns its seq
// and the outcome what it was for. True when the server accepted it.
bool sendRequest(const char *subject, NxSet *body, COperationReportDlg *report, int kind,
                 std::vector<std::string> targets) {
  CNxSession *session = GetSession();
  if (!session)
    return false;
  // Each request is an operation of its own on the server, with its own
  // end: a silence holds only its own, and the next one waits for its answer.
  CRwRequestStep step(session);
  const int seq = session->GetSequence() + 1;
  if (report)
    report->AddRequest(seq);
  g_installOutcome.Sent(seq, kind, std::move(targets));
  if (report)
    session->FollowLateReply(report, [report, seq](NxSet *late) { HearLateInstallReply(report, seq, late); });
  NxSet *reply = nullptr;
  int rc = session->SendCommand(subject, body, &reply, 1, 1, 0, 1);
  if (reply)
    nxset_release(reply);
  if (rc == 0)
    return true;
  if (rc == NX_RESULT_NO_REPLY || rc == NX_RESULT_MISMATCH) {
    // No answer is no refusal: the server may be running the operation all
    // the same. It is stopped as the report's Abort would stop it, but an
    // acknowledged abort says no more than the silence did: until the
    // server tells the operation's end (or refuses the request late), the
    // report says that nobody knows whether it was done, and keeps
    // listening for that word.
    g_installOutcome.Unanswered(seq);
    if (!session->IsClosed())
      SendAbortCommand("abort-command", seq);
    if (report)
      report->RequestEnded(seq);
    g_installOutcome.GaveUp(seq);
    return false;
  }
  if (report)
    report->RequestEnded(seq);
  g_installOutcome.Ended(seq, true);
  return false;
}

NxSet *newBody() { return nxset_addref(new NxSet(NxAtom("body"))); }

// Security targets of one request, taken from the head of list. Returns
// 0 go on, 1 a batch (possibly empty) is ready, 2 stop everything.
struct SecurityBatch {
  NxSet *targets = nullptr;  // the set named "target"
  NxSet *promptedCopy = nullptr;
  int count = 0;
  std::string leftOut;  // a router whose login was not given: sent nowhere
};

// Takes the next batch of security targets off the list: a prompting router
// goes alone and only at the head of a batch; the anti-spoofing question
// is asked for hosts and gateways when asked. false: the user stopped.
bool nextBatch(CObList &list, bool askAntiSpoofing, SecurityBatch &batch) {
  batch.targets = nxset_addref(new NxSet(NxAtom("target")));
  while (!list.IsEmpty()) {
    auto *object = static_cast<CNxObject *>(list.GetHead());
    if (CNxRouterNetObj *router = promptingRouter(object)) {
      if (batch.count > 0)
        return true;  // the router opens the next request
      list.RemoveHead();
      batch.promptedCopy = promptedCopy(router);
      if (batch.promptedCopy) {
        batch.targets->Add(NxAtom(""), batch.promptedCopy);
        ++batch.count;
      } else {
        batch.leftOut = router->GetName();
      }
      return true;
    }
    if (askAntiSpoofing && isHostOrGateway(object) && ConfirmAntiSpoofing(object) == 2)
      return false;
    batch.targets->Add(NxAtom(""), object->GetSet());
    ++batch.count;
    list.RemoveHead();
  }
  return true;
}

void releaseBatch(SecurityBatch &batch) {
  if (batch.targets)
    nxset_release(batch.targets);
  if (batch.promptedCopy) {
    // The typed login lives only as long as its request.
    while (batch.promptedCopy->Count() > 0)
      batch.promptedCopy->RemoveAt(0);
    nxset_release(batch.promptedCopy);
  }
  batch = SecurityBatch();
}

void failedRequest() { --g_installPending; }

// Whether the connection went: nothing more of the command is sent.
bool installCut() {
  CNxSession *session = GetSession();
  return !session || session->IsClosed();
}

// The names of the targets left in list, which leave it: never sent.
std::vector<std::string> takeRest(CObList &list) {
  std::vector<std::string> names;
  while (!list.IsEmpty())
    names.push_back(static_cast<CNxObject *>(list.RemoveHead())->GetName());
  return names;
}

// "do-command" for one bandwidth or compression target.
void sendModuleCommand(int operation, int kind, CNxObject *target, COperationReportDlg *report) {
  NxSet *body = newBody();
  body->Add(NxAtom("notifications"), new NxSet(NxAtom("")));
  body->Add(NxAtom(""), new NxSet(NxAtom("quaydam")));
  body->Add(NxAtom(""), new NxSet(NxAtom(operation == 0 ? "load" : "unload")));
  if (kind == 2)
    body->Add(NxAtom(""), new NxSet(NxAtom("-comp")));
  if (operation == 0) {
    CRulewrightApp *app = RwGetApp();
    CNxRulesDoc *doc = app ? app->GetRulesDoc() : nullptr;
    std::string file = doc ? doc->GetSelectedRuleBaseName(kind).GetString() : "";
    file += kind == 2 ? ".A" : ".F";
    body->Add(NxAtom(""), new NxSet(NxAtom(file.c_str())));
  }
  body->Add(NxAtom(""), new NxSet(NxAtom(target->GetName())));
  if (!sendRequest("do-command", body, report, kind, {target->GetName()}))
    failedRequest();
  nxset_release(body);
}

}  // namespace

int GetCandidates(int operation, CObList &list, int show) {
  CNxSession *session = GetSession();
  if (!session || operation < 0 || operation > 2)
    return 0;
  RwAddInstallResources();
  NxSet *body = newBody();
  body->Add(NxAtom("operation"), new NxSet(NxAtom(kOperationWords[operation])));
  NxSet *reply = nullptr;
  int rc = session->SendCommand("get-candidates", body, &reply, 1, 1, 0, 1);
  nxset_release(body);
  if (rc != 0) {
    if (reply)
      nxset_release(reply);
    return 0;
  }
  list.RemoveAll();
  NxSet *replyBody = reply ? reply->Find(NxAtom("body")) : nullptr;
  NxSet *candidates = replyBody ? replyBody->Find(NxAtom("candidates")) : nullptr;
  CNxObjectCategory *netobj = store() ? store()->GetCategory(NXCAT_NETOBJ) : nullptr;
  for (int i = 0; candidates && netobj && i < candidates->Count(); ++i) {
    NxSet *candidate = candidates->ValueAt(i);
    NxSet *type = candidate->Find(NxAtom("type"));
    NxSet *member = candidate->Find(NxAtom("cluster_member"));
    // Cluster members are installed through their cluster.
    if (type && !strcmp(type->Name().Text(), "gateway") && member && !strcmp(member->Name().Text(), "true"))
      continue;
    if (CNxObject *object = netobj->Lookup(candidate->Name().Text()))
      list.AddTail(object);
  }
  if (reply)
    nxset_release(reply);
  if (list.IsEmpty()) {
    AfxMessageBox(511u, MB_ICONWARNING);
    return 0;
  }
  if (!show)
    return 0;
  CInstallTargetListDlg dialog(operation, &list, nullptr);
  return dialog.DoModal() == IDOK ? 1 : 0;
}

int SelectInstallTargets(int operation, CObList *lists[3]) {
  RwAddInstallResources();
  CRulewrightApp *app = RwGetApp();
  CNxRulesDoc *doc = app ? app->GetRulesDoc() : nullptr;
  CNxObjectStore *s = store();
  bool saved = true;
  if (doc && (doc->IsModified() || (s && (s->IsObjectsModified() || s->IsPolicyModified())))) {
    CStatusWindowStandIn window(s);
    saved = doc->OnSaveDocument(nullptr) != FALSE;
  }
  if (!saved && !mayOnlyEditUsers(operation))
    return 0;
  CInstallTargetsDlg dialog(operation, nullptr);
  if (dialog.DoModal() != IDOK)
    return 0;
  for (int kind = 0; kind < kInstallKinds; ++kind) {
    lists[kind] = new CObList;
    for (POSITION pos = dialog.m_chosen[kind].GetHeadPosition(); pos;)
      lists[kind]->AddTail(dialog.m_chosen[kind].GetNext(pos));
  }
  return 1;
}

int RunInstall(int operation, CObList *lists[3], COperationReportDlg *report) {
  g_installOutcome.Reset(operation);
  g_installPending = (lists[0]->IsEmpty() ? 0 : 1) + int(lists[1]->GetCount()) + int(lists[2]->GetCount());
  if (g_installPending == 0) {
    AfxMessageBox("No Network Object is selected.\nThe operation is ignored.", MB_OK);
    return 0;
  }
  bool vlan = vlanMode();
  CRulewrightApp *app = RwGetApp();
  CNxRulesDoc *doc = app ? app->GetRulesDoc() : nullptr;
  if (!lists[0]->IsEmpty() && g_bSecurityPolicy) {
    NxSet *ruleBase = nullptr;
    std::string ruleName;
    if (operation == 0 && doc && doc->GetSelected(0)) {
      ruleBase = doc->GetSelected(0)->SaveToSet();
      if (ruleBase) {
        nxset_addref(ruleBase);
        ruleName = ruleBase->Name().Text() ? ruleBase->Name().Text() : "";
        ruleBase->Rename(NxAtom(""));
      }
    }
    const char *allOrNone = property("enforce_install_on_all_selected_objects");
    const char *forClusters =
        isTrue(allOrNone) ? allOrNone : property("enforce_install_on_all_cluster_objects");
    int requests = 0;
    bool stopped = false;
    while (!lists[0]->IsEmpty()) {
      if (installCut()) {
        // Cut: no question more, nothing more sent; the report names
        // what was not.
        g_installOutcome.LeftOut(INSTALL_SECURITY, takeRest(*lists[0]));
        break;
      }
      SecurityBatch batch;
      if (!nextBatch(*lists[0], operation == 0 && !vlan, batch)) {
        releaseBatch(batch);
        stopped = true;
        break;
      }
      if (!batch.leftOut.empty())
        g_installOutcome.LeftOut(INSTALL_SECURITY, {batch.leftOut});
      if (batch.count == 0) {
        releaseBatch(batch);
        continue;
      }
      // The first request is already counted; each further one runs too.
      if (requests++ > 0)
        ++g_installPending;
      NxSet *body = newBody();
      body->Add(NxAtom("all_or_none"), new NxSet(NxAtom(allOrNone)));
      body->Add(NxAtom("all_or_none_for_clusters"), new NxSet(NxAtom(forClusters)));
      body->Add(NxAtom("targets"), batch.targets);
      if (ruleBase) {
        body->Add(NxAtom("rule-base"), ruleBase);
        body->Add(NxAtom("rulename"), new NxSet(NxAtom(ruleName.c_str())));
      }
      if (!sendRequest(kSecuritySubjects[operation], body, report, INSTALL_SECURITY, targetNames(batch.targets)))
        failedRequest();
      nxset_release(body);
      releaseBatch(batch);
    }
    if (ruleBase)
      nxset_release(ruleBase);
    if (stopped)
      return 0;
    if (requests == 0)
      failedRequest();  // every target was a router whose login was not given, or none was sent
  }
  for (int kind = 1; kind < kInstallKinds; ++kind) {
    if (!(kind == 1 ? g_bBandwidthPolicy : g_bCompressionPolicy))
      continue;
    while (!lists[kind]->IsEmpty()) {
      if (installCut()) {
        const std::vector<std::string> rest = takeRest(*lists[kind]);
        g_installPending -= int(rest.size());
        g_installOutcome.LeftOut(kind, rest);
        break;
      }
      auto *target = static_cast<CNxObject *>(lists[kind]->RemoveHead());
      sendModuleCommand(operation, kind, target, report);
    }
  }
  if (g_installPending <= 0) {
    // Nothing runs: the report has nothing left to abort, and says what
    // was refused at once.
    g_installPending = 0;
    if (report) {
      if (g_installOutcome.AnyFailed() || g_installOutcome.AnyUnknown())
        report->AppendText(g_installOutcome.LastLine().c_str());
      report->SetButtonMode(COperationReportDlg::MODE_CLOSE);
    }
  }
  return 1;
}

void RunTargetOperation(int operation, NxSet *ruleBase) {
  RwAddInstallResources();
  if (!GetSession()) {
    AfxMessageBox(664u, MB_OK);
    return;
  }
  if (operation < 0 || operation > 2)
    return;
  // One piece of work: one box should the server refuse it, and once a
  // request of it goes unanswered the rest do not wait again.
  static const UINT kCommands[3] = {IDS_COMMAND_INSTALL, IDS_COMMAND_UNINSTALL, IDS_COMMAND_INSTALL_DATABASE};
  CRwRequestRun run(GetSession(), kCommands[operation]);
  std::string ruleName;
  if (ruleBase) {
    ruleName = ruleBase->Name().Text() ? ruleBase->Name().Text() : "";
    ruleBase->Rename(NxAtom(""));
  }
  if (!mayOnlyEditUsers(operation) && !saveDocument())
    return;
  CObList list;
  if (GetCandidates(operation, list, 1) != 1)
    return;
  static const UINT kCaptions[3] = {513, 514, 631};
  const int kind = operation == 2 ? INSTALL_USER_DATABASE : INSTALL_SECURITY;
  // Routers whose login was not given, not yet named in a report.
  std::vector<std::string> leftOut;
  while (!list.IsEmpty()) {
    if (installCut()) {
      // Cut: no question more, nothing more sent; a report of their own
      // names the targets left.
      for (std::string &name : takeRest(list))
        leftOut.push_back(std::move(name));
      break;
    }
    auto *first = static_cast<CNxObject *>(list.GetHead());
    // As for the policy: a cluster goes all or none when either setting
    // says so, other targets by the selected-objects setting.
    bool selected = isTrue(property("enforce_install_on_all_selected_objects"));
    bool all = isGatewayCluster(first) ? selected || isTrue(property("enforce_install_on_all_cluster_objects"))
                                       : selected;
    const char *allOrNone = all ? "true" : "false";
    SecurityBatch batch;
    if (!nextBatch(list, operation == 0 && !vlanMode(), batch)) {
      releaseBatch(batch);
      return;
    }
    if (!batch.leftOut.empty())
      leftOut.push_back(batch.leftOut);
    if (batch.count == 0) {
      releaseBatch(batch);
      continue;
    }
    NxSet *body = newBody();
    body->Add(NxAtom("all_or_none"), new NxSet(NxAtom(allOrNone)));
    body->Add(NxAtom("targets"), batch.targets);
    if (operation == 0 && ruleBase) {
      body->Add(NxAtom("rule-base"), ruleBase);
      body->Add(NxAtom("rulename"), new NxSet(NxAtom(ruleName.c_str())));
    }
    COperationReportDlg report(COperationReportDlg::MODE_ABORT, nullptr, "abort-command");
    AfxLoadString(kCaptions[operation], report.m_caption);
    CNxSession *session = GetSession();
    CInstallDoneHandler done(session, &report);
    CInstallNoteHandler notes(session, &report);
    CInstallDoneHandler aborted(session, &report, "operation-aborted");
    // The report follows this one request, whatever an earlier install left
    // in the counter, and names the routers left out before it.
    g_installPending = 1;
    g_installOutcome.Reset(operation);
    if (!leftOut.empty())
      g_installOutcome.LeftOut(kind, std::move(leftOut));
    leftOut.clear();
    bool sent = sendRequest(kSecuritySubjects[operation], body, &report, kind, targetNames(batch.targets));
    nxset_release(body);
    releaseBatch(batch);
    if (!sent) {
      // Nothing runs: the report says at once what was not done, or that
      // nobody knows whether it was, and, cut, what will not be sent.
      if (installCut())
        g_installOutcome.LeftOut(kind, takeRest(list));
      g_installPending = 0;
      report.SetButtonMode(COperationReportDlg::MODE_CLOSE);
      report.AppendText(g_installOutcome.LastLine().c_str());
    }
    report.DoModal();
    if (CNxSession *s = GetSession())
      s->ForgetLateReplies(&report);
  }
  if (!leftOut.empty()) {
    // No request followed the routers left out: a report of their own.
    g_installOutcome.Reset(operation);
    g_installOutcome.LeftOut(kind, std::move(leftOut));
    COperationReportDlg report(COperationReportDlg::MODE_CLOSE, nullptr, "abort-command");
    AfxLoadString(kCaptions[operation], report.m_caption);
    report.AppendText(g_installOutcome.LastLine().c_str());
    report.DoModal();
  }
}

bool HasUnprotectedInterface(NxSet *set) {
  if (!set || !strcmp(GetAttrString(set, NxAtom("type")), "host"))
    return false;
  for (int i = 0; i < set->Count(); ++i) {
    const char *key = set->KeyAt(i).Text();
    if (!key || strncmp(key, "if-", 3) != 0)
      continue;
    NxSet *access = set->ValueAt(i)->Find(NxAtom("netaccess"));
    if (!access || !strcasecmp(access->Name().Text(), "Any"))
      return true;
  }
  return false;
}

int ConfirmAntiSpoofing(CNxObject *object) {
  if (!object || !HasUnprotectedInterface(object->GetSet()))
    return 1;
  CPolicyWarning warning("anti_spoofing_warning", 61678, 0, nullptr, "false", object->GetName());
  int result = warning.DoModal();
  // The objects went to the server with the warning's state: nothing is
  // left unsent. Without that send the changes must stay marked.
  if (warning.SentObjects()) {
    if (CNxObjectStore *s = store()) {
      s->SetObjectsModified(0);
      s->SetPolicyModified(0);
    }
  }
  return result;
}

int CanInstallPolicies() {
  CRulewrightApp *app = RwGetApp();
  if (!app || app->m_globalMode || !RwServerSession())
    return 0;
  CMainFrame *frame = app->GetMainFrame();
  if (!frame || !frame->GetActiveView())
    return 0;
  CNxObjectStore *s = store();
  return s && (s->GetPermissions() & kRuleEditBits) != 0;
}

int CanInstallUserDatabase() {
  CRulewrightApp *app = RwGetApp();
  CNxObjectStore *s = store();
  return app && !app->m_globalMode && RwServerSession() && s && (s->GetPermissions() & RW_PERM_USERS) ? 1 : 0;
}

namespace {

// The connection went while the report stood (a window of a batch in
// front of it, between two batches, or the report alone): the close ended
// it with the program's other windows before the person read what became
// of each batch. A report of its own says it before the program ends: the
// server's words of the batches it ran, and what was never sent or whose
// end can no longer come.
void reportAfterTheClose(CInstallPolicyDlg &cut) {
  // What still ran will not end now: nobody knows whether it was done.
  for (int seq : std::vector<int>(cut.Running())) {
    g_installOutcome.Unanswered(seq);
    g_installOutcome.GaveUp(seq);
  }
  g_installPending = 0;
  COperationReportDlg report(COperationReportDlg::MODE_CLOSE, nullptr, "abort-command");
  report.m_caption = cut.m_caption;
  // The last line as it stands now, once: the cut report may have said an
  // earlier one.
  report.AppendText(g_installOutcome.LastLine().c_str());
  const CString last = report.m_reportText;
  report.m_reportText = cut.m_reportText;
  if (report.m_reportText.Right(last.GetLength()) != last)
    report.m_reportText += last;
  report.DoModal();
}

void runInstallDialog(int operation, int install) {
  CObList *lists[3] = {nullptr, nullptr, nullptr};
  if (SelectInstallTargets(operation, lists)) {
    CInstallPolicyDlg dialog(operation, lists, install);
    const bool connected = !installCut();
    dialog.DoModal();
    if (connected && installCut())
      reportAfterTheClose(dialog);
  }
  for (CObList *l : lists)
    delete l;
}

}  // namespace

void InstallPolicies(CNxRulesDoc *doc) {
  RwAddInstallResources();
  if (!GetSession()) {
    AfxMessageBox(664u, MB_OK);
    return;
  }
  CRwRequestRun run(GetSession(), IDS_COMMAND_INSTALL);
  if (g_bSecurityPolicy) {
    if (!RunAddressTranslationCheck(doc))
      return;
    if (CPolicyWarning("warn_install_pseudo_rules", 61766, 0, nullptr, "false", nullptr).DoModal() != IDOK)
      return;
  }
  CRulewrightApp *app = RwGetApp();
  int active = app ? app->GetActiveRuleBaseIndex() : 0;
  CRuleBase *selected = doc->GetSelected(active == 1 || active == 2 ? active : 0);
  CRuleBaseTab *tab = selected ? selected->GetTab(NxGetRuleModelHost()->GetActiveRuleTab()) : nullptr;
  bool hidden = false;
  for (int row = 0; tab && !hidden && row < tab->GetRuleCount(); ++row)
    hidden = tab->IsRuleHidden(row) != 0;
  if (hidden && CPolicyWarning("warn_install_hidden_rules", 61765, 0, nullptr, "false", nullptr).DoModal() != IDOK)
    return;
  // What is installed is what the server holds: a save refused or not
  // answered stops here, said once, rather than being tried again.
  if (!doc->OnSaveDocument(nullptr))
    return;
  runInstallDialog(0, 1);
}

void UninstallPolicies(CNxRulesDoc *) {
  RwAddInstallResources();
  CRwRequestRun run(GetSession(), IDS_COMMAND_UNINSTALL);
  runInstallDialog(1, 0);
}

// ------------------------------------------------------------ the rules document's commands

void CNxRulesDoc::OnInstall() { InstallPolicies(this); }
void CNxRulesDoc::OnUninstall() { UninstallPolicies(this); }
void CNxRulesDoc::OnUpdateInstall(CCmdUI *ui) { ui->Enable(CanInstallPolicies()); }
void CNxRulesDoc::OnInstallDatabase() { RunTargetOperation(2, nullptr); }
void CNxRulesDoc::OnUpdateInstallDatabase(CCmdUI *ui) { ui->Enable(CanInstallUserDatabase()); }
