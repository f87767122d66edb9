// Changes that send several requests, each request reached. The closed and
// refused states of the removals that send several requests:
// an object that groups hold, or that users name, or a gateway with IKE
// whose peers share secrets with it, removed in its manager.
// Each object state is learnt once with the server answering (the requests
// of the removal, from the press of Yes); then for each of those requests
// one editor start has the server close the connection at it, and one has
// it refuse it (`skip` counting the earlier ones of its subject). Judged by
// the data: the server's files never hold a group or user naming an object
// they no longer have; refused, the server and the editor hold everything as
// before and one box says what went back; cut, the boxes say what went
// through and what is not known, and the recovery copy is judged by what
// they say: a removal the server took is in it, or the copy's box names it
// as not in it and the copy holds the object and its holders as before; a
// removal not known is named so; nothing the server got is said not sent.
// The same for a removal answered late while a window stands, then closed,
// and for an end signal while a group's update waits. A user group's OK
// whose own save is answered only after its time-out: its members follow
// once the answer says it was taken, and the sheet of a user it took out,
// opened before that answer, lists the group no more. And
// an OK whose other side's read is refused: neither side, here or on the
// server, names a membership the other lacks. And the rule-base wizard's
// gateway, whose two saves are closed and refused in turn. And a RADIUS
// server renamed in its manager, whose user follows the rename, and a user
// renamed, whose user groups follow it, closed and refused at each request;
// the server's rename left unanswered at its user's update; a rename with
// several referrers left unanswered at each of them in turn; a host's rename
// taken back by a late answer after a later sheet of it was given, which
// keeps what that sheet showed (the rename's own save refused late: that
// sheet's host kept beside the former one, as the server holds both). And a
// change refused late whose take-back the editor alone knew (a rename the
// server took before the part it refused, a later sheet it took meanwhile
// naming the refused name, a user saved without a group whose change goes
// back): the server's files then hold what the editor shows; an end signal
// that takes such a refusal in says it before it names the copy.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unistd.h>
#include <utility>
#include <string>
#include <vector>

#include "common/nxgroupobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "netobj/res/rwhostres.h"
#include "netobj/res/rwnetobjres.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "objdlg/res/rwldapres.h"
#include "objdlg/res/rwresres.h"
#include "objdlg/res/rwsrvres.h"
#include "objdlg/res/rwsvrres.h"
#include "objdlg/res/rwtimeres.h"
#include "objdlg/res/rwuserres.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/qt/filedlg.h"
#include "platform/qt/preview.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "platform/test/waitbound.h"
#include "platform/test/windowshot.h"
#include "rules/addobjdlg.h"
#include "rules/model/nxrule.h"
#include "rules/model/rulebase.h"
#include "rules/model/rulecell.h"
#include "rules/model/ruletab.h"
#include "rules/rulecolumns.h"
#include "rules/rulesdoc.h"
#include "rules/removeobjdlg.h"
#include "rules/res/rwanswerres.h"
#include "rules/rulesview.h"
#include "rules/selecttargetdlg.h"
#include "bandwidth/qdrulesview.h"
#include "bandwidth/qdview.h"
#include "shell/maintabview.h"
#include "tests/rulewright/support/cellinview.h"
#include "rules/unanswered.h"
#include "shell/mainfrm.h"
#include "shell/rulewright.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/datahome.h"
#include "tests/rulewright/support/managerpick.h"
#include "tests/rulewright/support/okeverywindow.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/rulewright/wizards/rbnewscript.h"
#include "tests/sweep/harness/outcomes.h"
#include "tests/sweep/harness/sweepdriver.h"
#include "tests/sweep/rulewright/editoroutcomes.h"
#include "tests/support/endrows.h"
#include "vpn/res/rwkeyres.h"

namespace {

// How a holder names the removed object: a group lists it among its
// members, a user names a user group in its `groups`, a user names a server
// as its RADIUS or TACACS server (the holder then is in the users' file), a
// peer shares an IKE secret with a gateway (its `isakmpsharedkey` names the
// gateway, and the server keeps the pair's secret).
enum class Naming { Member, GroupsList, AuthServer, SharedSecret, Refers };

struct Holder {
  const char *name;
  Naming naming;
};

// An object in a state whose removal sends several requests.
struct RemovalState {
  const char *name;
  UINT manager;
  const char *object;
  int category;
  const char *file;   // the server's file that lists its kind
  const char *table;  // ... and the table in it (null: the file is the list)
  std::vector<Holder> holders;
  // What the served copy needs added for the state (null: as bundled).
  const char *from = nullptr;
  const char *to = nullptr;
  // The fixture whose objects and users are served instead (null: the
  // bundled policy's).
  const char *fixture = nullptr;
  // The server's IKE secrets file, as the server writes it (null: none).
  const char *ikeSecrets = nullptr;
  // The served file in which from is changed to to (null: the objects file).
  const char *edited = nullptr;
};

// The server's file of IKE secrets, and whether folder's names the pair.
constexpr const char *kIkeSecretsFile = "ikesecrets.nxs";

const RemovalState kRemovalStates[] = {
    {"Services > echo-request, the only member of a service group",
     kManageServices,
     "echo-request",
     NXCAT_SERVOBJ,
     "objects.nxs",
     "servobj",
     {{"echo-only", Naming::Member}},
     "\t\t: (web\n\t\t\t:type (group)\n",
     "\t\t: (echo-only\n\t\t\t:type (group)\n\t\t\t: (echo-request)\n\t\t)\n\t\t: (web\n\t\t\t:type (group)\n"},
    {"Network Objects > web-srv, a member of a network group",
     kManageNetworkObjects,
     "web-srv",
     NXCAT_NETOBJ,
     "objects.nxs",
     "netobj",
     {{"dmz-servers", Naming::Member}}},
    {"Network Objects > mail-srv, a member of a network group, LAST IN CELL in the bandwidth and compression rules",
     kManageNetworkObjects,
     "mail-srv",
     NXCAT_NETOBJ,
     "objects.nxs",
     "netobj",
     {{"dmz-servers", Naming::Member}}},
    {"Users > alice, ops's only member",
     ID_MANAGE_USERS,
     "alice",
     NXCAT_USERS,
     "users.nxs",
     nullptr,
     {{"ops", Naming::Member}, {"All Users", Naming::Member}}},
    {"Users > ops, a user group alice is in",
     ID_MANAGE_USERS,
     "ops",
     NXCAT_USERS,
     "users.nxs",
     nullptr,
     {{"alice", Naming::GroupsList}, {"All Users", Naming::Member}}},
    {"Servers > radius-main, rita's RADIUS server",
     ID_MANAGE_SERVERS,
     "radius-main",
     NXCAT_SERVERS,
     "objects.nxs",
     "servers",
     {{"rita", Naming::AuthServer}},
     nullptr,
     nullptr,
     "everyref"},
    {"Network Objects > partner-gw, a gateway with IKE sharing a secret with branch-gw",
     kManageNetworkObjects,
     "partner-gw",
     NXCAT_NETOBJ,
     "objects.nxs",
     "netobj",
     {{"branch-gw", Naming::SharedSecret}},
     "\t\t)\n\t\t: (partner-gw\n\t\t\t:type (gateway)\n",
     "\t\t\t:isakmpsharedkey (\n\t\t\t\t: (partner-gw)\n\t\t\t)\n\t\t)\n\t\t: (partner-gw\n\t\t\t:type "
     "(gateway)\n\t\t\t:isakmpsharedkey (\n\t\t\t\t: (branch-gw)\n\t\t\t)\n",
     nullptr,
     "(ikesecrets\n\t:pairs (\n\t\t: (pair\n\t\t\t:a (branch-gw)\n\t\t\t:b (partner-gw)\n\t\t\t:value "
     "(branch-partner-7)\n\t\t)\n\t)\n)\n"},
};

const RemovalState &RemovalStateOf(const char *object)
{
  for (const RemovalState &state : kRemovalStates)
    if (strcmp(state.object, object) == 0)
      return state;
  return kRemovalStates[0];
}

// The unnamed element of list called name, or null.
NxSet *CompoundElementNamed(NxSet *list, const char *name)
{
  for (int i = 0; list && i < list->Count(); ++i)
    if (!*list->KeyAt(i).Text() && strcmp(list->ValueAt(i)->Name().Text(), name) == 0)
      return list->ValueAt(i);
  return nullptr;
}

// What a folder of policy files (the server's, or a recovery copy) holds of
// a state: whether the object is listed, and which holders name it.
struct HeldOfState {
  bool listed = false;
  std::set<std::string> naming;
  // Peers of a gateway whose list and the server's pair disagree (only a
  // folder with the server's secrets says).
  std::set<std::string> half;
  bool operator==(const HeldOfState &) const = default;
};

HeldOfState ListedNamedByNone()
{
  HeldOfState h;
  h.listed = true;
  return h;
}

std::string Described(const HeldOfState &h)
{
  std::string out = h.listed ? "listed" : "not listed";
  out += "; named by:";
  for (const std::string &n : h.naming)
    out += " " + n;
  for (const std::string &n : h.half)
    out += "; " + n + "'s list and the server's secret disagree";
  return out;
}

void PrintTo(const HeldOfState &h, std::ostream *out) { *out << Described(h); }

// A policy file of folder, read (one reference; null when unreadable).
NxSet *CompoundReadFile(const std::string &folder, const char *file)
{
  FILE *f = fopen((folder + "/" + file).c_str(), "r");
  NxSet *top = f ? nxset_read(f, nullptr) : nullptr;
  if (f)
    fclose(f);
  return top ? nxset_addref(top) : nullptr;
}

// Whether a user's set names object as its RADIUS or TACACS server.
bool CompoundNamesAsServer(NxSet *user, const char *object)
{
  for (const char *key : {"radius_server", "tacacs_server"}) {
    NxSet *value = user ? user->Find(NxAtom(key)) : nullptr;
    const char *ref = value ? GetAttrString(value, NxAtom("refname")) : nullptr;
    if (value && (strcmp(value->Name().Text(), object) == 0 ||
                  (ref && std::string(ref) == std::string("#_") + object)))
      return true;
  }
  return false;
}

// Whether a set refers to object anywhere in it (a reference naming it).
bool CompoundRefersTo(NxSet *set, const char *object)
{
  if (!set)
    return false;
  const char *ref = GetAttrString(set, NxAtom("refname"));
  if (ref && std::string(ref) == std::string("#_") + object)
    return true;
  for (int i = 0; i < set->Count(); ++i)
    if (set->ValueAt(i) && CompoundRefersTo(set->ValueAt(i), object))
      return true;
  return false;
}

// The element called name of the tables the holders of a reference are in:
// the servers and network objects of objects (the objects file), and users.
NxSet *CompoundReferrerNamed(NxSet *objects, NxSet *users, const char *name)
{
  for (const char *table : {"servers", "netobj"})
    if (NxSet *found = CompoundElementNamed(objects ? objects->Find(NxAtom(table)) : nullptr, name))
      return found;
  return CompoundElementNamed(users, name);
}

// Whether a peer's set names gateway in its `isakmpsharedkey`.
bool CompoundSharesSecretWith(NxSet *peer, const char *gateway)
{
  return peer && CompoundElementNamed(peer->Find(NxAtom("isakmpsharedkey")), gateway) != nullptr;
}

// Whether secrets (the server's IKE secrets file) keeps a secret of the pair.
bool CompoundPairKept(NxSet *secrets, const char *one, const char *other)
{
  NxSet *pairs = secrets ? secrets->Find(NxAtom("pairs")) : nullptr;
  for (int i = 0; pairs && i < pairs->Count(); ++i) {
    const char *a = GetAttrString(pairs->ValueAt(i), NxAtom("a"));
    const char *b = GetAttrString(pairs->ValueAt(i), NxAtom("b"));
    if (a && b && ((!strcmp(a, one) && !strcmp(b, other)) || (!strcmp(a, other) && !strcmp(b, one))))
      return true;
  }
  return false;
}

HeldOfState CompoundFilesHold(const std::string &folder, const RemovalState &state)
{
  HeldOfState held;
  NxSet *top = CompoundReadFile(folder, state.file);
  if (!top)
    return held;
  NxSet *users = CompoundReadFile(folder, "users.nxs");
  NxSet *list = state.table ? top->Find(NxAtom(state.table)) : top;
  held.listed = CompoundElementNamed(list, state.object) != nullptr;
  // A peer names the gateway while either its list or the server's pair
  // does (a folder without the server's secrets, a recovery copy, says by
  // the list alone).
  NxSet *secrets = CompoundReadFile(folder, kIkeSecretsFile);
  for (const Holder &h : state.holders) {
    if (h.naming == Naming::SharedSecret) {
      const bool listed = CompoundSharesSecretWith(CompoundElementNamed(list, h.name), state.object);
      const bool kept = secrets ? CompoundPairKept(secrets, h.name, state.object) : listed;
      if (listed || kept)
        held.naming.insert(h.name);
      if (listed != kept)
        held.half.insert(h.name);
      continue;
    }
    if (h.naming == Naming::AuthServer) {
      if (CompoundNamesAsServer(CompoundElementNamed(users, h.name), state.object))
        held.naming.insert(h.name);
      continue;
    }
    if (h.naming == Naming::Refers) {
      NxSet *objects =
          strcmp(state.file, "objects.nxs") == 0 ? nxset_addref(top) : CompoundReadFile(folder, "objects.nxs");
      if (CompoundRefersTo(CompoundReferrerNamed(objects, users, h.name), state.object))
        held.naming.insert(h.name);
      if (objects)
        nxset_release(objects);
      continue;
    }
    NxSet *holder = CompoundElementNamed(list, h.name);
    NxSet *names = holder && h.naming == Naming::GroupsList ? holder->Find(NxAtom("groups")) : holder;
    if (CompoundElementNamed(names, state.object))
      held.naming.insert(h.name);
  }
  if (secrets)
    nxset_release(secrets);
  if (users)
    nxset_release(users);
  nxset_release(top);
  return held;
}

HeldOfState CompoundEditorShows(CNxObjectStore *store, const RemovalState &state)
{
  HeldOfState shown;
  CNxObjectCategory *category = store ? store->GetCategory(state.category) : nullptr;
  if (!category)
    return shown;
  shown.listed = category->Lookup(state.object) != nullptr;
  for (const Holder &h : state.holders) {
    CNxObject *holder = (h.naming == Naming::AuthServer ? store->GetCategory(NXCAT_USERS) : category)->Lookup(h.name);
    if (h.naming == Naming::Refers)
      for (int kind : {NXCAT_SERVERS, NXCAT_NETOBJ, NXCAT_USERS})
        if (!holder)
          holder = store->GetCategory(kind)->Lookup(h.name);
    if (!holder || !holder->GetSet())
      continue;
    bool names = false;
    if (h.naming == Naming::AuthServer) {
      names = CompoundNamesAsServer(holder->GetSet(), state.object);
    } else if (h.naming == Naming::Refers) {
      names = CompoundRefersTo(holder->GetSet(), state.object);
    } else if (h.naming == Naming::GroupsList) {
      names = CompoundElementNamed(holder->GetSet()->Find(NxAtom("groups")), state.object) != nullptr;
    } else if (h.naming == Naming::SharedSecret) {
      names = CompoundSharesSecretWith(holder->GetSet(), state.object);
    } else if (auto *group = dynamic_cast<CNxGroupObj *>(holder)) {
      for (POSITION pos = group->GetMembers().GetHeadPosition(); pos && !names;) {
        auto *member = static_cast<CNxObject *>(group->GetMembers().GetNext(pos));
        names = member && strcmp(member->GetName(), state.object) == 0;
      }
    }
    if (names)
      shown.naming.insert(h.name);
  }
  return shown;
}

// What the server's refusal says, and the rule's words that make it refuse.
constexpr const char *kCompoundReason = "Policy locked by the auditor";
constexpr const char *kCompoundRefusal = " status=error code=503 errtext=Policy%20locked%20by%20the%20auditor";
constexpr const char *kCompoundKept = "The changes that were not saved are kept in ";

// The server's rule for the request of subject past skip others of it:
// the connection closed at it, or it refused.
std::string CompoundRule(const std::string &subject, int skip, bool close)
{
  return "rule subject=" + subject + " skip=" + std::to_string(skip) +
         (close ? std::string(" mode=close") : std::string(kCompoundRefusal));
}

// The boxes' texts, each in brackets, for a failure's message.
std::string CompoundBracketed(const std::vector<std::string> &texts)
{
  std::string all;
  for (const std::string &t : texts)
    all += "[" + t + "] ";
  return all;
}

// The subjects, each after a space.
std::string CompoundSpaced(const std::vector<std::string> &subjects)
{
  std::string sent;
  for (const std::string &s : subjects)
    sent += " " + s;
  return sent;
}

// How many of texts hold word.
size_t CompoundCountHolding(const std::vector<std::string> &texts, const char *word)
{
  size_t n = 0;
  for (const std::string &t : texts)
    n += t.find(word) != std::string::npos;
  return n;
}

// The folder the last box that says so keeps the changes in ("": none).
std::string CompoundKeptFolder(const std::vector<std::string> &texts)
{
  std::string folder;
  for (const std::string &t : texts)
    if (t.rfind(kCompoundKept, 0) == 0)
      folder = t.substr(strlen(kCompoundKept), t.find('\n') - strlen(kCompoundKept));
  return folder;
}

// Where the boxes after the one that says the server is disconnected
// begin (0: no such box).
size_t CompoundAfterCloseBox(const std::vector<std::string> &texts)
{
  const auto closeBox = std::find(texts.begin(), texts.end(), "Server is disconnected !");
  return closeBox == texts.end() ? 0 : size_t(closeBox - texts.begin()) + 1;
}

// In a manager: name picked in its list and button pressed, as a person
// does; the manager then closed by OK.
void CompoundPressInManager(CWnd *wnd, NxDialogDriver &d, const char *name, UINT button)
{
  ClickListBoxName(d, IDC_ADDOBJ_LIST, name);
  NxUiDriver(wnd).Click(button);
  if (d.IsOpen())
    d.Click(IDOK);
}

// A person's hands on every dialog while it stands: the hook is installed
// for its life and the one before it put back.
struct CompoundPersonHook : NxModalHook {
  NxModalHook *prev = NxGetModalHook();
  CompoundPersonHook() { NxSetModalHook(this); }
  ~CompoundPersonHook() override { NxSetModalHook(prev); }
  CompoundPersonHook(const CompoundPersonHook &) = delete;
  CompoundPersonHook &operator=(const CompoundPersonHook &) = delete;
};

// Whether ops holds alice, and whether alice names ops: on the server's
// files, and in the editor.
std::pair<bool, bool> CompoundOpsAndAlice(const std::string &folder)
{
  const RemovalState inOps{"", 0, "alice", NXCAT_USERS, "users.nxs", nullptr, {{"ops", Naming::Member}}};
  const RemovalState namesOps{"", 0, "ops", NXCAT_USERS, "users.nxs", nullptr, {{"alice", Naming::GroupsList}}};
  return {!CompoundFilesHold(folder, inOps).naming.empty(), !CompoundFilesHold(folder, namesOps).naming.empty()};
}

std::pair<bool, bool> CompoundOpsAndAliceShown(CNxObjectStore *store)
{
  const RemovalState inOps{"", 0, "alice", NXCAT_USERS, "users.nxs", nullptr, {{"ops", Naming::Member}}};
  const RemovalState namesOps{"", 0, "ops", NXCAT_USERS, "users.nxs", nullptr, {{"alice", Naming::GroupsList}}};
  return {!CompoundEditorShows(store, inOps).naming.empty(), !CompoundEditorShows(store, namesOps).naming.empty()};
}

// Users > ops > Edit as a person does it: the members in out taken out of
// it and those in in put in (by default alice taken out), armed() run,
// then OK (the dialog cancelled should it stay up); any other window
// cancelled. given: the OK was reached.
struct CompoundOpsMembersChanged : CompoundPersonHook {
  std::vector<const char *> out{"alice"}, in;
  std::function<void()> armed;
  bool given = false;
  void RunModal(CWnd *wnd, UINT templateId) override
  {
    NxDialogDriver d(wnd);
    if (templateId == IDD_ADD_OBJECT) {
      CompoundPressInManager(wnd, d, "ops", IDC_ADDOBJ_EDIT);
      return;
    }
    if (templateId == IDD_GROUP_PROPERTIES && !given) {
      given = true;
      for (const char *user : out) {
        ClickListBoxName(d, IDC_GROUP_IN, user);
        NxUiDriver(wnd).Click(IDC_GROUP_REMOVE);
      }
      for (const char *user : in) {
        ClickListBoxName(d, IDC_GROUP_OUT, user);
        NxUiDriver(wnd).Click(IDC_GROUP_ADD);
      }
      armed();
      NxUiDriver(wnd).Click(IDOK);
      if (d.IsOpen())
        d.Click(IDCANCEL);
      return;
    }
    d.Click(IDCANCEL);
  }
};

// Users > user > Edit as a person reads it: the groups its sheet's Groups
// tab lists; the sheet and the manager cancelled.
std::vector<std::string> CompoundUserSheetGroups(CWnd *frame, const char *user)
{
  std::vector<std::string> listed;
  struct Reader : CompoundPersonHook {
    const char *user;
    std::vector<std::string> *listed;
    void RunModal(CWnd *wnd, UINT templateId) override
    {
      NxDialogDriver d(wnd);
      if (templateId == IDD_ADD_OBJECT) {
        CompoundPressInManager(wnd, d, user, IDC_ADDOBJ_EDIT);
        return;
      }
      CString caption;
      wnd->GetWindowText(caption);
      if (std::string(caption.GetString()).rfind("User Properties", 0) == 0) {
        PickSheetTab(d, "Groups");
        NxDialogDriver groups(d.Sheet() ? d.Sheet()->GetActivePage() : wnd);
        *listed = ListBoxTexts(groups, IDC_USRGRP_MEMBER);
      }
      d.Click(IDCANCEL);
    }
  } reader;
  reader.user = user;
  reader.listed = &listed;
  NxUiDriver(frame).PickMenu(ID_MANAGE_USERS);
  NxUiDriver::Settle();
  return listed;
}

// Whether one of texts holds every one of words.
bool CompoundSaysAll(const std::vector<std::string> &texts, size_t from, const std::vector<std::string> &words)
{
  for (size_t i = from; i < texts.size(); ++i) {
    bool all = true;
    for (const std::string &w : words)
      all = all && texts[i].find(w) != std::string::npos;
    if (all)
      return true;
  }
  return false;
}

// Whether a box from `from` on holds `word` in the clause that begins with
// `clause` (up to its full stop).
bool CompoundSaysInClause(const std::vector<std::string> &texts, size_t from, const std::string &clause,
                          const std::string &word)
{
  for (size_t i = from; i < texts.size(); ++i)
    for (size_t at = texts[i].find(clause); at != std::string::npos; at = texts[i].find(clause, at + 1)) {
      const std::string said = texts[i].substr(at, texts[i].find('.', at) - at);
      if (said.find(word) != std::string::npos)
        return true;
    }
  return false;
}

// The recovery copy after a close, judged by what the boxes say of the
// change rather than by their words alone (faults, a line each; "": none).
// copy: what the copy holds of the state; before: what the server held
// before the change; sentTo: the holders whose update the server got (the
// one the close cut among them). One close gives one outcome per change:
// the object's removal is either taken or not known, never both; a part
// sent is never said not sent. The server took the removal: the copy holds
// it (the object gone, nothing naming it), or its box names the removal as
// not in it, made by the server, and the copy holds the object and its
// holders whole as before. Not known: its box names it so, and the copy
// holds them as before. A change said to be kept as given is in the copy
// as given.
std::string CompoundCopyByTheWords(const RemovalState &state, const HeldOfState &copy, const HeldOfState &before,
                                   const std::vector<std::string> &said, size_t afterClose,
                                   const std::set<std::string> &sentTo)
{
  const std::string object = state.object;
  const std::string removal = "the removal of " + object;
  const bool took = CompoundSaysAll(said, afterClose, {"took " + removal}) ||
                    CompoundSaysAll(said, afterClose, {"The server answered: " + object + " removed."});
  const bool notKnown = CompoundSaysAll(said, afterClose, {"whether it removed " + object + " is not known"}) ||
                        CompoundSaysAll(said, afterClose, {"whether it took " + removal + " is not known"});
  std::string copyBox;
  for (size_t i = afterClose; i < said.size(); ++i)
    if (said[i].rfind(kCompoundKept, 0) == 0)
      copyBox = said[i];
  // The copy's box names the removals it lacks in a list, those the server
  // made apart from those not known.
  const std::vector<std::string> box{copyBox};
  const bool lacksTaken = CompoundSaysInClause(box, 0, "Not in it: the removal of", object + ", which the server made");
  const std::string notKnownSaid = ". Whether the server made it is not known";
  bool lacksNotKnown = false;
  for (size_t at = copyBox.find("Not in it: the removal of"); at != std::string::npos;
       at = copyBox.find("Not in it: the removal of", at + 1)) {
    const std::string clause = copyBox.substr(at, copyBox.find('.', at) - at);
    if (clause.find(object) != std::string::npos &&
        copyBox.compare(at + clause.size(), notKnownSaid.size(), notKnownSaid) == 0)
      lacksNotKnown = true;
  }
  const bool keptAsGiven =
      CompoundSaysAll(said, afterClose, {"Removing " + object, "The change as given is kept"});
  HeldOfState asGiven;
  std::string faults;
  auto fault = [&faults](const std::string &f) { faults += f + "\n"; };
  if (took && notKnown)
    fault("the boxes say both that the server took " + removal + " and that it is not known");
  if (took && lacksNotKnown)
    fault("the copy's box says " + removal + " is not known, which the server took");
  if (took && !(copy == asGiven || (lacksTaken && copy == before)))
    fault("the server took " + removal + ": the copy holds " + Described(copy) +
          ", neither the removal nor, named as not in it, everything as before");
  if (notKnown && !took && !(lacksNotKnown && copy == before))
    fault(removal + " is not known: the copy holds " + Described(copy) + " and its box says " +
          (lacksNotKnown ? "so" : "nothing of it"));
  if (keptAsGiven && !(copy == asGiven))
    fault("a box says the change as given is kept, and the copy holds " + Described(copy));
  for (const std::string &h : sentTo)
    if (CompoundSaysInClause(said, afterClose, "Not sent:", "the update of " + h))
      fault("a box says the update of " + h + " was not sent, which the server got");
  return faults;
}

// The holders of state whose update a request from first on carried: an
// update whose body's object (a user's or user group's set, named by it; an
// object's, naming itself by reference) is the holder.
std::set<std::string> CompoundUpdatedHolders(const std::vector<std::pair<int, std::string>> &requests, size_t first,
                                             const RemovalState &state)
{
  std::set<std::string> sent;
  for (size_t i = first; i < requests.size(); ++i) {
    NxSet *request = nxset_from_string(requests[i].second.c_str());
    if (!request)
      continue;
    nxset_addref(request);
    NxSet *subject = request->Find(NxAtom("subject"));
    const std::string what = subject ? subject->Name().Text() : "";
    NxSet *body = request->Find(NxAtom("body"));
    NxSet *object = nullptr;
    for (const char *key : {"object", "user", "group"})
      if (!object && body)
        object = body->Find(NxAtom(key));
    const bool update = what.rfind("modify-", 0) == 0 || what.rfind("set-user", 0) == 0;
    NxSet *self = object ? object->Find(NxAtom("#name")) : nullptr;
    const char *ref = self ? GetAttrString(self, NxAtom("refname")) : nullptr;
    for (const Holder &h : state.holders)
      if (update && object &&
          (strcmp(object->Name().Text(), h.name) == 0 || (ref && std::string(ref) == std::string("#_") + h.name)))
        sent.insert(h.name);
    nxset_release(request);
  }
  return sent;
}

class CompoundChangeSweep : public EditorServerFixture<AppFixture> {
protected:
  // The boxes, answered as Enter answers them; at the close's own box, what
  // the editor showed of the state then.
  struct Boxes : NxMessageBoxService {
    NxMessageBoxService *prev = NxGetMessageBoxService();
    std::vector<std::string> texts;
    std::function<void()> atClose;
    // Run as each box shows.
    std::function<void()> atShow;
    // Run with the text of each box while it stands.
    std::function<void(const std::string &)> under;
    Boxes() { NxSetMessageBoxService(this); }
    ~Boxes() override { NxSetMessageBoxService(prev); }
    int Show(const char *text, const char *, UINT type) override
    {
      if (atShow)
        atShow();
      texts.emplace_back(text ? text : "");
      if (texts.back() == "Server is disconnected !" && atClose)
        atClose();
      if (under)
        under(std::string(text ? text : ""));
      return NxDefaultButton(type);
    }
  };
  // The manager: the object picked and Remove pressed; its question
  // answered Yes once armed() has set the server's rule; every other window
  // closed as it is. The manager is closed after.
  struct Person : CompoundPersonHook {
    const RemovalState &state;
    std::function<void()> armed;
    bool removalGiven = false;
    explicit Person(const RemovalState &s) : state(s) {}
    void RunModal(CWnd *wnd, UINT templateId) override
    {
      NxDialogDriver d(wnd);
      if (templateId == IDD_ADD_OBJECT) {
        CompoundPressInManager(wnd, d, state.object, IDC_ADDOBJ_REMOVE);
        return;
      }
      if (templateId == IDD_REMOVE_OBJECT) {
        if (armed)
          armed();
        removalGiven = true;
        NxUiDriver(wnd).Click(IDC_REMOVE_YES);
        return;
      }
      d.Click(IDCANCEL);
    }
  };
  // The editor logged in as the writer on a fresh copy of the policy, with
  // the state's objects added; its window shown.
  bool StartOn(const RemovalState &state, std::string &served)
  {
    // A fresh copy each start: nothing an earlier start wrote stays.
    std::filesystem::remove_all(policy);
    std::filesystem::copy(NX_SOURCE_DIR "/policy", policy);
    if (state.fixture)
      for (const char *file : {"objects.nxs", "users.nxs"})
        std::filesystem::copy_file(NX_SOURCE_DIR "/tests/fixtures/" + std::string(state.fixture) + "/" + file,
                                   policy + "/" + file, std::filesystem::copy_options::overwrite_existing);
    if (state.from)
      Edit(state.edited ? state.edited : "objects.nxs", state.from, state.to);
    if (state.ikeSecrets)
      std::ofstream(policy + "/" + kIkeSecretsFile, std::ios::trunc) << state.ikeSecrets;
    std::string answer = server->Command("database " + policy);
    if (answer.rfind("ok ", 0) != 0)
      return false;
    served = answer.substr(3);
    if (!RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port())))
      return false;
    return StartShownWriter();
  }
  // The menu command picked as a person picks it, each box it shows answered
  // as Enter answers it (atClose run at the close's own box): the boxes'
  // texts in order. picked: whether the command could be picked.
  // under: run with each box's text while the box stands.
  std::vector<std::string> PickAnsweringBoxes(UINT command, bool &picked, std::function<void()> atClose = nullptr,
                                              std::function<void(const std::string &)> under = nullptr)
  {
    Boxes shown;
    shown.atClose = std::move(atClose);
    shown.under = std::move(under);
    picked = NxUiDriver(app->GetMainFrame()).PickMenu(command);
    NxUiDriver::Settle();
    return shown.texts;
  }
  // The boxes and the status bar of a run judged by the editor's table of
  // outcomes, as the other sweeps judge theirs: the requests the server
  // took from first on (the sweep's own sync left out); faults, a line
  // each ("": none). The change's boxes are worded by the rows of the
  // requests it sends, so a word of theirs said out of turn is a fault.
  std::string Judged(sweep::PeerAnswers peer, size_t first, std::vector<std::string> said, const std::string &reason)
  {
    static const std::vector<sweep::OutcomeRow> table = RwSweepOutcomeTable();
    said.emplace_back(app->GetMainFrame()->m_wndStatusBar.GetPaneText(0).GetString());
    std::vector<sweep::SentRequest> sent;
    for (const std::string &subject : SubjectsFrom(first))
      if (subject != "sweep-sync")
        sent.push_back({subject, true});
    std::string faults;
    for (const std::string &f : sweep::JudgeOutcomes(peer, table, sent, said, reason))
      faults += f + "\n";
    for (const std::string &f : RwTakeOutcomeFaults())
      faults += "asked the table of outcomes for a word it does not give: " + f + "\n";
    return faults;
  }
  // A change refused at one of its requests, judged: the server (held) and
  // the editor (shown) hold what they held before; one box gives the
  // server's reason, with words when some are given (what went back); and
  // the boxes and the status bar are as the table of outcomes says.
  // describe: a state in words, for a failure's message.
  template <class State, class Describe>
  void ExpectRefusedAsBefore(const State &held, const State &shown, const State &before, Describe describe,
                             size_t first, const std::vector<std::string> &said, std::vector<std::string> words)
  {
    const std::string all = CompoundBracketed(said);
    EXPECT_FALSE(app->m_serverDisconnected) << all;
    EXPECT_EQ(held, before) << "on the server: " << describe(held) << "; " << all;
    EXPECT_EQ(shown, before) << "the editor: " << describe(shown);
    EXPECT_EQ(CompoundCountHolding(said, kCompoundReason), 1u) << all;
    if (!words.empty()) {
      words.insert(words.begin(), kCompoundReason);
      EXPECT_TRUE(CompoundSaysAll(said, 0, words)) << all;
    }
    EXPECT_EQ(Judged(sweep::PeerAnswers::Refused, first, said, kCompoundReason), "") << all;
  }
  size_t Count()
  {
    std::string answer = server->Command("wait 0");
    return answer.rfind("ok ", 0) == 0 ? size_t(strtoul(answer.c_str() + 3, nullptr, 10)) : 0;
  }
  void Finish()
  {
    if (app && app->m_serverDisconnected)
      app->ExitInstance();
    app.reset();
    NxResetQueue();
    ASSERT_EQ("ok", server->Command("clear-rules"));
  }
  // Where ops's edit to be refused late leaves a test: served, the
  // server's folder; session, the editor's; first, the requests the server
  // had before the save; said, the boxes up to the OK's end.
  struct OpsEditGiven {
    std::string served;
    CNxSession *session = nullptr;
    size_t first = 0;
    std::vector<std::string> said;
  };
  // Users > ops > Edit, alice taken out, OK, its save held by the server
  // past its time-out, to be refused once let go: where each test of that
  // late refusal starts. The caller takes the idle handler back.
  void GiveOpsEditToBeRefusedLate(OpsEditGiven &given)
  {
    const RemovalState plain{"", ID_MANAGE_USERS, "ops", NXCAT_USERS, "users.nxs", nullptr, {}};
    ASSERT_TRUE(StartOn(plain, given.served));
    ASSERT_EQ(CompoundOpsAndAlice(given.served), std::make_pair(true, true));
    given.session = GetSession();
    ASSERT_NE(given.session, nullptr);
    CompoundOpsMembersChanged person;
    person.armed = [&] {
      given.first = Count();
      ASSERT_EQ("ok",
                server->Command(std::string("rule subject=set-user-group count=1 mode=hold") + kCompoundRefusal));
      TimeOutEachRequestOnceHeld(given.session, "set-user-group");
    };
    bool picked = false;
    given.said = PickAnsweringBoxes(ID_MANAGE_USERS, picked);
    NxSetIdleHandler(nullptr);
    ASSERT_TRUE(picked && person.given) << CompoundBracketed(given.said);
  }
  // The held answers let go; texts: the boxes they bring, answered as Enter
  // answers them, up to the answer of a request asked after them.
  void LetHeldAnswersGo(CNxSession *session, std::vector<std::string> &texts)
  {
    ASSERT_EQ("ok", server->Command("release"));
    Boxes later;
    ASSERT_EQ(0, session->SendCommand("sweep-sync", nullptr, nullptr, 1, 1, 0, 1));
    NxUiDriver::Settle();
    texts = later.texts;
  }
  // ops's late refusal taken in: one box says what was refused and what
  // went back, and ops holds alice again, and alice names ops, on the
  // server and in the editor alike.
  void ExpectOpsEditTakenBack(const std::string &served, const std::vector<std::string> &later)
  {
    const std::string more = CompoundBracketed(later);
    EXPECT_TRUE(CompoundSaysAll(later, 0, {kCompoundReason, "Taken back here", "the save of ops"})) << more;
    EXPECT_EQ(CompoundOpsAndAlice(served), std::make_pair(true, true)) << "on the server; " << more;
    EXPECT_EQ(CompoundOpsAndAliceShown(app->GetStore()), std::make_pair(true, true))
        << "the editor shows a membership the server does not hold; " << more;
  }
};

// The idle handler a test set (a clock run into time-outs) taken back
// however the test ends.
struct IdleHandlerBack {
  ~IdleHandlerBack() { NxSetIdleHandler(nullptr); }
};

TEST_F(CompoundChangeSweep, ClosedOrRefusedAtEachRequest)
{
  // The recovery copies go into the test's own folder.
  const ScopedDataHome dataFolder(reg.dir() + "/data");
  size_t runs = 0;
  for (const RemovalState &state : kRemovalStates) {
    SCOPED_TRACE(state.name);
    // Learnt with the server answering: the requests from the press of Yes.
    std::vector<std::string> subjects;
    {
      std::string served;
      ASSERT_TRUE(StartOn(state, served));
      const HeldOfState before = CompoundFilesHold(served, state);
      ASSERT_TRUE(before.listed) << Described(before);
      ASSERT_EQ(before.naming.size(), state.holders.size()) << Described(before);
      ASSERT_EQ(CompoundEditorShows(app->GetStore(), state), before);
      size_t first = 0;
      Boxes shown;
      Person person(state);
      person.armed = [&] { first = Count(); };
      ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(state.manager));
      NxUiDriver::Settle();
      ASSERT_TRUE(person.removalGiven);
      subjects = SubjectsFrom(first);
      // Taken whole: gone here and named by nothing, here and on the
      // server (which keeps a user group its stored rules name, whole,
      // until they are saved without it).
      if (const HeldOfState held = CompoundFilesHold(served, state); !held.listed) {
        EXPECT_EQ(held.naming, std::set<std::string>());
      }
      EXPECT_EQ(CompoundEditorShows(app->GetStore(), state), HeldOfState{});
      ASSERT_NO_FATAL_FAILURE(Finish());
    }
    const std::string sent = CompoundSpaced(subjects);
    std::cout << state.name << ":" << sent << "\n";
    ASSERT_GE(subjects.size(), state.holders.size() + 1) << "the removal sent fewer requests than it has parts";
    std::map<std::string, int> skips;
    for (size_t k = 0; k < subjects.size(); ++k) {
      const std::string subject = subjects[k];
      const int skip = skips[subject]++;
      for (const bool close : {true, false}) {
        SCOPED_TRACE((close ? "closed at " : "refused at ") + subject + " #" + std::to_string(skip + 1));
        std::string served;
        ASSERT_TRUE(StartOn(state, served));
        ++runs;
        const HeldOfState before = CompoundFilesHold(served, state);
        const std::string rule = CompoundRule(subject, skip, close);
        HeldOfState shownAtClose;
        std::vector<std::string> said;
        size_t first = 0;
        {
          Person person(state);
          person.armed = [&] {
            first = Count();
            ASSERT_EQ("ok", server->Command(rule));
          };
          bool picked = false;
          said = PickAnsweringBoxes(state.manager, picked,
                                    [&] { shownAtClose = CompoundEditorShows(app->GetStore(), state); });
          ASSERT_TRUE(picked);
          ASSERT_TRUE(person.removalGiven);
        }
        const HeldOfState held = CompoundFilesHold(served, state);
        const std::string all = CompoundBracketed(said);
        if (getenv("NX_SWEEP_TRACE")) {
          std::cout << state.object << (close ? " closed at " : " refused at ") << subject << ": " << all << "\n";
          for (const std::string &h : CompoundUpdatedHolders(server->Requests(), first, state))
            std::cout << "  the server got the update of " << h << "\n";
        }
        // A read refused or cut is named as the read it is.
        if (subject == "get-isakmp-key") {
          EXPECT_TRUE(CompoundSaysAll(said, 0, {"the read of the secret"})) << all;
          EXPECT_FALSE(CompoundSaysAll(
              said, 0,
              {close ? "whether it took the removal of the secret" : "The server refused the removal of the secret"}))
              << all;
        }
        if (!close) {
          // Refused: as before, on the server and here, in one box that
          // gives the reason and, past the first request, what went back.
          ExpectRefusedAsBefore(held, CompoundEditorShows(app->GetStore(), state), before, Described, first, said,
                                k > 0 ? std::vector<std::string>{"Taken back"} : std::vector<std::string>{});
          ASSERT_NO_FATAL_FAILURE(Finish());
          continue;
        }
        ASSERT_TRUE(app->m_serverDisconnected) << all;
        ASSERT_NO_FATAL_FAILURE(Finish());
        const size_t afterClose = CompoundAfterCloseBox(said);
        ASSERT_NE(afterClose, 0u) << "no box says the server is disconnected: " << all;
          // After the close the boxes say that what the cut request sent is
        // not known, and name what went through before it. A holder the
        // server's files still have naming what they no longer list is
        // one of those said to be not known.
        EXPECT_TRUE(CompoundSaysAll(said, afterClose, {"is not known"})) << all;
        if (!held.listed)
          for (const std::string &h : held.naming) {
            EXPECT_TRUE(CompoundSaysAll(said, afterClose, {"the update of " + h}))
                << "the server's files name a removed " << state.object << " in " << h
                << ", and no box says what became of its update: " << all;
          }
        for (const Holder &h : state.holders)
          if (before.naming.count(h.name) && !held.naming.count(h.name)) {
            EXPECT_TRUE(CompoundSaysAll(said, afterClose, {h.name}))
                << "the server took the update of " << h.name << ", which no box names: " << all;
          }
        // The change was given and its outcome is open: the copy is kept,
        // and holds what the editor showed and the boxes say, or names
        // what it lacks.
        const std::string folder = CompoundKeptFolder(said);
        EXPECT_NE(folder, "") << "no copy kept; the boxes: " << all;
        if (!folder.empty()) {
          const HeldOfState copy = CompoundFilesHold(folder, state);
          EXPECT_EQ(CompoundCopyByTheWords(state, copy, before, said, afterClose,
                                           CompoundUpdatedHolders(server->Requests(), first, state)),
                    "")
              << all;
          EXPECT_TRUE(copy == shownAtClose ||
                      CompoundSaysAll(said, afterClose, {"Not in it: the removal of " + std::string(state.object)}))
              << "the copy holds " << Described(copy) << ", the editor showed " << Described(shownAtClose)
              << ", and the copy's box names nothing it lacks: " << all;
        }
      }
    }
  }
  std::cout << runs << " runs\n";
}

// Users > ops > Edit, alice removed from its members, OK while the server
// holds every answer: "No response", the not-known box. alice's sheet,
// opened before the answers come, lists no ops on its Groups tab. Then the
// answers come. The server took ops without alice, and alice follows: neither the
// server nor the editor has her naming ops, and the status bar says ops
// was saved.
TEST_F(CompoundChangeSweep, HeldGroupEditFollowsOnceTaken)
{
  const RemovalState inOps{"ops holds alice", ID_MANAGE_USERS, "alice", NXCAT_USERS, "users.nxs", nullptr,
                           {{"ops", Naming::Member}}};
  const RemovalState namesOps{"alice names ops", ID_MANAGE_USERS, "ops", NXCAT_USERS, "users.nxs", nullptr,
                              {{"alice", Naming::GroupsList}}};
  std::string served;
  ASSERT_TRUE(StartOn(inOps, served));
  ASSERT_EQ(CompoundFilesHold(served, inOps).naming.size(), 1u);
  ASSERT_EQ(CompoundFilesHold(served, namesOps).naming.size(), 1u);
  CNxSession *session = GetSession();
  ASSERT_NE(session, nullptr);
  const IdleHandlerBack idleBack;
  CompoundOpsMembersChanged person;
  person.armed = [&] {
    ASSERT_EQ("ok", server->Command("holdall on"));
    TimeOutEachRequestOnceHeld(session);
  };
  bool picked = false;
  const std::vector<std::string> said = PickAnsweringBoxes(ID_MANAGE_USERS, picked);
  ASSERT_TRUE(picked);
  ASSERT_TRUE(person.given);
  const std::string all = CompoundBracketed(said);
  EXPECT_TRUE(CompoundSaysAll(said, 0, {"whether it saved ops is not known"})) << all;
  NxSetIdleHandler(nullptr);
  ASSERT_EQ("ok", server->Command("holdall off"));
  // alice's sheet opened while ops's answer is out: her Groups tab lists
  // none that ops's OK took her out of, though her side still names it
  // until that answer.
  const std::vector<std::string> whileOut = CompoundUserSheetGroups(app->GetMainFrame(), "alice");
  EXPECT_FALSE(whileOut.empty());
  EXPECT_EQ(std::count(whileOut.begin(), whileOut.end(), "ops"), 0) << CompoundBracketed(whileOut);
  // The answers go, and one asked after them is answered last.
  ASSERT_EQ("ok", server->Command("release"));
  {
    Boxes later;
    ASSERT_EQ(0, session->SendCommand("sweep-sync", nullptr, nullptr, 1, 1, 0, 1));
    NxUiDriver::Settle();
    std::string more;
    for (const std::string &t : later.texts)
      more += "[" + t + "] ";
    EXPECT_TRUE(later.texts.empty()) << more;
  }
  EXPECT_EQ(CompoundFilesHold(served, inOps), ListedNamedByNone());
  EXPECT_EQ(CompoundFilesHold(served, namesOps), ListedNamedByNone()) << "the server's alice still names ops";
  EXPECT_EQ(CompoundEditorShows(app->GetStore(), inOps), ListedNamedByNone());
  EXPECT_EQ(CompoundEditorShows(app->GetStore(), namesOps), ListedNamedByNone());
  EXPECT_EQ(std::string(app->GetMainFrame()->m_wndStatusBar.GetPaneText(0).GetString()),
            "The server answered: ops saved.");
}

// A late answer under Exit's "Save changes?": a rule added, then a change
// whose answers the server holds past their time-out; File > Exit (or the
// main window's close) asks "Save changes?", and while it stands the
// answers come and wait for it; the question, which named the change as
// not known, goes and is asked again, naming it no more. Whatever the
// person answers, what they settle is taken in before the save the box
// leads to and before the end:
// ops's late save goes on to alice's own update, and the removal of
// corp-lan, which rule 1 names, takes it out of the rules Yes stores.
TEST_F(CompoundChangeSweep, LateAnswersUnderSaveChangesAreTakenInBeforeTheEnd)
{
  enum class Change { AliceOutOfOps, RemovalNamedInRule };
  struct Row {
    const char *name;
    Change change;
    bool closeBox;  // the main window's close rather than File > Exit
    int answer;
  };
  const Row rows[] = {
      {"Users > ops > Edit, alice out; File > Exit, Yes", Change::AliceOutOfOps, false, IDYES},
      {"Users > ops > Edit, alice out; File > Exit, No", Change::AliceOutOfOps, false, IDNO},
      {"Users > ops > Edit, alice out; the main window's close, No", Change::AliceOutOfOps, true, IDNO},
      {"Network Objects > corp-lan > Remove; File > Exit, Yes", Change::RemovalNamedInRule, false, IDYES},
      {"Network Objects > corp-lan > Remove; the main window's close, Yes", Change::RemovalNamedInRule, true, IDYES},
  };
  const RemovalState inOps{"ops holds alice", ID_MANAGE_USERS, "alice", NXCAT_USERS, "users.nxs", nullptr,
                           {{"ops", Naming::Member}}};
  const RemovalState namesOps{"alice names ops", ID_MANAGE_USERS, "ops", NXCAT_USERS, "users.nxs", nullptr,
                              {{"alice", Naming::GroupsList}}};
  const RemovalState corpLan{"corp-lan, named in rule 1", ID_MANAGE_NETOBJ, "corp-lan", NXCAT_NETOBJ, "objects.nxs",
                             "netobj", {}};
  // The box's loop while the answers come: the late work they leave waits.
  struct ExitBoxes : NxMessageBoxService {
    NxMessageBoxService *prev = NxGetMessageBoxService();
    std::vector<std::string> texts;
    std::function<void()> underSaveChanges;
    int answer = IDCANCEL;
    ExitBoxes() { NxSetMessageBoxService(this); }
    ~ExitBoxes() override { NxSetMessageBoxService(prev); }
    int Show(const char *text, const char *, UINT type) override
    {
      texts.emplace_back(text ? text : "");
      if (texts.back().rfind("Save changes?", 0) != 0)
        return NxDefaultButton(type);
      // Under the first question only: once an answer it names has come,
      // it is asked again, and that one is answered.
      if (auto under = std::move(underSaveChanges)) {
        underSaveChanges = nullptr;
        under();
      }
      return answer;
    }
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const RemovalState &state = row.change == Change::AliceOutOfOps ? inOps : corpLan;
    std::string served;
    ASSERT_TRUE(StartOn(state, served));
    CNxSession *session = GetSession();
    ASSERT_NE(session, nullptr);
    const IdleHandlerBack idleBack;
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PressToolButton(ID_RULE_ADD_BOTTOM));
    auto hold = [&] {
      ASSERT_EQ("ok", server->Command("holdall on"));
      TimeOutEachRequestOnceHeld(session);
    };
    bool picked = false, given = false;
    std::vector<std::string> said;
    if (row.change == Change::AliceOutOfOps) {
      CompoundOpsMembersChanged person;
      person.armed = hold;
      said = PickAnsweringBoxes(ID_MANAGE_USERS, picked);
      given = person.given;
    } else {
      Person person(state);
      person.armed = hold;
      said = PickAnsweringBoxes(state.manager, picked);
      given = person.removalGiven;
    }
    ASSERT_TRUE(picked);
    ASSERT_TRUE(given);
    ASSERT_TRUE(CompoundSaysAll(said, 0, {"is not known"})) << CompoundBracketed(said);
    NxSetIdleHandler(nullptr);
    bool waited = false;
    const size_t first = Count();
    {
      ExitBoxes boxes;
      boxes.answer = row.answer;
      boxes.underSaveChanges = [&] {
        EXPECT_EQ("ok", server->Command("holdall off"));
        EXPECT_EQ("ok", server->Command("release"));
        waited = NxUiDriver::SettleUntil([] { return RwLateWorkWaits(); }, 30000);
      };
      if (row.closeBox)
        NxUiDriver(app->GetMainFrame()).CloseWindow();
      else
        ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_APP_EXIT));
      NxUiDriver::Settle();
      // The question names the change whose answers are out as it is asked.
      EXPECT_EQ(boxes.texts.empty() ? std::string() : boxes.texts.front(),
                std::string("Save changes?\n\nNot known, the server has not answered yet: ") +
                    (row.change == Change::AliceOutOfOps ? "the save of ops." : "the removal of corp-lan."))
          << CompoundBracketed(boxes.texts);
      // Asked again once those answers came, it names them no more.
      const auto last = std::find_if(boxes.texts.rbegin(), boxes.texts.rend(),
                                     [](const std::string &t) { return t.rfind("Save changes?", 0) == 0; });
      ASSERT_NE(last, boxes.texts.rend());
      EXPECT_EQ(*last, "Save changes?") << CompoundBracketed(boxes.texts);
      EXPECT_EQ(app->GetMainFrame(), nullptr) << "the editor ended " << CompoundBracketed(boxes.texts);
    }
    EXPECT_TRUE(waited) << "the late answers did not wait under the box";
    // The end is the editor's word to the server that it leaves: nothing
    // goes after it (the program's loop ends there, whatever is posted).
    const std::vector<std::string> sent = SubjectsFrom(first);
    EXPECT_TRUE(!sent.empty() && sent.back() == "exit-client") << "sent after the box:" << CompoundSpaced(sent);
    app->ExitInstance();
    app.reset();
    NxResetQueue();
    if (row.change == Change::AliceOutOfOps) {
      EXPECT_EQ(CompoundFilesHold(served, inOps), ListedNamedByNone());
      EXPECT_EQ(CompoundFilesHold(served, namesOps), ListedNamedByNone()) << "the server's alice still names ops";
    } else {
      EXPECT_FALSE(CompoundFilesHold(served, corpLan).listed) << "the server keeps corp-lan";
      std::ifstream in(served + "/rules.nxs");
      const std::string rules((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(rules.find("corp-lan"), std::string::npos) << "the stored rules name the removed corp-lan";
    }
  }
}

// An object's removal whose own answer comes only after its time-out
// ("No response", the not-known box), while its group (echo-request's
// service group), its user (radius-main's rita) or its IKE peer
// (partner-gw's branch-gw, its secret and then its list) waits: once the answer
// comes and says removed, the holder's update is the rest of the same
// change. Refused there: the removal is taken back with it, on the server
// and here, in one box that gives the reason. Closed there: the boxes say
// what went through and what is not known, and the copy holds what the
// editor showed, and the editor holds what the copy holds. Closed there
// with no folder to take the copy (the folder dialog cancelled), the
// editor stays holding the work; File > Exit, once the recovery folder can
// be made, keeps it there, and that copy too names the removal the server
// made as not in it, or holds it.
TEST_F(CompoundChangeSweep, LateRemovalsRestClosedOrRefused)
{
  const ScopedDataHome dataFolder(reg.dir() + "/data");
  struct Case {
    const char *object;
    const char *update;  // the holder's update, after the removal's own answer
  };
  const Case cases[] = {
      {"echo-request", "modify-srv-obj"}, {"radius-main", "set-user"}, {"partner-gw", "modify-net-obj"}};
  enum class End { Closed, Refused, ClosedThenExit };
  for (const Case &c : cases)
    for (const End end : {End::Closed, End::Refused, End::ClosedThenExit}) {
      // One object is enough for the end's copy: every removal's is written alike.
      if (end == End::ClosedThenExit && &c != &cases[0])
        continue;
      const bool close = end != End::Refused;
      const RemovalState &state = RemovalStateOf(c.object);
      ASSERT_STREQ(state.object, c.object);
      SCOPED_TRACE(std::string(state.name) + (close ? ": closed at " : ": refused at ") + c.update +
                   (end == End::ClosedThenExit ? ", then File > Exit" : ""));
      std::string served;
      ASSERT_TRUE(StartOn(state, served));
      const HeldOfState before = CompoundFilesHold(served, state);
      ASSERT_EQ(before.naming.size(), state.holders.size()) << Described(before);
      CNxSession *session = GetSession();
      ASSERT_NE(session, nullptr);
      const IdleHandlerBack idleBack;
      std::vector<std::string> said;
      size_t first = 0;
      {
        Person person(state);
        person.armed = [&] {
          first = Count();
          ASSERT_EQ("ok", server->Command("holdall on"));
          TimeOutEachRequestOnceHeld(session);
        };
        bool picked = false;
        said = PickAnsweringBoxes(state.manager, picked);
        ASSERT_TRUE(picked);
        ASSERT_TRUE(person.removalGiven);
      }
      ASSERT_TRUE(CompoundSaysAll(said, 0, {state.object, "is not known"})) << CompoundBracketed(said);
      EXPECT_EQ(Judged(sweep::PeerAnswers::Held, first, said, ""), "") << CompoundBracketed(said);
      EXPECT_EQ(CompoundEditorShows(app->GetStore(), state), before);
      // The answers go, the holder's update meets the rule, and one request
      // asked after them is answered last.
      NxSetIdleHandler(nullptr);
      first = Count();
      ASSERT_EQ("ok", server->Command(CompoundRule(c.update, 0, close)));
      ASSERT_EQ("ok", server->Command("holdall off"));
      ASSERT_EQ("ok", server->Command("release"));
      HeldOfState shownAtClose;
      // No folder for the close's copy: where the data folder and the
      // temporary folder would go stands a file.
      const std::string noFolder = reg.dir() + "/not-a-folder";
      std::optional<ScopedDataHome> noDataHome;
      const char *hadTmp = getenv("TMPDIR");
      const std::string tmpWas = hadTmp ? hadTmp : "";
      NxDialogScript dialogs;
      if (end == End::ClosedThenExit) {
        std::ofstream(noFolder) << "a file";
        noDataHome.emplace(noFolder);
        setenv("TMPDIR", noFolder.c_str(), 1);
        dialogs.Expect(NX_IDD_FOLDER, [](NxDialogDriver &d) { d.ChooseFile(nullptr); });
      }
      {
        Boxes later;
        later.atClose = [&] { shownAtClose = CompoundEditorShows(app->GetStore(), state); };
        session->SendCommand("sweep-sync", nullptr, nullptr, 1, 1, 0, 1);
        NxUiDriver::Settle();
        said = later.texts;
      }
      if (end == End::ClosedThenExit) {
        noDataHome.reset();
        if (hadTmp)
          setenv("TMPDIR", tmpWas.c_str(), 1);
        else
          unsetenv("TMPDIR");
        const std::string all = CompoundBracketed(said);
        ASSERT_EQ(dialogs.Remaining(), 0u) << "no folder was asked for: " << all;
        ASSERT_TRUE(app->m_serverDisconnected) << all;
        ASSERT_NE(app->GetMainFrame(), nullptr) << "the editor ended with the work no folder took: " << all;
        ASSERT_EQ(CompoundKeptFolder(said), "") << all;
        // Room made, the person ends the editor: the work goes into the
        // recovery folder now, in the end's copy.
        std::vector<std::string> atEnd;
        {
          Boxes ending;
          ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_APP_EXIT));
          NxUiDriver::Settle();
          atEnd = ending.texts;
        }
        const std::string ended = CompoundBracketed(atEnd);
        EXPECT_EQ(app->GetMainFrame(), nullptr) << "the editor did not end: " << ended;
        ASSERT_NO_FATAL_FAILURE(Finish());
        const std::string folder = CompoundKeptFolder(atEnd);
        ASSERT_NE(folder, "") << "no copy kept at the end: " << ended;
        const HeldOfState copy = CompoundFilesHold(folder, state);
        // The server made the removal: the copy holds it, or holds
        // everything as before and its box names it as not in it.
        const bool lacks = CompoundSaysInClause(atEnd, 0, "Not in it: the removal of",
                                                std::string(state.object) + ", which the server made");
        EXPECT_TRUE(copy == HeldOfState{} || (lacks && copy == before))
            << "the end's copy holds " << Described(copy) << ": " << ended;
        continue;
      }
      const std::string all = CompoundBracketed(said);
      if (getenv("NX_SWEEP_TRACE"))
        std::cout << state.object << (close ? " late, closed at " : " late, refused at ") << c.update << ": " << all
                  << "\n";
      const HeldOfState held = CompoundFilesHold(served, state);
      if (!close) {
        ExpectRefusedAsBefore(held, CompoundEditorShows(app->GetStore(), state), before, Described, first, said,
                              {"Taken back", state.object});
        ASSERT_NO_FATAL_FAILURE(Finish());
        continue;
      }
      ASSERT_TRUE(app->m_serverDisconnected) << all;
      // What the editor holds once the close was told.
      const HeldOfState shownAfter = CompoundEditorShows(app->GetStore(), state);
      ASSERT_NO_FATAL_FAILURE(Finish());
      const size_t afterClose = CompoundAfterCloseBox(said);
      ASSERT_NE(afterClose, 0u) << "no box says the server is disconnected: " << all;
      for (const Holder &h : state.holders) {
        EXPECT_TRUE(CompoundSaysAll(said, afterClose, {"is not known", "the update of " + std::string(h.name)}))
            << "no box says what became of " << h.name << "'s update: " << all;
      }
      const std::string folder = CompoundKeptFolder(said);
      EXPECT_NE(folder, "") << "no copy kept; the boxes: " << all;
      if (!folder.empty()) {
        const HeldOfState copy = CompoundFilesHold(folder, state);
        EXPECT_EQ(CompoundCopyByTheWords(state, copy, before, said, afterClose,
                                         CompoundUpdatedHolders(server->Requests(), first, state)),
                  "")
            << all;
        EXPECT_TRUE(copy == shownAtClose ||
                    CompoundSaysAll(said, afterClose, {"Not in it: the removal of " + std::string(state.object)}))
            << "the copy holds " << Described(copy) << ", the editor showed " << Described(shownAtClose)
            << ", and the copy's box names nothing it lacks: " << all;
        // The editor holds what the copy holds: the removal, or, the copy
        // naming it as not in it, the object and its holders as before.
        if (CompoundSaysInClause(said, afterClose, "Not in it: the removal of",
                                 std::string(state.object) + ", which the server made")) {
          EXPECT_EQ(shownAfter, before) << "the editor holds " << Described(shownAfter) << ": " << all;
        } else {
          EXPECT_EQ(shownAfter, copy) << "the editor holds " << Described(shownAfter) << ": " << all;
        }
      }
    }
}

// An object's removal whose own request the server takes in time, while a
// later part's answer comes only after its time-out ("No response", the
// not-known box): alice's group All Users (ops after it), ops's user alice
// (All Users before her), partner-gw's secret with branch-gw (its removal and
// branch-gw's list after it) and branch-gw's list. Nothing after that part
// is sent before its answer; the object and what names it stay here as
// they were, and the box names what was not sent. Answered taken, the rest
// follows, and the server and the editor hold the removal whole. Refused,
// the change goes back, on the server and here, in one box that says what
// was refused and what went back. Closed while it waits, the copy holds
// what the editor shows and its box names the removal it lacks.
TEST_F(CompoundChangeSweep, HeldRemovalPartHoldsItsRest)
{
  const ScopedDataHome dataFolder(reg.dir() + "/data");
  struct Case {
    const char *object;
    const char *part;     // the subject of the part held
    const char *holder;   // whose part it is
    const char *notSent;  // a part after it, named as not sent (null: none)
  };
  const Case cases[] = {
      {"alice", "set-user-group", "All Users", "the update of ops"},
      {"ops", "set-user", "alice", nullptr},
      {"partner-gw", "get-isakmp-key", "branch-gw", "the removal of the secret branch-gw shares with partner-gw"},
      {"partner-gw", "modify-net-obj", "branch-gw", nullptr},
  };
  enum class Then { Taken, Refused, Closed };
  for (const Case &c : cases)
    for (const Then then : {Then::Taken, Then::Refused, Then::Closed}) {
      const RemovalState &state = RemovalStateOf(c.object);
      ASSERT_STREQ(state.object, c.object);
      SCOPED_TRACE(std::string(state.name) + ", " + c.part + " held, then " +
                   (then == Then::Taken ? "taken" : then == Then::Refused ? "refused" : "the connection closed"));
      std::string served;
      ASSERT_TRUE(StartOn(state, served));
      const HeldOfState before = CompoundFilesHold(served, state);
      ASSERT_EQ(before.naming.size(), state.holders.size()) << Described(before);
      CNxSession *session = GetSession();
      ASSERT_NE(session, nullptr);
      const IdleHandlerBack idleBack;
      std::vector<std::string> said;
      size_t first = 0;
      // The part's own subject, not one it begins (set-user of set-user-group).
      const std::string held = std::string(":subject (") + c.part + ")";
      {
        Person person(state);
        person.armed = [&] {
          first = Count();
          // Taken: the server does each request and holds its answer;
          // refused: its rule holds the refusal of the part.
          ASSERT_EQ("ok", server->Command(then == Then::Refused ? std::string("rule subject=") + c.part +
                                                                      " count=1 mode=hold" + kCompoundRefusal
                                                                : std::string("holdall on")));
          TimeOutEachRequestOnceHeld(session, held.c_str(), true);
        };
        bool picked = false;
        said = PickAnsweringBoxes(state.manager, picked);
        ASSERT_TRUE(picked);
        ASSERT_TRUE(person.removalGiven);
      }
      NxSetIdleHandler(nullptr);
      const std::string all = CompoundBracketed(said);
      if (getenv("NX_SWEEP_TRACE"))
        std::cout << state.object << ", " << c.part << " held:" << CompoundSpaced(SubjectsFrom(first)) << ": " << all
                  << "\n";
      const std::vector<std::string> sent = SubjectsFrom(first);
      EXPECT_TRUE(!sent.empty() && sent.back() == c.part)
          << "sent after the part held:" << CompoundSpaced(sent) << "; the boxes: " << all;
      EXPECT_TRUE(CompoundSaysAll(said, 0, {"is not known", "It took the removal of " + std::string(c.object)}))
          << all;
      if (c.notSent) {
        EXPECT_TRUE(CompoundSaysInClause(said, 0, "Not sent:", c.notSent)) << all;
      }
      EXPECT_EQ(Judged(sweep::PeerAnswers::Held, first, said, ""), "") << all;
      // Until the answer the editor holds the object and what names it as
      // before.
      EXPECT_EQ(CompoundEditorShows(app->GetStore(), state), before)
          << "the editor: " << Described(CompoundEditorShows(app->GetStore(), state));
      first = Count();
      std::vector<std::string> later;
      HeldOfState shownAtClose;
      {
        Boxes boxes;
        boxes.atClose = [&] { shownAtClose = CompoundEditorShows(app->GetStore(), state); };
        ASSERT_EQ("ok", server->Command("holdall off"));
        if (then == Then::Closed) {
          ASSERT_EQ(0u, server->Command("close").rfind("ok", 0));
          NxUiDriver::SettleUntil([&] { return app->m_serverDisconnected; });
        } else {
          ASSERT_EQ("ok", server->Command("release"));
          ASSERT_EQ(0, session->SendCommand("sweep-sync", nullptr, nullptr, 1, 1, 0, 1));
          NxUiDriver::Settle();
        }
        later = boxes.texts;
      }
      const std::string more = CompoundBracketed(later);
      if (getenv("NX_SWEEP_TRACE"))
        std::cout << "  then:" << CompoundSpaced(SubjectsFrom(first)) << ": " << more << "\n";
      const HeldOfState there = CompoundFilesHold(served, state);
      if (then == Then::Taken) {
        EXPECT_TRUE(later.empty()) << more;
        // The server keeps a user group its stored rules name, whole, until
        // they are saved without it.
        if (!there.listed) {
          EXPECT_EQ(there.naming, std::set<std::string>()) << "on the server: " << Described(there);
        }
        EXPECT_TRUE(!there.listed || strcmp(c.object, "ops") == 0) << "on the server: " << Described(there);
        EXPECT_EQ(CompoundEditorShows(app->GetStore(), state), HeldOfState{})
            << "the editor: " << Described(CompoundEditorShows(app->GetStore(), state));
      } else if (then == Then::Refused) {
        ExpectRefusedAsBefore(there, CompoundEditorShows(app->GetStore(), state), before, Described, first, later,
                              {"The server refused " + std::string(c.object == std::string("partner-gw") &&
                                                                           c.part == std::string("get-isakmp-key")
                                                                       ? "the read of the secret"
                                                                       : "the update of " + std::string(c.holder)),
                               "Taken back", "the removal of " + std::string(c.object)});
      } else {
        ASSERT_TRUE(app->m_serverDisconnected) << more;
        const std::string folder = CompoundKeptFolder(later);
        EXPECT_NE(folder, "") << "no copy kept; the boxes: " << more;
        EXPECT_TRUE(CompoundSaysAll(later, 0, {"Not in it: the removal of " + std::string(c.object) +
                                               ", which the server made"}))
            << more;
        if (!folder.empty()) {
          EXPECT_EQ(CompoundFilesHold(folder, state), before) << more;
        }
        EXPECT_EQ(shownAtClose, before) << "the editor showed " << Described(shownAtClose);
      }
      ASSERT_NO_FATAL_FAILURE(Finish());
    }
}

// echo-request's removal answered only after its time-out ("No response",
// the not-known box); its manager opened again, and while it stands the
// answer comes (taken in only once the window closes), then the connection
// closes. The server answered that it removed echo-request: the copy's box
// never calls that removal not known; it names it as made by the server
// and not in the copy, which holds echo-request and its group as before.
TEST_F(CompoundChangeSweep, LateRemovalAnsweredUnderAWindowThenClosed)
{
  const ScopedDataHome dataFolder(reg.dir() + "/data");
  const RemovalState &state = RemovalStateOf("echo-request");
  std::string served;
  ASSERT_TRUE(StartOn(state, served));
  const HeldOfState before = CompoundFilesHold(served, state);
  ASSERT_EQ(before.naming.size(), state.holders.size()) << Described(before);
  CNxSession *session = GetSession();
  ASSERT_NE(session, nullptr);
  // An edit not saved, so that the close keeps a copy.
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_RULE_ADD_BOTTOM));
  NxUiDriver::Settle();
  const IdleHandlerBack idleBack;
  {
    Person person(state);
    person.armed = [&] {
      ASSERT_EQ("ok", server->Command("holdall on"));
      TimeOutEachRequestOnceHeld(session);
    };
    bool picked = false;
    const std::vector<std::string> said = PickAnsweringBoxes(state.manager, picked);
    ASSERT_TRUE(picked);
    ASSERT_TRUE(person.removalGiven);
    ASSERT_TRUE(CompoundSaysAll(said, 0, {"whether it removed echo-request is not known"})) << CompoundBracketed(said);
  }
  NxSetIdleHandler(nullptr);
  ASSERT_EQ("ok", server->Command("holdall off"));
  struct UnderTheManager : CompoundPersonHook {
    std::function<void()> meanwhile;
    bool stood = false;
    void RunModal(CWnd *wnd, UINT templateId) override
    {
      if (templateId == IDD_ADD_OBJECT && !stood) {
        stood = true;
        meanwhile();
      }
      NxDialogDriver d(wnd);
      if (d.IsOpen())
        d.Click(IDCANCEL);
    }
  } person;
  bool listedUnder = false;
  person.meanwhile = [&] {
    ASSERT_EQ("ok", server->Command("release"));
    ASSERT_EQ(0, session->SendCommand("sweep-sync", nullptr, nullptr, 1, 1, 0, 1));
    NxUiDriver::Settle();
    listedUnder = CompoundEditorShows(app->GetStore(), state).listed;
    ASSERT_EQ(0u, server->Command("close").rfind("ok", 0));
    NxUiDriver::SettleUntil([&] { return app->m_serverDisconnected; });
  };
  bool picked = false;
  const std::vector<std::string> said = PickAnsweringBoxes(state.manager, picked);
  ASSERT_TRUE(picked);
  ASSERT_TRUE(person.stood);
  const std::string all = CompoundBracketed(said);
  EXPECT_TRUE(listedUnder) << "the answer was taken in under the manager";
  ASSERT_TRUE(app->m_serverDisconnected) << all;
  ASSERT_NO_FATAL_FAILURE(Finish());
  const size_t afterClose = CompoundAfterCloseBox(said);
  ASSERT_NE(afterClose, 0u) << "no box says the server is disconnected: " << all;
  const std::string folder = CompoundKeptFolder(said);
  ASSERT_NE(folder, "") << "no copy kept; the boxes: " << all;
  EXPECT_FALSE(CompoundSaysAll(said, afterClose, {"echo-request", "Whether the server made it is not known"})) << all;
  EXPECT_TRUE(CompoundSaysAll(said, afterClose, {"Not in it: the removal of echo-request, which the server made"}))
      << all;
  EXPECT_EQ(CompoundFilesHold(folder, state), before);
}

// corp-lan, which rule 1 names, with nothing else unsaved: its removal
// answered "removed", or a comment typed on its sheet whose save the server
// refuses, each only after its time-out; the answer let go while a window
// stands (its manager opened again, Print Preview, the Manage menu), and
// the connection closed before the window does. The close takes the answer
// in before its copy and its boxes, as the end does: the copy holds what
// the editor holds once it is (no corp-lan and no rule naming it; corp-lan
// without the refused comment), and the refusal's box comes before the
// close's. Until then nothing was taken from under the window.
TEST_F(CompoundChangeSweep, LateAnswerUnderAWindowTakenInBeforeTheClose)
{
  const ScopedDataHome dataFolder(reg.dir() + "/data");
  const RemovalState corpLan{"corp-lan, named in rule 1", ID_MANAGE_NETOBJ, "corp-lan", NXCAT_NETOBJ, "objects.nxs",
                             "netobj", {}};
  constexpr const char *kTyped = "typed before the refusal";
  enum class Late { Removed, RemovedWithRest, SaveRefused };
  enum class Under { Manager, Preview, Menu };
  // What ends the row: the server's close, or a Save under the window.
  enum class Then { Close, CtrlS, ToolSave };
  struct Row {
    const char *name;
    Late late;
    Under under;
    Then then = Then::Close;
  };
  const Row rows[] = {
      {"removed, under its manager", Late::Removed, Under::Manager},
      {"removed, under Print Preview", Late::Removed, Under::Preview},
      {"removed, under the Manage menu", Late::Removed, Under::Menu},
      {"web-srv, a member of dmz-servers, removed, under Print Preview", Late::RemovedWithRest, Under::Preview},
      {"its save refused, under its manager", Late::SaveRefused, Under::Manager},
      {"its save refused, under Print Preview", Late::SaveRefused, Under::Preview},
      {"its save refused, under the Manage menu", Late::SaveRefused, Under::Menu},
      {"removed, under Print Preview, Ctrl+S", Late::Removed, Under::Preview, Then::CtrlS},
      {"its save refused, under Print Preview, the tool bar's Save", Late::SaveRefused, Under::Preview,
       Then::ToolSave},
  };
  // The server's corp-lan in folder (null: not listed), and its comment.
  auto commentIn = [](const std::string &folder) -> std::optional<std::string> {
    NxSet *top = CompoundReadFile(folder, "objects.nxs");
    NxSet *object = top ? CompoundElementNamed(top->Find(NxAtom("netobj")), "corp-lan") : nullptr;
    std::optional<std::string> comment;
    if (object) {
      const char *text = GetAttrString(object, NxAtom("comments"));
      comment = text ? text : "";
    }
    if (top)
      nxset_release(top);
    return comment;
  };
  auto rulesIn = [](const std::string &folder) {
    std::ifstream in(folder + "/rules.nxs");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::string served;
    const RemovalState &state = row.late == Late::RemovedWithRest ? RemovalStateOf("web-srv") : corpLan;
    ASSERT_TRUE(StartOn(state, served));
    const HeldOfState before = CompoundFilesHold(served, state);
    ASSERT_NE(rulesIn(served).find("corp-lan"), std::string::npos) << "no rule names corp-lan";
    CNxSession *session = GetSession();
    ASSERT_NE(session, nullptr);
    const IdleHandlerBack idleBack;
    if (row.late != Late::SaveRefused) {
      Person person(state);
      person.armed = [&] {
        ASSERT_EQ("ok", server->Command("holdall on"));
        TimeOutEachRequestOnceHeld(session);
      };
      bool picked = false;
      const std::vector<std::string> said = PickAnsweringBoxes(ID_MANAGE_NETOBJ, picked);
      ASSERT_TRUE(picked);
      ASSERT_TRUE(person.removalGiven);
      ASSERT_TRUE(CompoundSaysAll(said, 0, {"whether it removed " + std::string(state.object) + " is not known"}))
          << CompoundBracketed(said);
      ASSERT_EQ("ok", server->Command("holdall off"));
    } else {
      // Network Objects > corp-lan > Edit, a comment typed and OK'd, its
      // save held and refused.
      struct Commenting : CompoundPersonHook {
        std::function<void()> armed;
        bool given = false;
        void RunModal(CWnd *wnd, UINT templateId) override
        {
          NxDialogDriver d(wnd);
          if (templateId == IDD_ADD_OBJECT) {
            CompoundPressInManager(wnd, d, "corp-lan", IDC_ADDOBJ_EDIT);
            return;
          }
          CWnd *comment = given ? nullptr : OkEveryWindow::FieldAfterLabel(wnd, "Comment:");
          if (comment) {
            given = true;
            NxUiDriver ui(wnd);
            ui.KeyIn(comment->GetDlgCtrlID(), 'A', MK_CONTROL);
            ui.Type(kTyped);
            armed();
            ui.Click(IDOK);
          }
          if (d.IsOpen())
            d.Click(IDCANCEL);
        }
      } person;
      person.armed = [&] {
        ASSERT_EQ("ok", server->Command("rule subject=modify-net-obj count=1 mode=hold" +
                                        std::string(kCompoundRefusal)));
        TimeOutEachRequestOnceHeld(session, "modify-net-obj");
      };
      bool picked = false;
      const std::vector<std::string> said = PickAnsweringBoxes(ID_MANAGE_NETOBJ, picked);
      ASSERT_TRUE(picked);
      ASSERT_TRUE(person.given) << CompoundBracketed(said);
      ASSERT_EQ(CompoundCountHolding(said, kCompoundReason), 0u) << CompoundBracketed(said);
    }
    NxSetIdleHandler(nullptr);
    // The answer comes while the window stands, and waits there; then the
    // connection closes.
    bool waitedUnder = false;
    std::vector<std::string> said;
    {
      Boxes boxes;
      auto meanwhile = [&] {
        ASSERT_EQ("ok", server->Command("release"));
        ASSERT_EQ(0, session->SendCommand("sweep-sync", nullptr, nullptr, 1, 1, 0, 1));
        NxUiDriver::Settle();
        const std::optional<std::string> shown = [&]() -> std::optional<std::string> {
          CNxObject *o = app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup(state.object);
          if (!o)
            return std::nullopt;
          const char *text = GetAttrString(o->GetSet(), NxAtom("comments"));
          return std::string(text ? text : "");
        }();
        waitedUnder = shown && (row.late != Late::SaveRefused || *shown == kTyped);
        switch (row.then) {
        case Then::Close:
          ASSERT_EQ(0u, server->Command("close").rfind("ok", 0));
          NxUiDriver::SettleUntil([&] { return app->m_serverDisconnected; });
          break;
        case Then::CtrlS:
          NxUiDriver(app->GetMainFrame()).Key('S', MK_CONTROL);
          break;
        case Then::ToolSave:
          EXPECT_TRUE(NxUiDriver(app->GetMainFrame()).PressToolButton(ID_FILE_SAVE));
          break;
        }
        NxUiDriver::Settle();
      };
      switch (row.under) {
      case Under::Manager: {
        struct UnderTheManager : CompoundPersonHook {
          std::function<void()> meanwhile;
          bool stood = false;
          void RunModal(CWnd *wnd, UINT templateId) override
          {
            if (templateId == IDD_ADD_OBJECT && !stood) {
              stood = true;
              meanwhile();
            }
            NxDialogDriver d(wnd);
            if (d.IsOpen())
              d.Click(IDCANCEL);
          }
        } person;
        person.meanwhile = meanwhile;
        EXPECT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_NETOBJ));
        EXPECT_TRUE(person.stood);
        break;
      }
      case Under::Preview:
        EXPECT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_RULE_PRINT_PREVIEW));
        NxUiDriver::Settle();
        meanwhile();
        break;
      case Under::Menu: {
        const std::vector<std::string> titles = sweep::MenuTitles(app->GetMainFrame());
        const auto manage = std::find(titles.begin(), titles.end(), "Manage");
        ASSERT_NE(manage, titles.end());
        EXPECT_TRUE(sweep::OpenMenu(app->GetMainFrame(), size_t(manage - titles.begin()), meanwhile));
        break;
      }
      }
      NxUiDriver::Settle();
      said = boxes.texts;
    }
    const std::string all = CompoundBracketed(said);
    EXPECT_TRUE(waitedUnder) << "the answer was taken in under the window";
    if (row.then != Then::Close) {
      // The Save takes the answer in first: the server's rules name no
      // corp-lan it removed, and it keeps no comment it refused, nor does
      // a box speak of a Save made while the answer was out.
      EXPECT_FALSE(app->m_serverDisconnected) << all;
      if (row.late == Late::Removed) {
        EXPECT_EQ(commentIn(served), std::nullopt) << "the server lists corp-lan";
        EXPECT_EQ(rulesIn(served).find("corp-lan"), std::string::npos) << "the stored rules name corp-lan";
      } else {
        EXPECT_NE(commentIn(served), std::optional<std::string>(kTyped)) << "the Save stored the refused comment";
        EXPECT_EQ(CompoundCountHolding(said, "while the answer was out"), 0u) << all;
        EXPECT_EQ(CompoundCountHolding(said, kCompoundReason), 1u) << all;
      }
      for (CWnd *open : NxUiDriver::OpenWindows())
        if (dynamic_cast<CPreviewView *>(open)) {
          NxUiDriver(open).Click(NX_ID_PREVIEW_CLOSE);
          NxUiDriver::Settle();
        }
      ASSERT_NO_FATAL_FAILURE(Finish());
      continue;
    }
    ASSERT_TRUE(app->m_serverDisconnected) << all;
    ASSERT_NO_FATAL_FAILURE(Finish());
    const size_t afterClose = CompoundAfterCloseBox(said);
    ASSERT_NE(afterClose, 0u) << "no box says the server is disconnected: " << all;
    const std::string folder = CompoundKeptFolder(said);
    if (row.late == Late::RemovedWithRest) {
      // dmz-servers cannot follow now: the copy holds both as before, and
      // names the removal as made by the server and not in it.
      EXPECT_NE(folder, "") << "no copy kept; the boxes: " << all;
      EXPECT_TRUE(CompoundSaysAll(said, afterClose, {"Not in it: the removal of web-srv, which the server made"}))
          << all;
      if (!folder.empty()) {
        EXPECT_EQ(CompoundFilesHold(folder, state), before) << all;
      }
    } else if (row.late == Late::Removed) {
      // The server removed corp-lan: the copy holds the rules without it.
      EXPECT_NE(folder, "") << "no copy kept; the boxes: " << all;
      if (!folder.empty()) {
        EXPECT_EQ(commentIn(folder), std::nullopt) << "the copy lists corp-lan";
        EXPECT_EQ(rulesIn(folder).find("corp-lan"), std::string::npos) << "the copy's rules name corp-lan";
      }
    } else {
      // The refusal is said before the close, and nothing after it says
      // what was taken back; what the copy holds of corp-lan (when one was
      // needed) is what the server holds.
      const auto refusal = std::find_if(said.begin(), said.end(), [](const std::string &t) {
        return t.find(kCompoundReason) != std::string::npos;
      });
      EXPECT_TRUE(refusal != said.end() && size_t(refusal - said.begin()) < afterClose - 1)
          << "the refusal is not said before the close: " << all;
      for (size_t i = afterClose; i < said.size(); ++i)
        EXPECT_EQ(said[i].find("Taken back"), std::string::npos) << "said after the close: " << all;
      if (!folder.empty()) {
        EXPECT_EQ(commentIn(folder), commentIn(served)) << all;
      }
      EXPECT_NE(commentIn(served), std::optional<std::string>(kTyped)) << "the server took the refused comment";
    }
  }
}

// An end signal while the update of echo-request's service group waits
// for its answer, the server having taken echo-request's removal: a row of
// its own, run in a process of its own.
const EndRow kCompoundEndRows[] = {
    {EndWay::Term, true, "SIGTERM while echo-only's update waits", false, EndWork::Unsaved},
};

// As the editor's main ends it on a signal.
void CompoundEndOnSignal()
{
  if (CRulewrightApp *running = RwGetApp())
    running->EndWithoutAsking();
  else
    PostQuitMessage(0);
}

// The child a parent starts again in a process of its own for a row of
// Rows: the editor ended on the row's signal as its main ends it.
template <const auto &Rows>
class CompoundEndChild : public CompoundChangeSweep {
protected:
  const EndRow *row = EndRowOfThisChild(Rows);
  void SetUp() override
  {
    WatchEndSignalsForRow(row, CompoundEndOnSignal);
    CompoundChangeSweep::SetUp();
  }
  // The child's start on state (the server's folder in served): its
  // standard error in a file and its folders told to the parent, and a
  // rule added, as other unsaved work.
  void StartChildOn(const RemovalState &state, std::string &served)
  {
    const std::string said = reg.dir() + "/stderr.txt";
    ASSERT_TRUE(StderrToFile(said));
    ASSERT_TRUE(StartOn(state, served));
    SayToParent("file " + said);
    SayToParent("folders " + reg.dir());
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_RULE_ADD_BOTTOM));
  }
};

using CompoundChangeSweepChild = CompoundEndChild<kCompoundEndRows>;

// The child: a rule added (other unsaved work), Services > echo-request >
// Remove > Yes with the server holding its group's update; once the server
// has it, the parent's signal, taken in the update's wait. Standard error
// goes to a file.
TEST_F(CompoundChangeSweepChild, RemovesEchoRequestAndWaitsAtItsGroup)
{
  if (!row)
    GTEST_SKIP() << "run by CompoundChangeSweep.EndSignalWhileTheGroupsUpdateWaits in a process of its own";
  const ScopedDataHome dataFolder(reg.dir() + "/data");
  const RemovalState &state = RemovalStateOf("echo-request");
  std::string served;
  ASSERT_NO_FATAL_FAILURE(StartChildOn(state, served));
  ASSERT_EQ("ok", server->Command("rule subject=modify-srv-obj mode=hold"));
  const IdleHandlerBack idleBack;
  bool acted = false;
  NxSetIdleHandler([&](LONG) {
    if (!acted && RequestCount("modify-srv-obj") > 0) {
      acted = true;
      ActToEnd(*row, app->GetMainFrame());
    } else if (acted && NxEndSignalReplyDeadline() >= 0 && NxNowMs() <= NxEndSignalReplyDeadline()) {
      // The wait that took the signal holds on to the good-bye bound.
      clock.Advance(NxEndSignalReplyDeadline() - NxNowMs() + 1);
    }
    return FALSE;
  });
  Boxes shown;
  Person person(state);
  NxUiDriver(app->GetMainFrame()).PickMenu(state.manager);
  NxSetIdleHandler(nullptr);
  EXPECT_TRUE(acted) << "the group's update was never sent";
  const int code = app->Run();
  app.reset();
  EndRowChildExit(code);
}

// The server took echo-request's removal and holds the update of its group
// when the end signal comes. What the end says on standard error and the
// copy agree: the copy holds the removal (echo-request gone, named by
// none), or the words name it as made by the server and not in the copy,
// which then holds echo-request and its group as before; never "not known".
TEST_F(CompoundChangeSweep, EndSignalWhileTheGroupsUpdateWaits)
{
  HeldOfState before;
  before.listed = true;
  before.naming = {"echo-only"};
  RunEndRows("CompoundChangeSweepChild.RemovesEchoRequestAndWaitsAtItsGroup", kCompoundEndRows, false,
             [&](const EndRow &, const std::string &text) {
               if (getenv("NX_SWEEP_TRACE"))
                 std::cout << "at the end: " << text << "\n";
               const std::string kept = "rulewright: " + std::string(kCompoundKept);
               const size_t at = text.find(kept);
               ASSERT_NE(at, std::string::npos) << "no copy kept: " << text;
               const size_t from = at + kept.size();
               const std::string folder = text.substr(from, text.find('\n', from) - from);
               const HeldOfState copy = CompoundFilesHold(folder, RemovalStateOf("echo-request"));
               const bool lacks =
                   text.find("Not in it: the removal of echo-request, which the server made") != std::string::npos;
               EXPECT_TRUE(copy == HeldOfState{} || (lacks && copy == before))
                   << "the copy holds " << Described(copy) << ": " << text;
               EXPECT_EQ(text.find("Whether the server made it is not known"), std::string::npos) << text;
             });
}

// ops's OK with alice taken out, its read of alice refused; alice's OK with
// ops left on her Groups page, its read of ops refused. Afterwards ops
// holds alice exactly when alice names ops, on the server and here, and
// one box gives the server's reason.
TEST_F(CompoundChangeSweep, RefusedReadLeavesNoHalfMembership)
{
  struct Case {
    const char *name;
    const char *object;
    const char *read;
  };
  const Case cases[] = {{"Users > ops > Edit, alice taken out", "ops", "get-user"},
                        {"Users > alice > Edit, Groups: ops left", "alice", "get-user-group"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const RemovalState plain{c.name, ID_MANAGE_USERS, c.object, NXCAT_USERS, "users.nxs", nullptr, {}};
    std::string served;
    ASSERT_TRUE(StartOn(plain, served));
    ASSERT_EQ(CompoundOpsAndAlice(served), std::make_pair(true, true));
    struct EditOne : CompoundPersonHook {
      const char *object;
      std::function<void()> arm;
      bool given = false;
      void RunModal(CWnd *wnd, UINT templateId) override
      {
        NxDialogDriver d(wnd);
        if (templateId == IDD_ADD_OBJECT) {
          CompoundPressInManager(wnd, d, object, IDC_ADDOBJ_EDIT);
          return;
        }
        if (given) {
          d.Click(IDCANCEL);
          return;
        }
        given = true;
        if (templateId == IDD_GROUP_PROPERTIES) {
          ClickListBoxName(d, IDC_GROUP_IN, "alice");
          NxUiDriver(wnd).Click(IDC_GROUP_REMOVE);
        } else {
          PickSheetTab(d, "Groups");
          CWnd *page = d.Sheet() ? d.Sheet()->GetActivePage() : wnd;
          NxDialogDriver groups(page);
          ClickListBoxName(groups, IDC_USRGRP_MEMBER, "ops");
          NxUiDriver(page).Click(IDC_USRGRP_DELETE);
        }
        arm();
        NxUiDriver(wnd).Click(IDOK);
        if (d.IsOpen())
          d.Click(IDCANCEL);
      }
    } person;
    person.object = c.object;
    person.arm = [&] {
      ASSERT_EQ("ok", server->Command(std::string("rule subject=") + c.read + kCompoundRefusal));
    };
    bool picked = false;
    const std::vector<std::string> said = PickAnsweringBoxes(ID_MANAGE_USERS, picked);
    ASSERT_TRUE(picked);
    ASSERT_TRUE(person.given);
    const std::string all = CompoundBracketed(said);
    EXPECT_EQ(CompoundCountHolding(said, kCompoundReason), 1u) << all;
    // The box names the part that went through and went back, not only the
    // refused read.
    EXPECT_TRUE(CompoundSaysAll(said, 0, {kCompoundReason, "Taken back", "the save of " + std::string(c.object)}))
        << all;
    if (getenv("NX_SWEEP_TRACE"))
      std::cout << c.name << ": " << all << "\n";
    const auto held = CompoundOpsAndAlice(served);
    EXPECT_EQ(held.first, held.second) << "on the server, ops holds alice: " << held.first
                                       << ", alice names ops: " << held.second << "; " << all;
    const auto shown = CompoundOpsAndAliceShown(app->GetStore());
    EXPECT_EQ(shown.first, shown.second) << "in the editor, ops holds alice: " << shown.first
                                         << ", alice names ops: " << shown.second;
    EXPECT_EQ(shown, held) << "the editor shows another membership than the server holds";
    ASSERT_NO_FATAL_FAILURE(Finish());
  }
}

// Users > ops > Edit, alice taken out, OK, its save refused by its late
// answer: ops goes back here too, holding alice as the server still does,
// and alice, whose update waited for that answer, still names ops: one box
// says what was refused and what went back.
TEST_F(CompoundChangeSweep, HeldGroupEditRefusedLateGoesBack)
{
  const IdleHandlerBack idleBack;
  OpsEditGiven given;
  ASSERT_NO_FATAL_FAILURE(GiveOpsEditToBeRefusedLate(given));
  const std::string &served = given.served;
  CNxSession *const session = given.session;
  EXPECT_EQ(CompoundSpaced(SubjectsFrom(given.first)), " set-user-group") << CompoundBracketed(given.said);
  std::vector<std::string> later;
  ASSERT_NO_FATAL_FAILURE(LetHeldAnswersGo(session, later));
  EXPECT_EQ(later.size(), 1u) << CompoundBracketed(later);
  ExpectOpsEditTakenBack(served, later);
}

// Whether the server's (or a copy's) objects name a network object.
bool CompoundNetObjListed(const std::string &folder, const char *name)
{
  const RemovalState netobj{"", 0, name, NXCAT_NETOBJ, "objects.nxs", "netobj", {}};
  return CompoundFilesHold(folder, netobj).listed;
}

// The names in a cell of the rule whose comment is comment, in the rule
// base called base of doc, as the grid shows them ("Any" for an empty
// cell; "<no rule base>", "<no rule>" when there is none).
std::string CompoundRuleCell(CNxRulesDoc *doc, const char *base, const char *comment, int cell)
{
  for (int i = 0; doc && i < doc->GetRuleBaseCount(0); ++i) {
    CRuleBase *rules = doc->GetRuleBase(i, 0);
    if (!rules || rules->GetName() != base)
      continue;
    for (int t = 0; t < rules->GetTabCount(); ++t)
      for (int r = 0; r < rules->GetTab(t)->GetRuleCount(); ++r) {
        CNxRuleGeneral *rule = rules->GetTab(t)->GetRule(r);
        if (!rule || rule->GetComment() != comment || !rule->GetCell(cell))
          continue;
        std::string names;
        for (int k = 0; k < rule->GetCell(cell)->GetCount(); ++k)
          names += (names.empty() ? "" : " ") + std::string(rule->GetCell(cell)->GetAt(k)->GetName());
        return names.empty() ? "Any" : names;
      }
    return "<no rule>";
  }
  return "<no rule base>";
}

// The names in a cell of the grid's row (as CompoundRuleCell gives them).
std::string CompoundCellOfRow(CNxRulesView *grid, int row, int cell)
{
  CNxRuleGeneral *rule = grid && row < grid->GetRuleCount() ? grid->GetRule(row) : nullptr;
  if (!rule || !rule->GetCell(cell))
    return "<no rule>";
  std::string names;
  for (int k = 0; k < rule->GetCell(cell)->GetCount(); ++k)
    names += (names.empty() ? "" : " ") + std::string(rule->GetCell(cell)->GetAt(k)->GetName());
  return names.empty() ? "Any" : names;
}

// The rule grids as a person sees them: each grid's pixels, and its rules'
// cells as text, so that a comparison says what differs rather than that
// some picture did.
struct CompoundGridsDrawn {
  struct Grid {
    size_t picture = 0;  // the picture's hash: the comparison's verdict
    CRect client;
    std::vector<COLORREF> pixels;
    std::vector<std::pair<int, int>> rowSpans;  // each rule's top and bottom, client coordinates
    std::vector<std::string> rows;             // each rule's Source, Destination and Service
  };
  std::vector<Grid> grids;
};

CompoundGridsDrawn CompoundGridsNow()
{
  CompoundGridsDrawn drawn;
  for (CNxRulesView *grid : RwRulesDocGrids()) {
    CompoundGridsDrawn::Grid g;
    g.picture = NxWindowPictureHash(grid);
    grid->GetClientRect(&g.client);
    g.pixels = NxWindowPixels(grid, g.client);
    for (int r = 0; r < grid->GetRuleCount(); ++r) {
      const CRect cell = grid->GetCellRect(r, 1);
      g.rowSpans.emplace_back(cell.top, cell.bottom);
      g.rows.push_back(CompoundCellOfRow(grid, r, NXRULE_SRC) + " | " + CompoundCellOfRow(grid, r, NXRULE_DST) +
                       " | " + CompoundCellOfRow(grid, r, NXRULE_SERVICES));
    }
    drawn.grids.push_back(std::move(g));
  }
  return drawn;
}

// "" when each grid is drawn as before (its picture alike: a grid not
// shown has none); else, of each grid drawn otherwise, the band of pixel
// rows that differ and the rules drawn there, each with its cells before
// and now.
std::string CompoundGridsDiffer(const CompoundGridsDrawn &before, const CompoundGridsDrawn &now)
{
  if (before.grids.size() != now.grids.size())
    return std::to_string(before.grids.size()) + " rule grids before, " + std::to_string(now.grids.size()) + " now";
  std::string out;
  for (size_t i = 0; i < now.grids.size(); ++i) {
    const auto &a = before.grids[i], &b = now.grids[i];
    const std::string grid = "grid " + std::to_string(i + 1);
    if (a.picture == b.picture)
      continue;
    if (a.client != b.client) {
      out += grid + ": its size changed, from " + std::to_string(a.client.Width()) + "x" +
             std::to_string(a.client.Height()) + " to " + std::to_string(b.client.Width()) + "x" +
             std::to_string(b.client.Height()) + "; ";
      continue;
    }
    const int width = a.client.Width();
    int top = -1, bottom = -1;
    for (size_t p = 0; p < a.pixels.size() && p < b.pixels.size(); ++p)
      if (a.pixels[p] != b.pixels[p]) {
        const int y = width > 0 ? int(p) / width : 0;
        top = top < 0 ? y : top;
        bottom = y;
      }
    out += grid + (top < 0 ? ": drawn otherwise"
                           : ": drawn otherwise in pixel rows " + std::to_string(top) + " to " + std::to_string(bottom));
    const size_t rules = std::max(a.rows.size(), b.rows.size());
    for (size_t r = 0; r < rules; ++r) {
      const std::string was = r < a.rows.size() ? a.rows[r] : "<none>", is = r < b.rows.size() ? b.rows[r] : "<none>";
      const auto span = r < b.rowSpans.size() ? b.rowSpans[r] : a.rowSpans[r];
      if (was != is || (top >= 0 && span.first <= bottom && span.second >= top))
        out += "; rule " + std::to_string(r + 1) + ": " + was + (was == is ? " (its text alike)" : " now " + is);
    }
    out += ". ";
  }
  return out;
}

// File > New, a security rule base by the guided wizard; on its gateway
// page the gateway is described (its name, address and one interface) and
// Finish sends it: saved, then saved again under its name. Each of the two
// is closed, and refused, in an editor start of its own; so are the two
// saves of the network on the page after it. Refused, the server keeps no
// gateway, the wizard does not go on to the network, and one box gives the
// reason; closed, the boxes say what went through and what is not known,
// the copy holds the object the editor had, and the wizard asks nothing
// more: one box says that it stopped and that its answers are in no copy.
TEST_F(CompoundChangeSweep, WizardGatewayClosedOrRefusedAtEachSave)
{
  const ScopedDataHome dataFolder(reg.dir() + "/data");
  // The guided run as a person answers it; armed() just before the
  // gateway's Finish. A gateway's wizard that opens again is cancelled.
  struct Guided : CompoundPersonHook {
    std::function<void()> armed;
    std::function<void()> armedAtNetwork;
    std::function<void()> atServices;
    std::function<bool()> gone;
    int gatewayRuns = 0, networkRuns = 0;
    bool networkAsked = false;
    // A gateway's wizard that opens again is given again, as typed.
    bool finishAgain = false;
    // The windows the wizard showed once the connection had gone.
    std::vector<std::string> afterClose;
    void RunModal(CWnd *wnd, UINT templateId) override
    {
      NxDialogDriver d(wnd);
      CString text;
      wnd->GetWindowText(text);
      const std::string caption = text.GetString();
      if (gone && gone())
        afterClose.push_back(caption);
      if (getenv("NX_SWEEP_TRACE"))
        std::cout << "window " << templateId << " " << caption << "\n";
      if (templateId == IDD_NEW_POLICY) {
        d.Type(IDC_NEW_POLICY_NAME, "Branch");
        d.Click(IDC_POLICY_KIND_SECURITY);
        d.Click(IDC_HELPER_WIZARD);
        d.Click(IDOK);
      } else if (templateId == IDD_RBWIZ_CHOOSER) {
        d.Click(IDOK);
      } else if (caption == "Your services" && atServices) {
        atServices();
        if (d.IsOpen())
          d.Finish();
      } else if (caption == "Your gateway" || caption == "Your services") {
        d.Finish();
      } else if (caption == "Your hosts") {
        AnswerNo(d);
      } else if (caption == "Interface Properties") {
        d.Type(IDC_IFGEN_NAME, "eth0");
        d.Type(IDC_IFGEN_ADDRESS, "198.51.100.1");
        d.Type(IDC_IFGEN_NETMASK, "255.255.255.0");
        d.Click(IDOK);
      } else if (caption == "Machine Wizard" && gatewayRuns == 0) {
        ++gatewayRuns;
        d.Type(IDC_WIZ_NAME, "site-gw");
        d.Next();
        d.Type(IDC_WIZ_IP, "198.51.100.10");
        d.Next();
        AddInterfaceByHand(d);
        if (armed)
          armed();
        d.Finish();
      } else if (caption == "Machine Wizard" && !networkAsked && d.Text(IDC_WIZ_NAME) == "site-gw") {
        ++gatewayRuns;
        if (finishAgain) {
          d.Next();
          d.Next();
          d.Finish();
        } else {
          d.Click(IDCANCEL);
        }
      } else if (caption == "Machine Wizard") {
        networkAsked = true;
        ++networkRuns;
        d.Type(IDC_WIZ_NAME, "site-lan");
        d.Next();
        d.Type(IDC_WIZ_NET_ADDRESS, "10.20.0.0");
        d.Type(IDC_WIZ_NET_MASK, "255.255.0.0");
        if (armedAtNetwork)
          armedAtNetwork();
        d.Finish();
      } else {
        d.Click(IDCANCEL);
      }
    }
  };
  // k: the save closed or refused, the gateway's two, then the network's
  // two (closed only: a refusal there is the gateway's case again); last,
  // the connection closed by the server while the services page stands.
  for (int k = 0; k < 5; ++k)
    for (const bool close : {true, false}) {
      if (k >= 2 && !close)
        continue;
      const bool atNetwork = k >= 2;
      const bool atServices = k == 4;
      const char *object = atNetwork ? "site-lan" : "site-gw";
      SCOPED_TRACE(atServices ? std::string("closed at the services page")
                              : std::string(close ? "closed at " : "refused at ") + object + "'s save " +
                                    std::to_string(k % 2 + 1));
      const RemovalState plain{"", 0, "site-gw", NXCAT_NETOBJ, "objects.nxs", "netobj", {}};
      std::string served;
      ASSERT_TRUE(StartOn(plain, served));
      // The wizard's templates are read from the current folder, as the
      // editor started in its policy's folder reads them.
      ASSERT_EQ(0, chdir(policy.c_str()));
      const std::string rule = CompoundRule("modify-net-obj", k % 2, close);
      size_t first = 0;
      bool listedAtClose = false;
      Guided person;
      person.gone = [&] { return app->m_serverDisconnected != 0; };
      auto arm = [&] {
        first = Count();
        ASSERT_EQ("ok", server->Command(rule));
      };
      if (atServices)
        person.atServices = [&] {
          first = Count();
          ASSERT_EQ("ok", server->Command("close"));
          NxUiDriver::SettleUntil([&] { return app->m_serverDisconnected != 0; });
        };
      else if (atNetwork)
        person.armedAtNetwork = arm;
      else
        person.armed = arm;
      bool picked = false;
      const std::vector<std::string> said = PickAnsweringBoxes(ID_FILE_NEW, picked, [&] {
        listedAtClose = app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup(object) != nullptr;
      });
      ASSERT_TRUE(picked);
      const std::string all = CompoundBracketed(said);
      ASSERT_GE(person.gatewayRuns, 1) << all;
      const std::string sent = CompoundSpaced(SubjectsFrom(first));
      if (getenv("NX_SWEEP_TRACE"))
        std::cout << (close ? "closed" : "refused") << " at save " << k + 1 << ":" << sent << ": " << all << "\n";
      if (!close) {
        EXPECT_FALSE(CompoundNetObjListed(served, "site-gw")) << "the server keeps the refused gateway;" << sent;
        EXPECT_FALSE(person.networkAsked) << "the wizard went on past the refused gateway";
        EXPECT_EQ(person.gatewayRuns, 2) << "the gateway's wizard did not open again over what was typed";
        EXPECT_EQ(CompoundCountHolding(said, kCompoundReason), 1u) << all;
        ASSERT_NO_FATAL_FAILURE(Finish());
        continue;
      }
      ASSERT_TRUE(app->m_serverDisconnected) << all;
      ASSERT_NO_FATAL_FAILURE(Finish());
      EXPECT_EQ(person.networkAsked, atNetwork) << all;
      EXPECT_EQ(person.afterClose, std::vector<std::string>()) << "the wizard asked on after the close; " << all;
      const size_t afterClose = CompoundAfterCloseBox(said);
      ASSERT_NE(afterClose, 0u) << "no box says the server is disconnected: " << all;
      EXPECT_TRUE(CompoundSaysAll(said, afterClose, {"wizard stops here", "in no copy"}))
          << "the wizard did not say what is lost; " << all;
      // Between two pages nothing was out: what the pages saved the server
      // took, and the rest is said lost.
      if (atServices)
        continue;
      EXPECT_TRUE(CompoundSaysAll(said, afterClose, {object, "is not known"})) << all;
      const std::string folder = CompoundKeptFolder(said);
      EXPECT_NE(folder, "") << "no copy kept; the boxes: " << all;
      if (!folder.empty()) {
        EXPECT_EQ(CompoundNetObjListed(folder, object), listedAtClose) << folder;
      }
    }
  // A save of the gateway, or of the network after it, answered only after
  // its time-out ("No response", the not-known box): the wizard shows no
  // page after it until the answer comes, and the status bar says that it
  // waits for it. Taken: it goes on, and the rule
  // base it makes names the object in the cells the template gives it.
  // Refused: one box gives the reason and what went back, and the object's
  // wizard opens again over what was typed; given again (the server now
  // taking it), the run goes on as when taken. Not come while the wizard
  // waits a request's whole time: the wizard stops there and makes no rule
  // base; refused later, the object the server never took leaves the
  // editor. Not come, and the server closes the connection while the box
  // that keeps the network here as given stands: the network, unsaved,
  // goes into a copy, whose box names its save as not known.
  enum class Late { Taken, Refused, Never, NeverThenClosed };
  for (const bool atNetwork : {false, true})
    for (const Late late : {Late::Taken, Late::Refused, Late::Never, Late::NeverThenClosed}) {
      if (late == Late::NeverThenClosed && !atNetwork)
        continue;
      const char *object = atNetwork ? "site-lan" : "site-gw";
      const bool never = late == Late::Never || late == Late::NeverThenClosed;
      SCOPED_TRACE(std::string(object) + "'s first save " +
                   (late == Late::Taken     ? "taken late"
                    : late == Late::Refused ? "refused late"
                    : late == Late::Never   ? "never answered"
                                            : "never answered, then the close"));
      if (getenv("NX_SWEEP_TRACE"))
        std::cout << object << (late == Late::Taken ? " taken late" : late == Late::Refused ? " refused late" : " never")
                  << "\n";
      const RemovalState plain{"", 0, "site-gw", NXCAT_NETOBJ, "objects.nxs", "netobj", {}};
      std::string served;
      ASSERT_TRUE(StartOn(plain, served));
      ASSERT_EQ(0, chdir(policy.c_str()));
      CNxSession *session = GetSession();
      ASSERT_NE(session, nullptr);
      const IdleHandlerBack idleBack;
      Guided person;
      person.finishAgain = true;
      int heldSeq = 0, waits = 0;
      bool wentOn = false;
      // The held save's first wait runs into its time-out; a later wait on
      // it is the wizard's, for its answer, which comes now (or never).
      std::string wordWhileWaiting;
      auto atWait = [&] {
        if (waits == 0)
          wordWhileWaiting = app->GetMainFrame()->m_wndStatusBar.GetPaneText(0).GetString();
        ++waits;
        if (never) {
          clock.Advance(int64_t(session->GetReplyTimeout()) * 1000 + 1);
          return;
        }
        if (getenv("NX_SWEEP_TRACE"))
          std::cout << "the wizard waits for the answer of request " << heldSeq << "\n";
        if (late == Late::Taken)
          server->Command("holdall off");
        server->Command("release");
      };
      bool armedOnce = false;
      auto arm = [&] {
        // A wizard that opens again is given without a rule of its own.
        if (std::exchange(armedOnce, true))
          return;
        ASSERT_EQ("ok", server->Command(late == Late::Taken ? std::string("holdall on")
                                                            : std::string("rule subject=modify-net-obj count=1 "
                                                                          "mode=hold") +
                                                                  kCompoundRefusal));
        const int before = session->GetSequence();
        NxSetIdleHandler([&, before](LONG) -> BOOL {
          if (NxInnermostMask() != (NX_MSG_TIMER | NX_MSG_PAINT | NX_MSG_SOCKET))
            return FALSE;
          const int seq = session->GetSequence();
          if (heldSeq == 0 && seq > before) {
            heldSeq = seq;
            clock.Advance(int64_t(session->GetReplyTimeout()) * 1000 + 1);
          } else if (seq == heldSeq) {
            atWait();
          } else if (heldSeq != 0 && seq > heldSeq && waits == 0 && !wentOn) {
            // A request after the held one before its answer: the wizard
            // went on. Everything is answered, for the test to say so.
            wentOn = true;
            server->Command("holdall off");
            server->Command("release");
          }
          return FALSE;
        });
      };
      if (atNetwork)
        person.armedAtNetwork = arm;
      else
        person.armed = arm;
      bool picked = false;
      bool closedUnderTheBox = false;
      auto closeUnderTheBox = [&](const std::string &text) {
        if (late != Late::NeverThenClosed || closedUnderTheBox || text.find("kept here as given") == std::string::npos)
          return;
        closedUnderTheBox = true;
        ASSERT_EQ("ok", server->Command("close"));
        NxPumpUntil([&] { return app->m_serverDisconnected != 0; });
      };
      const std::vector<std::string> said = PickAnsweringBoxes(ID_FILE_NEW, picked, nullptr, closeUnderTheBox);
      ASSERT_TRUE(picked);
      NxSetIdleHandler(nullptr);
      const std::string all = CompoundBracketed(said);
      if (late == Late::NeverThenClosed) {
        ASSERT_TRUE(closedUnderTheBox) << "no box kept " << object << " here as given: " << all;
        ASSERT_TRUE(app->m_serverDisconnected) << all;
        const std::string folder = CompoundKeptFolder(said);
        EXPECT_NE(folder, "") << "no copy kept of " << object << ", kept here as given: " << all;
        if (!folder.empty()) {
          EXPECT_TRUE(CompoundNetObjListed(folder, object)) << folder;
        }
        EXPECT_TRUE(CompoundSaysAll(said, 0, {kCompoundKept, "the save of " + std::string(object)})) << all;
        ASSERT_NO_FATAL_FAILURE(Finish());
        continue;
      }
      EXPECT_TRUE(CompoundSaysAll(said, 0, {object, "is not known"})) << all;
      EXPECT_GE(waits, 1) << "the wizard went on without waiting for the answer: " << all;
      {
        RwAddAnswerResources();
        CString awaited;
        awaited.LoadString(IDS_LATE_ANSWER_AWAITED);
        EXPECT_EQ(wordWhileWaiting, awaited.GetString()) << "the status bar while the wizard waited";
      }
      EXPECT_FALSE(wentOn) << "a request went before the held save's answer: " << all;
      CNxRulesDoc *doc = app->GetRulesDoc();
      if (never) {
        EXPECT_TRUE(CompoundSaysAll(said, 0, {"has not answered the save of " + std::string(object),
                                              "stops here"}))
            << all;
        EXPECT_EQ(person.networkAsked, atNetwork) << "a page came after the unanswered save: " << all;
        EXPECT_EQ(CompoundRuleCell(doc, "Branch", "The internal network browses the web", NXRULE_SRC),
                  "<no rule base>");
        ASSERT_EQ("ok", server->Command("release"));
        Boxes later;
        ASSERT_EQ(0, session->SendCommand("sweep-sync", nullptr, nullptr, 1, 1, 0, 1));
        NxUiDriver::Settle();
        const std::string more = CompoundBracketed(later.texts);
        EXPECT_TRUE(CompoundSaysAll(later.texts, 0, {kCompoundReason, "Taken back here", object})) << more;
        EXPECT_EQ(app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup(object), nullptr)
            << "the editor lists what the server refused; " << more;
        EXPECT_FALSE(CompoundNetObjListed(served, object));
        ASSERT_NO_FATAL_FAILURE(Finish());
        continue;
      }
      if (late == Late::Refused) {
        EXPECT_EQ(CompoundCountHolding(said, kCompoundReason), 1u) << all;
        EXPECT_TRUE(CompoundSaysAll(said, 0, {kCompoundReason, "Taken back here", object})) << all;
        EXPECT_EQ(atNetwork ? person.networkRuns : person.gatewayRuns, 2)
            << "the wizard did not open again over what was typed: " << all;
        // Given again, the server took it: the refusal's word is past.
        const std::string word = app->GetMainFrame()->m_wndStatusBar.GetPaneText(0).GetString();
        EXPECT_EQ(word.find(std::string(object) + " not saved"), std::string::npos)
            << "the status bar still says the save the server took was not: " << word;
      } else {
        EXPECT_EQ(CompoundCountHolding(said, kCompoundReason), 0u) << all;
      }
      EXPECT_TRUE(person.networkAsked) << all;
      // The rule base holds what the template gives the objects, never Any.
      EXPECT_EQ(CompoundRuleCell(doc, "Branch", "The internal network browses the web", NXRULE_SRC), "site-lan")
          << all;
      const std::string mail = CompoundRuleCell(doc, "Branch", "Mail from the Internet", NXRULE_DST);
      const std::string noMail = CompoundRuleCell(doc, "Branch", "No mail from the Internet", NXRULE_DST);
      EXPECT_EQ(mail == "<no rule>" ? noMail : mail, "site-gw") << all;
      EXPECT_TRUE(CompoundNetObjListed(served, "site-gw"));
      EXPECT_TRUE(CompoundNetObjListed(served, "site-lan"));
      ASSERT_NO_FATAL_FAILURE(Finish());
    }
}

// A manager's New of one kind: the kind picked from New, the sheet's name
// typed, armed() run, OK; the manager closed. given: the OK was reached
// and the sheet closed.
struct CompoundNewOfKind : CompoundPersonHook {
  UINT pick;
  UINT nameField;
  const char *name;
  // A field the kind requires besides its name (0: none), and its text.
  UINT otherField = 0;
  const char *other = nullptr;
  std::function<void()> armed;
  // What the person does in the sheet besides (null: nothing), before OK.
  std::function<void(NxDialogDriver &)> more;
  bool given = false;
  CompoundNewOfKind(UINT p, UINT field, const char *n) : pick(p), nameField(field), name(n) {}
  void RunModal(CWnd *wnd, UINT templateId) override
  {
    NxDialogDriver d(wnd);
    if (templateId == IDD_ADD_OBJECT) {
      NxPopupMenuScript menus;
      menus.Pick(pick);
      NxUiDriver(wnd).Click(IDC_ADDOBJ_NEW);
      if (d.IsOpen())
        d.Click(IDOK);
      return;
    }
    if (!given && d.Item(nameField)) {
      NxUiDriver ui(wnd);
      ui.KeyIn(nameField, 'A', MK_CONTROL);
      ui.Type(name);
      if (otherField) {
        ui.KeyIn(otherField, 'A', MK_CONTROL);
        ui.Type(other);
      }
      if (more)
        more(d);
      armed();
      ui.Click(IDOK);
      given = !d.IsOpen();
      if (d.IsOpen())
        d.Click(IDCANCEL);
      return;
    }
    d.Click(IDCANCEL);
  }
};

// Network Objects > dmz-servers > Edit, name added to its members, OK.
struct CompoundIntoDmzServers : CompoundPersonHook {
  const char *name;
  bool given = false;
  explicit CompoundIntoDmzServers(const char *n) : name(n) {}
  void RunModal(CWnd *wnd, UINT templateId) override
  {
    NxDialogDriver d(wnd);
    if (templateId == IDD_ADD_OBJECT) {
      CompoundPressInManager(wnd, d, "dmz-servers", IDC_ADDOBJ_EDIT);
      return;
    }
    if (templateId == IDD_GROUP_PROPERTIES && !given) {
      ClickListBoxName(d, IDC_GROUP_OUT, name);
      NxUiDriver ui(wnd);
      ui.Click(IDC_GROUP_ADD);
      ui.Click(IDOK);
      given = !d.IsOpen();
      if (d.IsOpen())
        d.Click(IDCANCEL);
      return;
    }
    d.Click(IDCANCEL);
  }
};

// The manager's New of each kind, its save answered only after its
// time-out and refused then: the object leaves the editor as one the
// server refused at once is never made here, one box gives the reason and
// says its save was taken back, and the next Save stores nothing of it.
// The workstation is put, while the answer is out, into dmz-servers and
// alone into rule 2's Source (which read Any): dmz-servers goes without it
// to the server again, and rule 2 is left out rather than reading Any
// again, the box naming both.
TEST_F(CompoundChangeSweep, ManagersNewRefusedLateLeavesTheEditor)
{
  struct Case {
    UINT manager, pick, nameField;
    const char *name;
    int category;
    const char *table;
    const char *save;
    UINT otherField;  // what the kind's sheet requires besides the name
    const char *other;
  };
  const Case cases[] = {
      {kManageNetworkObjects, 32805, IDC_HOST_NAME, "nh2", NXCAT_NETOBJ, "netobj", "modify-net-obj", IDC_HOST_ADDRESS,
       "192.0.2.52"},
      {kManageServices, 32809, IDC_TCP_NAME, "tcp2", NXCAT_SERVOBJ, "servobj", "modify-srv-obj", IDC_TCP_PORT, "8081"},
      {kManageResources, 32841, IDC_URI_NAME, "uri2", NXCAT_RESOURCES, "resourcesobj", "modify-res-obj", 0, nullptr},
      {ID_MANAGE_SERVERS, 32895, IDC_GROUP_NAME, "radgrp2", NXCAT_SERVERS, "servers", "modify-server-obj", 0, nullptr},
      {ID_MANAGE_TIME, 32883, IDC_TIME_NAME, "time2", NXCAT_TIMEOBJ, "timeobj", "modify-time-obj", 0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("New ") + c.name);
    const RemovalState made{"", c.manager, c.name, c.category, "objects.nxs", c.table, {}};
    const RemovalState dmz{"", 0, c.name, NXCAT_NETOBJ, "objects.nxs", "netobj", {{"dmz-servers", Naming::Member}}};
    const bool workstation = c.category == NXCAT_NETOBJ;
    std::string served;
    ASSERT_TRUE(StartOn(made, served));
    CNxSession *session = GetSession();
    ASSERT_NE(session, nullptr);
    const IdleHandlerBack idleBack;
    CNxObjectCategory *category = app->GetStore()->GetCategory(c.category);
    CMainTabView *tabs = nullptr;
    CNxRulesView *grid = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowSecurityGrid(tabs, grid));
    std::vector<std::string> sourcesWithoutRule2;
    for (int r = 0; r < grid->GetRuleCount(); ++r)
      if (r != 1)
        sourcesWithoutRule2.push_back(CompoundCellOfRow(grid, r, NXRULE_SRC));
    CompoundNewOfKind person(c.pick, c.nameField, c.name);
    person.otherField = c.otherField;
    person.other = c.other;
    person.armed = [&] {
      ASSERT_EQ("ok", server->Command(std::string("rule subject=") + c.save + " count=1 mode=hold" +
                                      kCompoundRefusal));
      TimeOutEachRequestOnceHeld(session, c.save);
    };
    bool picked = false;
    const std::vector<std::string> said = PickAnsweringBoxes(c.manager, picked);
    NxSetIdleHandler(nullptr);
    ASSERT_TRUE(picked);
    ASSERT_TRUE(person.given) << CompoundBracketed(said);
    EXPECT_TRUE(CompoundSaysAll(said, 0, {c.name, "is not known"})) << CompoundBracketed(said);
    ASSERT_NE(category->Lookup(c.name), nullptr) << "kept here while its answer is out";
    if (workstation) {
      // Into dmz-servers, and alone into rule 2's Source, as a person puts it.
      {
        CompoundIntoDmzServers into(c.name);
        bool groupPicked = false;
        PickAnsweringBoxes(kManageNetworkObjects, groupPicked);
        ASSERT_TRUE(into.given);
      }
      EXPECT_FALSE(CompoundFilesHold(served, dmz).naming.empty()) << "dmz-servers went with it";
      NxDialogScript script;
      script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
        ClickListBoxName(d, IDC_ADDOBJ_LIST, c.name);
        NxUiDriver(d.Window()).Click(IDOK);
      });
      NxPopupMenuScript menus;
      menus.Pick(ID_CELL_ADD);
      const CRect rect = grid->GetCellRect(1, 1);
      NxUiDriver(grid).RightClick(grid, CPoint(rect.left + 12, rect.top + 4));
      NxUiDriver::Settle();
      ASSERT_EQ(script.Remaining(), 0u);
      ASSERT_EQ(CompoundCellOfRow(grid, 1, NXRULE_SRC), c.name) << "rule 2's Source names it alone";
    }
    ASSERT_EQ("ok", server->Command("release"));
    Boxes later;
    ASSERT_EQ(0, session->SendCommand("sweep-sync", nullptr, nullptr, 1, 1, 0, 1));
    NxUiDriver::Settle();
    const std::string more = CompoundBracketed(later.texts);
    EXPECT_EQ(later.texts.size(), 1u) << more;
    EXPECT_TRUE(CompoundSaysAll(later.texts, 0, {kCompoundReason, "Taken back here", std::string("the save of ") + c.name}))
        << more;
    EXPECT_EQ(category->Lookup(c.name), nullptr) << "the editor lists what the server refused; " << more;
    if (workstation) {
      EXPECT_TRUE(CompoundSaysAll(later.texts, 0, {"These rules were left out", "Rule 2", c.name})) << more;
      // The group it was taken out of, sent again without it, is named.
      EXPECT_TRUE(CompoundSaysInClause(later.texts, 0, "sent again", "the update of dmz-servers")) << more;
      // The rules as they were, but rule 2: never the Any it read before
      // the person limited it.
      std::vector<std::string> sources;
      for (int r = 0; r < grid->GetRuleCount(); ++r)
        sources.push_back(CompoundCellOfRow(grid, r, NXRULE_SRC));
      EXPECT_EQ(sources, sourcesWithoutRule2) << more;
      EXPECT_TRUE(CompoundEditorShows(app->GetStore(), dmz).naming.empty()) << "dmz-servers here";
      EXPECT_TRUE(CompoundFilesHold(served, dmz).naming.empty()) << "dmz-servers on the server";
    }
    bool saved = false;
    PickAnsweringBoxes(ID_FILE_SAVE, saved);
    ASSERT_TRUE(saved);
    EXPECT_FALSE(CompoundFilesHold(served, made).listed) << "the Save stored what the server refused";
    ASSERT_NO_FATAL_FAILURE(Finish());
  }
}

// The rules a take-back meets, one for each kind of cell and state: a new
// workstation (nhg, a firewall's module) and a new user group (ug1), each
// saved with an answer past its time-out and refused then, put meanwhile,
// as a person puts them, through each cell's Add window (Install On's
// window of targets, Add Users Access for ug1, and the cell's Negate) and
// nhg into dmz-servers. Each rule's state, the cell it is put into, and
// what the take-back's box says of the rule (no words: it stays, without
// the object).
struct TakeBackRow {
  const char *state;
  const char *rule;  // the rule's comment (the bandwidth rule: its name)
  int cell;          // where the object goes (-1: into dmz-servers)
  bool negate;       // the cell negated after
  bool leftOut;
  const char *words;
  const char *object = "nhg";  // what is put into the cell
};

const TakeBackRow kTakeBackRows[] = {
    {"Source, positive alone", "take 1", NXRULE_SRC, false, true,
     "of Security Policy (take 1): its Source would have read Any instead of nhg"},
    {"Source, positive with another", "take 2", NXRULE_SRC, false, false, nullptr},
    {"Destination, negated alone", "take 3", NXRULE_DST, true, true,
     "of Security Policy (take 3): its Destination would have read Any instead of not nhg"},
    {"Destination, negated with another", "take 4", NXRULE_DST, false, true,
     "of Security Policy (take 4): its Destination would have read not dir-srv instead of not dir-srv, not nhg"},
    {"a group's member, positive", "Public services in the DMZ", -1, false, false, nullptr},
    {"a group's member, negated", "take 6", -1, false, true,
     "of Security Policy (take 6): its Destination (not dmz-servers) would no longer have left out nhg"},
    {"a translation rule's Original Source", "take 8", NXADTR_SRC, false, true,
     "of Address Translation (take 8): its Original Source would have read Any instead of nhg"},
    {"a bandwidth rule with sub-rules", "Office", NXRULE_SRC, false, true,
     "Rule Office of Bandwidth Policy (Web and mail leaving through the perimeter): its Source would have read Any "
     "instead of nhg\nRule Office\\Mail of Bandwidth Policy: left out with Office, the rule it belongs to\nRule "
     "Office\\Default of Bandwidth Policy: left out with Office, the rule it belongs to"},
    {"Install On, the target alone", "take 9", NXRULE_INSTALL, false, true,
     "of Security Policy (take 9): its Install On would have read All instead of nhg"},
    {"Install On, the target with another", "take 10", NXRULE_INSTALL, false, false, nullptr},
    {"a user group's access, alone in Source", "take 11", NXRULE_SRC, false, true,
     "of Security Policy (take 11): its Source would have read Any instead of ug1@Any", "ug1"},
    {"a user group's access, negated with another", "take 12", NXRULE_SRC, true, true,
     "of Security Policy (take 12): its Source would have read not web-srv instead of not web-srv, not ug1@Any",
     "ug1"},
};

// The rules of those rows the policy lacks, after its own.
constexpr const char *kTakeBackRules =
    "\t\t:rule (\n:src (\n: (Any)\n)\n:dst (\n: (Any)\n)\n:services (\n: (Any)\n)\n:action (\n: accept\n)\n"
    ":track (\n: Short\n)\n:install (\n: Gateways\n)\n:time (\n: (Any)\n)\n:comments (\"take 1\")\n)\n"
    "\t\t:rule (\n:src (\n: web-srv\n)\n:dst (\n: (Any)\n)\n:services (\n: (Any)\n)\n:action (\n: accept\n)\n"
    ":track (\n: Short\n)\n:install (\n: Gateways\n)\n:time (\n: (Any)\n)\n:comments (\"take 2\")\n)\n"
    "\t\t:rule (\n:src (\n: (Any)\n)\n:dst (\n: (Any)\n)\n:services (\n: (Any)\n)\n:action (\n: accept\n)\n"
    ":track (\n: Short\n)\n:install (\n: Gateways\n)\n:time (\n: (Any)\n)\n:comments (\"take 3\")\n)\n"
    "\t\t:rule (\n:src (\n: (Any)\n)\n:dst (\n: dir-srv\n:op (\"not in\")\n)\n:services (\n: (Any)\n)\n"
    ":action (\n: accept\n)\n:track (\n: Short\n)\n:install (\n: Gateways\n)\n:time (\n: (Any)\n)\n"
    ":comments (\"take 4\")\n)\n"
    "\t\t:rule (\n:src (\n: (Any)\n)\n:dst (\n: dmz-servers\n:op (\"not in\")\n)\n:services (\n: (Any)\n)\n"
    ":action (\n: accept\n)\n:track (\n: Short\n)\n:install (\n: Gateways\n)\n:time (\n: (Any)\n)\n"
    ":comments (\"take 6\")\n)\n"
    "\t\t:rule_adtr (\n:src_adtr (\n: (Any)\n)\n:dst_adtr (\n: web-srv\n)\n:services_adtr (\n: (Any)\n)\n"
    ":src_adtr_translated (\n: (Original)\n)\n:dst_adtr_translated (\n: (Original)\n)\n"
    ":services_adtr_translated (\n: (Original)\n)\n:install (\n: Gateways\n)\n:comments (\"take 8\")\n)\n"
    "\t\t:rule (\n:src (\n: (Any)\n)\n:dst (\n: (Any)\n)\n:services (\n: (Any)\n)\n:action (\n: accept\n)\n"
    ":track (\n: Short\n)\n:install (\n: Gateways\n)\n:time (\n: (Any)\n)\n:comments (\"take 9\")\n)\n"
    "\t\t:rule (\n:src (\n: (Any)\n)\n:dst (\n: (Any)\n)\n:services (\n: (Any)\n)\n:action (\n: accept\n)\n"
    ":track (\n: Short\n)\n:install (\n: Gateways\n)\n:time (\n: (Any)\n)\n:comments (\"take 10\")\n)\n"
    "\t\t:rule (\n:src (\n: (Any)\n)\n:dst (\n: (Any)\n)\n:services (\n: (Any)\n)\n:action (\n: accept\n)\n"
    ":track (\n: Short\n)\n:install (\n: Gateways\n)\n:time (\n: (Any)\n)\n:comments (\"take 11\")\n)\n"
    "\t\t:rule (\n:src (\n: web-srv\n)\n:dst (\n: (Any)\n)\n:services (\n: (Any)\n)\n:action (\n: accept\n)\n"
    ":track (\n: Short\n)\n:install (\n: Gateways\n)\n:time (\n: (Any)\n)\n:comments (\"take 12\")\n)\n"
    "\t\t:default (1)";

// The grid of a main tab (a bandwidth tab's rules grid).
CNxRulesView *CompoundGridOf(CMainTabView *tabs, int tab)
{
  CView *view = tabs ? tabs->GetViewAt(tab) : nullptr;
  if (auto *bandwidth = dynamic_cast<CQDView *>(view))
    return bandwidth->GetRulesView();
  return dynamic_cast<CNxRulesView *>(view);
}

// Where the rule of that comment (or name) stands: its main tab and row.
bool CompoundFindRule(CMainTabView *tabs, const std::string &rule, int &tab, int &row)
{
  for (tab = 0; tabs && tab < tabs->GetTabCount(); ++tab) {
    CNxRulesView *grid = CompoundGridOf(tabs, tab);
    for (row = 0; grid && row < grid->GetRuleCount(); ++row)
      if (CNxRuleGeneral *r = grid->GetRule(row); r && (rule == r->GetComment().GetString() || rule == r->RuleName().GetString()))
        return true;
  }
  return false;
}

// What the rule's cells name, each name with a space before and after.
std::string CompoundRuleNames(CMainTabView *tabs, const std::string &rule)
{
  int tab = 0, row = 0;
  if (!CompoundFindRule(tabs, rule, tab, row))
    return "<no rule>";
  CNxRuleGeneral *r = CompoundGridOf(tabs, tab)->GetRule(row);
  std::string names = " ";
  for (int c = 0; c < r->GetCellCount(); ++c)
    for (int i = 0; r->GetCell(c) && i < r->GetCell(c)->GetCount(); ++i)
      names += std::string(r->GetCell(c)->GetAt(i)->GetName()) + " ";
  return names;
}

// A pop-up menu's item picked by the path of its captions, the first
// enabled one that starts so ("Add > ": the first of the sub-menu, whose
// items, drawn objects, have no caption), as a person picks it; none when
// no item does.
struct CompoundMenuPath : NxPopupMenuHook {
  NxPopupMenuHook *prev = NxGetPopupMenuHook();
  std::string path;
  bool found = false;
  explicit CompoundMenuPath(std::string p) : path(std::move(p)) { NxSetPopupMenuHook(this); }
  ~CompoundMenuPath() override { NxSetPopupMenuHook(prev); }
  CompoundMenuPath(const CompoundMenuPath &) = delete;
  CompoundMenuPath &operator=(const CompoundMenuPath &) = delete;
  UINT Find(CMenu *menu, const std::string &prefix)
  {
    for (int i = 0; menu && i < menu->GetMenuItemCount(); ++i) {
      CString text;
      menu->GetMenuString(UINT(i), text, MF_BYPOSITION);
      std::string caption = text.GetString();
      caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
      const UINT state = menu->GetMenuState(UINT(i), MF_BYPOSITION);
      if (state & (MF_GRAYED | MF_DISABLED))
        continue;
      if (CMenu *sub = menu->GetSubMenu(i)) {
        if (const UINT id = Find(sub, prefix + caption + " > "))
          return id;
        continue;
      }
      const UINT id = menu->GetMenuItemID(i);
      if (id && id != UINT(-1) && (prefix + caption).rfind(path, 0) == 0)
        return id;
    }
    return 0;
  }
  UINT TrackPopup(CMenu *menu, UINT, int, int, CWnd *) override
  {
    const UINT id = Find(menu, "");
    found = found || id != 0;
    return id;
  }
};

// The rule's cell right-clicked as a person does, and command picked from
// its menu (or the item of that path); the window it opens (by default
// the Add window) given add picked in its list, and OK'd, when add is
// given.
void CompoundCellCommand(CMainTabView *tabs, const std::string &rule, int cell, UINT command, const char *add,
                         UINT window = IDD_ADD_OBJECT, UINT list = IDC_ADDOBJ_LIST, const char *path = nullptr)
{
  int tab = 0, row = 0;
  ASSERT_TRUE(CompoundFindRule(tabs, rule, tab, row)) << rule;
  NxUiDriver(tabs).ClickTab(1, tab);
  NxUiDriver::Settle();
  CNxRulesView *grid = CompoundGridOf(tabs, tab);
  int column = -1;
  for (int c = 0; c < grid->GetColumnCount() && column < 0; ++c)
    if (auto *objects = dynamic_cast<CObjectListColumn *>(grid->GetColumn(c)); objects && objects->GetCellIndex() == cell)
      column = c;
  ASSERT_GE(column, 0) << rule;
  CRect at;
  ASSERT_TRUE(ScrollCellIntoView(grid, row, column, at));
  NxDialogScript script;
  if (add)
    script.Expect(window, [&](NxDialogDriver &d) {
      ClickListBoxName(d, list, add);
      NxUiDriver(d.Window()).Click(IDOK);
    });
  if (path) {
    CompoundMenuPath menus(path);
    NxUiDriver(grid).RightClick(grid, CPoint(at.left + 12, at.top + 4));
    NxUiDriver::Settle();
    EXPECT_TRUE(menus.found) << rule << ": no item " << path;
  } else {
    NxPopupMenuScript menus;
    menus.Pick(command);
    NxUiDriver(grid).RightClick(grid, CPoint(at.left + 12, at.top + 4));
    NxUiDriver::Settle();
  }
  EXPECT_EQ(script.Remaining(), 0u) << rule;
}

// Network Objects > New > Workstation nhg (a firewall's module), and
// Users > New > Group ug1, each save answered past its time-out;
// meanwhile each goes into its rows' cells (and nhg into dmz-servers);
// each save refused then: a box for each gives the reason, says its save
// was taken back and names each rule left out, with its tab, in the words
// of its cell, the bandwidth rule's sub-rules too; the rules it narrowed
// stay without it; and the next Save stores none of those left out.
TEST_F(CompoundChangeSweep, ATakeBackLeavesOutEveryRuleItWouldWiden)
{
  RemovalState made{"", kManageNetworkObjects, "nhg", NXCAT_NETOBJ, "objects.nxs", "netobj", {}};
  made.from = "\t\t:default (1)";
  made.to = kTakeBackRules;
  made.edited = "rules.nxs";
  std::string served;
  ASSERT_TRUE(StartOn(made, served));
  g_bSecurityPolicy = g_bBandwidthPolicy = 1;
  CNxSession *session = GetSession();
  ASSERT_NE(session, nullptr);
  const IdleHandlerBack idleBack;
  CMainTabView *tabs = nullptr;
  CNxRulesView *grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowSecurityGrid(tabs, grid));
  CompoundNewOfKind person(32805, IDC_HOST_NAME, "nhg");
  person.otherField = IDC_HOST_ADDRESS;
  person.other = "192.0.2.57";
  // Its automatic translation asked for on the NAT tab: the rules made
  // from it go with it, and are not the person's to name.
  person.more = [](NxDialogDriver &d) {
    // A module of the firewall, so a target that Install On offers.
    NxUiDriver(d.Sheet()->GetActivePage()).Click(IDC_HOST_FIREWALL);
    PickSheetTab(d, "NAT");
    NxUiDriver page(d.Sheet()->GetActivePage());
    page.Click(IDC_NAT_ADD_RULE);
    page.KeyIn(IDC_NAT_ADDRESS, 'A', MK_CONTROL);
    page.Type("203.0.113.57");
  };
  person.armed = [&] {
    ASSERT_EQ("ok", server->Command(std::string("rule subject=modify-net-obj count=1 mode=hold") + kCompoundRefusal));
    TimeOutEachRequestOnceHeld(session, "modify-net-obj");
  };
  bool picked = false;
  PickAnsweringBoxes(kManageNetworkObjects, picked);
  NxSetIdleHandler(nullptr);
  ASSERT_TRUE(picked && person.given);
  ASSERT_NE(app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("nhg"), nullptr) << "kept while its answer is out";
  {
    // Users > New > Group, ug1 named, OK.
    struct NewUserGroup : CompoundPersonHook {
      std::function<void()> armed;
      bool given = false;
      void RunModal(CWnd *wnd, UINT templateId) override
      {
        NxDialogDriver d(wnd);
        if (templateId == IDD_ADD_OBJECT) {
          NxPopupMenuScript menus;
          menus.Pick(32821);  // New > Group
          d.Click(IDC_ADDOBJ_NEW);
          if (d.IsOpen())
            d.Click(IDOK);
          return;
        }
        if (templateId == IDD_GROUP_PROPERTIES && !given) {
          NxUiDriver ui(wnd);
          ui.KeyIn(IDC_GROUP_NAME, 'A', MK_CONTROL);
          ui.Type("ug1");
          armed();
          ui.Click(IDOK);
          given = !d.IsOpen();
          if (d.IsOpen())
            d.Click(IDCANCEL);
          return;
        }
        d.Click(IDCANCEL);
      }
    } group;
    group.armed = [&] {
      ASSERT_EQ("ok", server->Command(std::string("rule subject=set-user-group count=1 mode=hold") + kCompoundRefusal));
      TimeOutEachRequestOnceHeld(session, "set-user-group");
    };
    bool groupPicked = false;
    PickAnsweringBoxes(ID_MANAGE_USERS, groupPicked);
    NxSetIdleHandler(nullptr);
    ASSERT_TRUE(groupPicked && group.given);
  }
  ASSERT_NE(app->GetStore()->GetCategory(NXCAT_USERS)->Lookup("ug1"), nullptr) << "kept while its answer is out";
  CNxRulesView *translation = CompoundGridOf(tabs, 1);
  ASSERT_NE(translation, nullptr);
  auto madeFromNhg = [&] {
    int made = 0;
    for (int r = 0; r < translation->GetRuleCount(); ++r)
      if (auto *rule = dynamic_cast<CNxRuleAdTr *>(translation->GetRule(r)); rule && rule->IsAutomatic())
        for (int c = 0; c < rule->GetCellCount(); ++c)
          if (CompoundCellOfRow(translation, r, c) == "nhg") {
            ++made;
            break;
          }
    return made;
  };
  ASSERT_GE(madeFromNhg(), 1) << "the automatic translation rules of nhg";
  {
    Boxes shown;  // the translation grid's routing warning, read and OK'd
    for (const TakeBackRow &row : kTakeBackRows) {
      SCOPED_TRACE(row.state);
      if (row.cell < 0)
        continue;
      const bool users = std::string(row.object) == "ug1";
      if (row.cell == NXRULE_INSTALL) {
        // Install On > Add > Targets (the one target the cell lacks), nhg
        // picked in the window of targets it opens.
        ASSERT_NO_FATAL_FAILURE(CompoundCellCommand(tabs, row.rule, row.cell, 0, "nhg", IDD_SELECT_TARGET,
                                                    IDC_SELECT_TARGET_LIST, "Add > "));
        // Alone: the Gateways it held before, the cell's first, deleted.
        if (row.leftOut) {
          ASSERT_NO_FATAL_FAILURE(CompoundCellCommand(tabs, row.rule, row.cell, ID_CELL_DELETE, nullptr));
        }
      } else if (users) {
        ASSERT_NO_FATAL_FAILURE(
            CompoundCellCommand(tabs, row.rule, row.cell, ID_CELL_ADD_USERS, "ug1", IDD_USER_ACCESS, IDC_USRACC_GROUPS));
      } else {
        ASSERT_NO_FATAL_FAILURE(CompoundCellCommand(tabs, row.rule, row.cell, ID_CELL_ADD, "nhg"));
      }
      if (row.negate)
        ASSERT_NO_FATAL_FAILURE(CompoundCellCommand(tabs, row.rule, row.cell, ID_CELL_NEGATE, nullptr));
      const std::string named = users ? " ug1@Any " : " nhg ";
      ASSERT_NE(CompoundRuleNames(tabs, row.rule).find(named), std::string::npos) << CompoundRuleNames(tabs, row.rule);
      if (row.cell == NXRULE_INSTALL && row.leftOut) {
        ASSERT_EQ(CompoundRuleNames(tabs, row.rule).find(" Gateways "), std::string::npos)
            << CompoundRuleNames(tabs, row.rule);
      }
    }
    CompoundIntoDmzServers into("nhg");
    bool groupPicked = false;
    PickAnsweringBoxes(kManageNetworkObjects, groupPicked);
    ASSERT_TRUE(into.given);
  }
  ASSERT_EQ("ok", server->Command("release"));
  Boxes later;
  ASSERT_EQ(0, session->SendCommand("sweep-sync", nullptr, nullptr, 1, 1, 0, 1));
  NxUiDriver::Settle();
  const std::string more = CompoundBracketed(later.texts);
  ASSERT_EQ(later.texts.size(), 2u) << more;
  // The box of each object's take-back.
  auto boxOf = [&later](const std::string &object) {
    for (const std::string &text : later.texts)
      if (text.find("the save of " + object + ".") != std::string::npos)
        return text;
    return std::string();
  };
  for (const char *object : {"nhg", "ug1"}) {
    SCOPED_TRACE(object);
    const std::string box = boxOf(object);
    EXPECT_TRUE(CompoundSaysAll({box}, 0, {kCompoundReason, "Taken back here", "These rules were left out"})) << more;
    // Each rule left out is named once, the sub-rules too; the automatic
    // rules made from nhg went with it and are named by no line.
    size_t lines = 0, named = 0;
    for (size_t at = box.find("\nRule "); at != std::string::npos; at = box.find("\nRule ", at + 1))
      ++lines;
    for (const TakeBackRow &row : kTakeBackRows)
      if (std::string(row.object) == object)
        named += row.leftOut ? 1 + (row.cell == NXRULE_SRC && std::string(row.rule) == "Office" ? 2 : 0) : 0;
    EXPECT_EQ(lines, named) << more;
  }
  EXPECT_EQ(madeFromNhg(), 0) << "rules made from nhg stand after its take-back";
  for (const TakeBackRow &row : kTakeBackRows) {
    SCOPED_TRACE(row.state);
    const std::string names = CompoundRuleNames(tabs, row.rule);
    EXPECT_EQ(names == "<no rule>", row.leftOut) << names << more;
    EXPECT_EQ(names.find(" nhg "), std::string::npos) << names;
    EXPECT_EQ(names.find(" ug1@Any "), std::string::npos) << names;
    if (row.words)
      EXPECT_NE(boxOf(row.object).find(row.words), std::string::npos) << more;
  }
  bool saved = false;
  PickAnsweringBoxes(ID_FILE_SAVE, saved);
  ASSERT_TRUE(saved);
  std::ifstream in(served + "/rules.nxs");
  const std::string rules((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const TakeBackRow &row : kTakeBackRows)
    if (row.leftOut && std::string(row.rule).rfind("take ", 0) == 0)
      EXPECT_EQ(rules.find(std::string("(\"") + row.rule + "\")"), std::string::npos) << row.state << " was stored";
  EXPECT_EQ(rules.find("nhg"), std::string::npos) << "a stored rule names nhg";
  EXPECT_EQ(rules.find("ug1"), std::string::npos) << "a stored rule names ug1";
  ASSERT_NO_FATAL_FAILURE(Finish());
}

// The rules a take-back of an object's edit meets. dmz-servers (web-srv,
// mail-srv) edited into web-srv and dir-srv, its save answered past its
// time-out and refused then, gets mail-srv back and loses dir-srv: a cell
// naming it takes in mail-srv again; one naming it negated leaves dir-srv
// out no more. dir-srv renamed dir-main, and the user group ops renamed
// ops-main, refused so, get their names back: what named them (ops's
// access "ops@Any" too) names them as before, and means what it did. Each
// rule's
// state, whether the group's take-back leaves it out, and the words its
// box says of it (none: it stays as it is); the rename's leaves none out.
struct EditBackRow {
  const char *state;
  const char *rule;  // the rule's comment
  bool leftOut;
  const char *words;
};

const EditBackRow kEditBackRows[] = {
    {"Destination, the group positive (the policy's own)", "Public services in the DMZ", true,
     "of Security Policy (Public services in the DMZ): its Destination (dmz-servers) would have taken in mail-srv "
     "too"},
    {"Source, the group positive", "back 1", true,
     "of Security Policy (back 1): its Source (dmz-servers) would have taken in mail-srv too"},
    {"Source, the group positive beside the member it gets back", "back 2", false, nullptr},
    {"Destination, the group negated", "back 3", true,
     "of Security Policy (back 3): its Destination (not dmz-servers) would no longer have left out dir-srv"},
    {"Destination, the group negated beside the member it loses", "back 4", false, nullptr},
    {"a translation rule's Original Destination, the group", "back 5", true,
     "of Address Translation (back 5): its Original Destination (dmz-servers) would have taken in mail-srv too"},
    {"a disabled rule's Source, the group", "back 6", false, nullptr},
    {"a compression rule's Destination, the group (the policy's own)", "Web traffic to the DMZ over the slow link", true,
     "of Compression Policy (Web traffic to the DMZ over the slow link): its Destination (dmz-servers) would have "
     "taken in mail-srv too"},
    {"Source, the member alone", "back 7", false, nullptr},
    {"Destination, the member negated alone", "back 8", false, nullptr},
    {"Source, a user group's access", "back 9", false, nullptr},
};

// The rules of those rows the policy lacks, after its own.
constexpr const char *kEditBackRules =
    "\t\t:rule (\n:src (\n: dmz-servers\n)\n:dst (\n: (Any)\n)\n:services (\n: (Any)\n)\n:action (\n: accept\n)\n"
    ":track (\n: Short\n)\n:install (\n: Gateways\n)\n:time (\n: (Any)\n)\n:comments (\"back 1\")\n)\n"
    "\t\t:rule (\n:src (\n: dmz-servers\n: mail-srv\n)\n:dst (\n: (Any)\n)\n:services (\n: (Any)\n)\n"
    ":action (\n: accept\n)\n:track (\n: Short\n)\n:install (\n: Gateways\n)\n:time (\n: (Any)\n)\n"
    ":comments (\"back 2\")\n)\n"
    "\t\t:rule (\n:src (\n: (Any)\n)\n:dst (\n: dmz-servers\n:op (\"not in\")\n)\n:services (\n: (Any)\n)\n"
    ":action (\n: accept\n)\n:track (\n: Short\n)\n:install (\n: Gateways\n)\n:time (\n: (Any)\n)\n"
    ":comments (\"back 3\")\n)\n"
    "\t\t:rule (\n:src (\n: (Any)\n)\n:dst (\n: dmz-servers\n: dir-srv\n:op (\"not in\")\n)\n:services (\n: (Any)\n)\n"
    ":action (\n: accept\n)\n:track (\n: Short\n)\n:install (\n: Gateways\n)\n:time (\n: (Any)\n)\n"
    ":comments (\"back 4\")\n)\n"
    "\t\t:rule_adtr (\n:src_adtr (\n: (Any)\n)\n:dst_adtr (\n: dmz-servers\n)\n:services_adtr (\n: (Any)\n)\n"
    ":src_adtr_translated (\n: (Original)\n)\n:dst_adtr_translated (\n: (Original)\n)\n"
    ":services_adtr_translated (\n: (Original)\n)\n:install (\n: Gateways\n)\n:comments (\"back 5\")\n)\n"
    "\t\t:rule (\n:src (\n: dmz-servers\n)\n:dst (\n: (Any)\n)\n:services (\n: (Any)\n)\n:action (\n: accept\n)\n"
    ":track (\n: Short\n)\n:install (\n: Gateways\n)\n:time (\n: (Any)\n)\n:disabled (true)\n"
    ":comments (\"back 6\")\n)\n"
    "\t\t:rule (\n:src (\n: dir-srv\n)\n:dst (\n: (Any)\n)\n:services (\n: (Any)\n)\n:action (\n: accept\n)\n"
    ":track (\n: Short\n)\n:install (\n: Gateways\n)\n:time (\n: (Any)\n)\n:comments (\"back 7\")\n)\n"
    "\t\t:rule (\n:src (\n: (Any)\n)\n:dst (\n: dir-srv\n:op (\"not in\")\n)\n:services (\n: (Any)\n)\n"
    ":action (\n: accept\n)\n:track (\n: Short\n)\n:install (\n: Gateways\n)\n:time (\n: (Any)\n)\n"
    ":comments (\"back 8\")\n)\n"
    "\t\t:rule (\n:src (\n: (\"ops@Any\" :type (usrgroup) :at (Any))\n)\n:dst (\n: (Any)\n)\n:services (\n: (Any)\n)\n"
    ":action (\n: accept\n)\n:track (\n: Short\n)\n:install (\n: Gateways\n)\n:time (\n: (Any)\n)\n"
    ":comments (\"back 9\")\n)\n"
    "\t\t:default (1)";

// A take-back of an edit in a manager: the edit, and its save's subject.
struct EditBackPass {
  const char *what;
  UINT manager;
  const char *object;
  const char *sheet;  // the caption of the sheet that renames it (null: dmz-servers' members)
  UINT nameField;
  const char *rename;
  const char *save;
};

const EditBackPass kEditBackPasses[] = {
    {"dmz-servers' members", kManageNetworkObjects, "dmz-servers", nullptr, 0, nullptr, "modify-net-obj"},
    {"dir-srv renamed", kManageNetworkObjects, "dir-srv", "Workstation Properties", IDC_HOST_NAME, "dir-main",
     "modify-net-obj"},
    {"ops renamed", ID_MANAGE_USERS, "ops", "Group Properties", IDC_GROUP_NAME, "ops-main", "set-user-group"},
};

// The manager's object > Edit as a person does it: in dmz-servers' window
// dir-srv put in and mail-srv taken out; in a renaming pass's sheet the
// name typed anew; armed() run, then OK, a rename's question answered
// Yes; any other window cancelled. given: the OK closed it.
struct CompoundEditedInManager : CompoundPersonHook {
  const EditBackPass &pass;
  std::function<void()> armed;
  explicit CompoundEditedInManager(const EditBackPass &p) : pass(p) {}
  bool given = false;
  void RunModal(CWnd *wnd, UINT templateId) override
  {
    NxDialogDriver d(wnd);
    if (templateId == IDD_ADD_OBJECT) {
      CompoundPressInManager(wnd, d, pass.object, IDC_ADDOBJ_EDIT);
      return;
    }
    // The rename's own question (the rules and objects that name it): Yes.
    if (templateId == IDD_REMOVE_OBJECT) {
      NxUiDriver(wnd).Click(IDC_REMOVE_YES);
      return;
    }
    CString caption;
    wnd->GetWindowText(caption);
    const bool sheet = pass.sheet ? std::string(caption.GetString()).rfind(pass.sheet, 0) == 0
                                  : templateId == IDD_GROUP_PROPERTIES;
    if (sheet && !given) {
      NxUiDriver ui(wnd);
      if (pass.rename) {
        ui.KeyIn(pass.nameField, 'A', MK_CONTROL);
        ui.Type(pass.rename);
      } else {
        ClickListBoxName(d, IDC_GROUP_OUT, "dir-srv");
        ui.Click(IDC_GROUP_ADD);
        ClickListBoxName(d, IDC_GROUP_IN, "mail-srv");
        ui.Click(IDC_GROUP_REMOVE);
      }
      armed();
      ui.Click(IDOK);
      given = !d.IsOpen();
      if (d.IsOpen())
        d.Click(IDCANCEL);
      return;
    }
    d.Click(IDCANCEL);
  }
};

// Network Objects > dmz-servers > Edit, its members changed, and, apart,
// dir-srv's rename and ops's, each save answered past its time-out and
// refused then: the object goes back as the server holds it, and one box gives
// the reason, says its save was taken back and names each rule that
// would have taken in more, with its tab, in the words of its cell; the
// rules it would not widen stay as they were (the rename's, every rule),
// and the next Save stores none of those left out.
TEST_F(CompoundChangeSweep, AnEditsTakeBackLeavesOutEveryRuleItWouldWiden)
{
  for (const EditBackPass &pass : kEditBackPasses) {
    SCOPED_TRACE(pass.what);
    const char *const rename = pass.rename;
    RemovalState edited{"", kManageNetworkObjects, "dmz-servers", NXCAT_NETOBJ, "objects.nxs", "netobj", {}};
    edited.from = "\t\t:default (1)";
    edited.to = kEditBackRules;
    edited.edited = "rules.nxs";
    std::string served;
    ASSERT_TRUE(StartOn(edited, served));
    CNxSession *session = GetSession();
    ASSERT_NE(session, nullptr);
    const IdleHandlerBack idleBack;
    CMainTabView *tabs = nullptr;
    CNxRulesView *grid = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowSecurityGrid(tabs, grid));
    std::map<std::string, std::string> namesBefore;
    for (const EditBackRow &row : kEditBackRows)
      namesBefore[row.rule] = CompoundRuleNames(tabs, row.rule);
    CompoundEditedInManager person(pass);
    person.armed = [&] {
      ASSERT_EQ("ok", server->Command(std::string("rule subject=") + pass.save + " count=1 mode=hold" +
                                      kCompoundRefusal));
      TimeOutEachRequestOnceHeld(session, pass.save);
    };
    bool picked = false;
    const std::vector<std::string> said = PickAnsweringBoxes(pass.manager, picked);
    NxSetIdleHandler(nullptr);
    ASSERT_TRUE(picked && person.given) << CompoundBracketed(said);
    CNxObjectCategory *category =
        app->GetStore()->GetCategory(pass.manager == ID_MANAGE_USERS ? NXCAT_USERS : NXCAT_NETOBJ);
    if (rename) {
      const std::string named = std::string(" ") + rename + (pass.manager == ID_MANAGE_USERS ? "@Any " : " ");
      const char *rule = pass.manager == ID_MANAGE_USERS ? "back 9" : "back 7";
      ASSERT_NE(CompoundRuleNames(tabs, rule).find(named), std::string::npos)
          << CompoundRuleNames(tabs, rule) << ": the rules name it anew while its answer is out";
    }
    ASSERT_EQ("ok", server->Command("release"));
    Boxes later;
    ASSERT_EQ(0, session->SendCommand("sweep-sync", nullptr, nullptr, 1, 1, 0, 1));
    NxUiDriver::Settle();
    const std::string more = CompoundBracketed(later.texts);
    ASSERT_EQ(later.texts.size(), 1u) << more;
    EXPECT_TRUE(CompoundSaysAll(later.texts, 0, {kCompoundReason, "Taken back here"})) << more;
    EXPECT_EQ(later.texts[0].find("These rules were left out") != std::string::npos, !rename) << more;
    ASSERT_NE(category->Lookup(pass.object), nullptr) << "as the server holds it; " << more;
    size_t lines = 0, named = 0;
    for (size_t at = later.texts[0].find("\nRule "); at != std::string::npos;
         at = later.texts[0].find("\nRule ", at + 1))
      ++lines;
    for (const EditBackRow &row : kEditBackRows)
      named += row.leftOut && !rename ? 1 : 0;
    EXPECT_EQ(lines, named) << more;
    for (const EditBackRow &row : kEditBackRows) {
      SCOPED_TRACE(row.state);
      const bool leftOut = row.leftOut && !rename;
      const std::string names = CompoundRuleNames(tabs, row.rule);
      EXPECT_EQ(names == "<no rule>", leftOut) << names << more;
      if (!leftOut) {
        EXPECT_EQ(names, namesBefore[row.rule]) << "a rule it does not widen stays as it was";
      }
      if (row.words && !rename) {
        EXPECT_NE(later.texts[0].find(row.words), std::string::npos) << more;
      }
    }
    int tab = 0, at = 0;
    ASSERT_TRUE(CompoundFindRule(tabs, "back 6", tab, at));
    EXPECT_TRUE(CompoundGridOf(tabs, tab)->GetRule(at)->IsDisabled()) << "back 6 stays disabled";
    bool saved = false;
    PickAnsweringBoxes(ID_FILE_SAVE, saved);
    ASSERT_TRUE(saved);
    std::ifstream in(served + "/rules.nxs");
    const std::string rules((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const EditBackRow &row : kEditBackRows)
      if (std::string(row.rule).rfind("back ", 0) == 0) {
        EXPECT_EQ(rules.find(std::string("(\"") + row.rule + "\")") == std::string::npos, row.leftOut && !rename)
            << row.state << ": stored or not as the box says";
      }
    ASSERT_NO_FATAL_FAILURE(Finish());
  }
}

// Users > ops > Edit, alice taken out, OK: the group's save and then
// alice's update. Learnt once with the server answering, then closed and
// refused at each of its requests. Refused: ops holds alice exactly when
// alice names ops, on the server and here, as before. Closed: a half
// membership on the server is said to be not known, and the copy holds
// what the editor showed.
TEST_F(CompoundChangeSweep, GroupEditClosedOrRefusedAtEachRequest)
{
  const ScopedDataHome dataFolder(reg.dir() + "/data");
  const RemovalState plain{"", ID_MANAGE_USERS, "ops", NXCAT_USERS, "users.nxs", nullptr, {}};
  std::vector<std::string> subjects;
  {
    std::string served;
    ASSERT_TRUE(StartOn(plain, served));
    size_t first = 0;
    CompoundOpsMembersChanged person;
    person.armed = [&] { first = Count(); };
    bool picked = false;
    PickAnsweringBoxes(ID_MANAGE_USERS, picked);
    ASSERT_TRUE(picked);
    subjects = SubjectsFrom(first);
    EXPECT_EQ(CompoundOpsAndAlice(served), std::make_pair(false, false));
    ASSERT_NO_FATAL_FAILURE(Finish());
  }
  const std::string sent = CompoundSpaced(subjects);
  std::cout << "Users > ops > Edit, alice taken out:" << sent << "\n";
  ASSERT_GE(subjects.size(), 2u);
  std::map<std::string, int> skips;
  for (const std::string &subject : subjects) {
    const int skip = skips[subject]++;
    for (const bool close : {true, false}) {
      SCOPED_TRACE((close ? "closed at " : "refused at ") + subject + " #" + std::to_string(skip + 1));
      std::string served;
      ASSERT_TRUE(StartOn(plain, served));
      const std::string rule = CompoundRule(subject, skip, close);
      const bool rulesUnsaved = app->GetRulesDoc()->IsModified() != FALSE;
      std::pair<bool, bool> shownAtClose{false, false};
      CompoundOpsMembersChanged person;
      person.armed = [&] { ASSERT_EQ("ok", server->Command(rule)); };
      bool picked = false;
      const std::vector<std::string> said =
          PickAnsweringBoxes(ID_MANAGE_USERS, picked, [&] { shownAtClose = CompoundOpsAndAliceShown(app->GetStore()); });
      ASSERT_TRUE(picked);
      const std::string all = CompoundBracketed(said);
      if (getenv("NX_SWEEP_TRACE"))
        std::cout << (close ? "closed at " : "refused at ") << subject << ": " << all << "\n";
      // alice's read, refused or cut, is named as the read it is.
      if (subject == "get-user") {
        EXPECT_TRUE(CompoundSaysAll(said, 0, {"the read of alice"})) << all;
        EXPECT_FALSE(CompoundSaysAll(said, 0, {"the update of alice"})) << all;
      }
      const auto held = CompoundOpsAndAlice(served);
      if (!close) {
        EXPECT_EQ(held.first, held.second) << "on the server, ops holds alice: " << held.first
                                           << ", alice names ops: " << held.second << "; " << all;
        EXPECT_EQ(CompoundOpsAndAliceShown(app->GetStore()), held) << all;
        EXPECT_EQ(CompoundCountHolding(said, kCompoundReason), 1u) << all;
        EXPECT_EQ(app->GetRulesDoc()->IsModified() != FALSE, rulesUnsaved) << "the rules' unsaved mark; " << all;
        ASSERT_NO_FATAL_FAILURE(Finish());
        continue;
      }
      ASSERT_TRUE(app->m_serverDisconnected) << all;
      ASSERT_NO_FATAL_FAILURE(Finish());
      const size_t afterClose = CompoundAfterCloseBox(said);
      ASSERT_NE(afterClose, 0u) << "no box says the server is disconnected: " << all;
      if (held.first != held.second) {
        EXPECT_TRUE(CompoundSaysAll(said, afterClose, {"ops", "not known"}))
            << "the server holds half the membership, and nothing says what is not known: " << all;
      }
      const std::string folder = CompoundKeptFolder(said);
      EXPECT_NE(folder, "") << "no copy kept; the boxes: " << all;
      if (!folder.empty()) {
        EXPECT_EQ(CompoundOpsAndAlice(folder), shownAtClose) << folder;
      }
    }
  }
}

// A change refused at a later part whose take-back of a part the server
// took is refused too: the box says what becomes of that part, and a Save
// then does what the box said. "the next Save sends it": the server holds
// it as the editor shows it after the Save; "the server holds it as the
// change left it": the Save leaves the server's as the refusal left it,
// while the editor shows it as before. ops's save is an entry of the users
// file, which no Save sends; echo-request's removal is of the object
// tables, which every Save sends whole.
TEST_F(CompoundChangeSweep, RefusedTakeBackIsWhatTheNextSaveDoes)
{
  const std::string refusal = " count=1" + std::string(kCompoundRefusal);
  auto pair = [](std::pair<bool, bool> p) {
    return std::string(p.first ? "ops holds alice" : "ops lacks alice") + (p.second ? ", alice names ops" : "");
  };
  const RemovalState &echo = kRemovalStates[0];
  struct Case {
    const char *name;
    RemovalState state;
    std::vector<std::string> rules;
    const char *part;  // the part whose take-back the server refused
    std::function<std::string(const std::string &)> held;
    std::function<std::string(CNxObjectStore *)> shown;
  };
  const Case cases[] = {
      {"Users > ops > Edit, alice taken out: alice's update refused, and ops's take-back",
       RemovalState{"", ID_MANAGE_USERS, "ops", NXCAT_USERS, "users.nxs", nullptr, {}},
       // ops's own save goes by; its take-back is refused.
       {"rule subject=set-user" + refusal, "rule subject=set-user-group skip=1" + refusal},
       "the save of ops",
       [&](const std::string &folder) { return pair(CompoundOpsAndAlice(folder)); },
       [&](CNxObjectStore *store) { return pair(CompoundOpsAndAliceShown(store)); }},
      {"Services > echo-request removed: echo-only's update refused, and echo-request made again",
       echo,
       // The first answers echo-only's update, the second echo-request's save.
       {"rule subject=modify-srv-obj" + refusal, "rule subject=modify-srv-obj" + refusal},
       "the removal of echo-request",
       [&](const std::string &folder) { return Described(CompoundFilesHold(folder, echo)); },
       [&](CNxObjectStore *store) { return Described(CompoundEditorShows(store, echo)); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string served;
    ASSERT_TRUE(StartOn(c.state, served));
    size_t first = 0;
    auto arm = [&] {
      first = Count();
      for (const std::string &rule : c.rules)
        ASSERT_EQ("ok", server->Command(rule));
    };
    std::vector<std::string> said;
    bool picked = false;
    if (c.state.category == NXCAT_USERS) {
      CompoundOpsMembersChanged person;
      person.armed = arm;
      said = PickAnsweringBoxes(c.state.manager, picked);
      ASSERT_TRUE(person.given);
    } else {
      Person person(c.state);
      person.armed = arm;
      said = PickAnsweringBoxes(c.state.manager, picked);
      ASSERT_TRUE(person.removalGiven);
    }
    ASSERT_TRUE(picked);
    const std::string all = CompoundBracketed(said);
    if (getenv("NX_SWEEP_TRACE"))
      std::cout << c.name << ": " << all << "\n";
    EXPECT_EQ(CompoundCountHolding(said, kCompoundReason), 1u) << all;
    EXPECT_EQ(Judged(sweep::PeerAnswers::Refused, first, said, kCompoundReason), "") << all;
    const std::string notBack = "The server would not take back " + std::string(c.part) + ": it is kept here as shown";
    const bool savedNext = CompoundSaysAll(said, 0, {notBack + ", and the next Save sends it."});
    const bool heldThere = CompoundSaysAll(said, 0, {notBack + ", and the server holds it as the change left it."});
    ASSERT_TRUE(savedNext != heldThere) << "what becomes of " << c.part << " is said once: " << all;
    const std::string shownHere = c.shown(app->GetStore());
    const std::string leftThere = c.held(served);
    ASSERT_NE(shownHere, leftThere) << "the take-back refused leaves the server apart from the editor";
    bool saved = false;
    const std::vector<std::string> saveSaid = PickAnsweringBoxes(ID_FILE_SAVE, saved);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saveSaid, std::vector<std::string>{});
    EXPECT_EQ(c.shown(app->GetStore()), shownHere) << "the editor, after the Save";
    EXPECT_EQ(c.held(served), savedNext ? shownHere : leftThere)
        << "the server after the Save, where the box said: " << all;
    ASSERT_NO_FATAL_FAILURE(Finish());
  }
}

// An object renamed in its manager, with the objects that name it: each
// sends its update after the object's own save. from is its state among
// the removal states (its file, its holders, its fixture).
struct RenameState {
  const char *from;
  const char *to;
  UINT manager;
  const char *sheet;  // the caption its editor opens with
  UINT nameField;
  // Its state when it is none of the removal states.
  const RemovalState *own = nullptr;
  // The question its sheet asks on OK (null: none), answered as Enter does.
  const char *asked = nullptr;
  // A request its sheet sends on OK before the save, which changes nothing
  // on the server (null: none): a refusal or close there has nothing to take
  // back or to leave not known.
  const char *checked = nullptr;
};

// Keys > 0x1000, the key of a manual IPsec rule (the rule names it by its
// SPI, and follows it here; the rules go to the server with the policy),
// served as ESP alone: a key with an authentication key keeps its SPI, its
// field shown disabled, so only an encryption-only key can be renamed.
const RemovalState kRuleKey{"",
                            ID_MANAGE_KEYS,
                            "0x1000",
                            NXCAT_KEYS,
                            "keys.nxs",
                            nullptr,
                            {},
                            "\t\t:authalg (MD5)\n\t\t:cryptkey (0123456789abcdef)\n\t\t:authkey (00112233445566778899aabbccddeeff)\n\t\t:ipsec_options (\n\t\t\t: (ESP)\n\t\t\t: (AH)\n\t\t)\n",
                            "\t\t:cryptkey (0123456789abcdef)\n\t\t:ipsec_options (\n\t\t\t: (ESP)\n\t\t)\n",
                            nullptr,
                            nullptr,
                            "keys.nxs"};

const RenameState kRenameStates[] = {
    {"radius-main", "radius-new", ID_MANAGE_SERVERS, "RADIUS Server Properties", IDC_RADIUS_NAME},
    {"alice", "alice2", ID_MANAGE_USERS, "User Properties", IDC_USRGEN_NAME},
    {"0x1000", "0x7000", ID_MANAGE_KEYS, "Manual IPSEC", IDC_SPI_VALUE, &kRuleKey,
     "You defined encryption, you should define authentication too.", "check-spi-key"},
};

// Users > ops renamed ops2: alice names it in her groups, All Users lists
// it among its members.
const RenameState kGroupRename{"ops", "ops2", ID_MANAGE_USERS, "Group Properties", IDC_GROUP_NAME};
// Network Objects > dir-srv, the host radius-main and corp-au name as
// their server; Servers > corp-au, the account unit dir-staff names.
const RemovalState kDirSrv{"",
                           kManageNetworkObjects,
                           "dir-srv",
                           NXCAT_NETOBJ,
                           "objects.nxs",
                           "netobj",
                           {{"radius-main", Naming::Refers}, {"corp-au", Naming::Refers}},
                           nullptr,
                           nullptr,
                           "everyref"};
const RemovalState kCorpAu{
    "",      ID_MANAGE_SERVERS, "corp-au", NXCAT_SERVERS, "objects.nxs", "servers", {{"dir-staff", Naming::Refers}},
    nullptr, nullptr,           "everyref"};
const RenameState kHostRename{"dir-srv",     "dir-srv2", kManageNetworkObjects, "Workstation Properties",
                              IDC_HOST_NAME, &kDirSrv};
const RenameState kUnitRename{"corp-au",     "corp-au2", ID_MANAGE_SERVERS, "LDAP Account Unit Properties",
                              IDC_LDAP_NAME, &kCorpAu};

const RemovalState &CompoundRenameFrom(const RenameState &rename)
{
  return rename.own ? *rename.own : RemovalStateOf(rename.from);
}

RemovalState CompoundRenamedState(const RenameState &rename)
{
  RemovalState renamed = CompoundRenameFrom(rename);
  renamed.object = rename.to;
  return renamed;
}

// What a folder of policy files (or the editor) holds of the object under
// its former and its new name: each name's listing, and who names it.
std::pair<HeldOfState, HeldOfState> CompoundRenameHeld(const std::string &folder, const RenameState &rename)
{
  return {CompoundFilesHold(folder, CompoundRenameFrom(rename)),
          CompoundFilesHold(folder, CompoundRenamedState(rename))};
}

std::pair<HeldOfState, HeldOfState> CompoundRenameShown(CNxObjectStore *store, const RenameState &rename)
{
  return {CompoundEditorShows(store, CompoundRenameFrom(rename)),
          CompoundEditorShows(store, CompoundRenamedState(rename))};
}

std::pair<HeldOfState, HeldOfState> CompoundRenameHeld(const std::string &folder)
{
  return CompoundRenameHeld(folder, kRenameStates[0]);
}

std::string CompoundRenameDescribed(const std::pair<HeldOfState, HeldOfState> &held, const RenameState &rename)
{
  return std::string(rename.from) + " " + Described(held.first) + "; " + rename.to + " " + Described(held.second);
}

std::string CompoundRenameDescribed(const std::pair<HeldOfState, HeldOfState> &held)
{
  return CompoundRenameDescribed(held, kRenameStates[0]);
}

// The object's Edit in its manager as a person does it: the name typed
// over with the new one, armed() run, then OK; a sheet that opens again
// over what was typed, and any other window, cancelled. given: the OK was
// reached.
struct CompoundRenameObject : CompoundPersonHook {
  const RenameState &rename;
  std::function<void()> armed;
  bool given = false;
  explicit CompoundRenameObject(const RenameState &r = kRenameStates[0]) : rename(r) {}
  void RunModal(CWnd *wnd, UINT templateId) override
  {
    NxDialogDriver d(wnd);
    if (templateId == IDD_ADD_OBJECT) {
      CompoundPressInManager(wnd, d, rename.from, IDC_ADDOBJ_EDIT);
      return;
    }
    CString caption;
    wnd->GetWindowText(caption);
    if (!given && std::string(caption.GetString()).rfind(rename.sheet, 0) == 0) {
      given = true;
      NxUiDriver ui(wnd);
      ui.KeyIn(rename.nameField, 'A', MK_CONTROL);
      ui.Type(rename.to);
      armed();
      ui.Click(IDOK);
      if (d.IsOpen())
        d.Click(IDCANCEL);
      return;
    }
    d.Click(IDCANCEL);
  }
};

// An object renamed in its manager, OK: its own save and then the update
// of each object that names it (a server's user, a user's groups); a
// key's store under its new SPI is followed by its old entry's removal.
// Learnt once with the server answering, then closed and refused at each
// of its requests. Refused: the server and the editor hold everything as
// before, in one box that gives the reason and, past its own save, what
// went back. Closed: the boxes say what went through and what is not known,
// and the copy holds the rename whole. Never does the server hold an
// object naming one it no longer lists without a box saying that is not
// known.
TEST_F(CompoundChangeSweep, RenameClosedOrRefusedAtEachRequest)
{
  const ScopedDataHome dataFolder(reg.dir() + "/data");
  for (const RenameState &rename : kRenameStates) {
    SCOPED_TRACE(std::string(rename.from) + " renamed " + rename.to);
    const RemovalState &state = CompoundRenameFrom(rename);
    std::vector<std::string> subjects;
    std::pair<HeldOfState, HeldOfState> before;
    HeldOfState renamedNamed{true, {}, {}};
    for (const Holder &h : state.holders)
      renamedNamed.naming.insert(h.name);
    const auto renamed = std::make_pair(HeldOfState{}, renamedNamed);
    {
      std::string served;
      ASSERT_TRUE(StartOn(state, served));
      before = CompoundRenameHeld(served, rename);
      ASSERT_EQ(before.first.naming.size(), state.holders.size()) << CompoundRenameDescribed(before, rename);
      ASSERT_FALSE(before.second.listed);
      ASSERT_EQ(CompoundRenameShown(app->GetStore(), rename), before);
      size_t first = 0;
      CompoundRenameObject person(rename);
      person.armed = [&] { first = Count(); };
      bool picked = false;
      const std::vector<std::string> said = PickAnsweringBoxes(rename.manager, picked);
      ASSERT_TRUE(picked);
      ASSERT_TRUE(person.given);
      subjects = SubjectsFrom(first);
      EXPECT_EQ(CompoundRenameHeld(served, rename), renamed)
          << CompoundRenameDescribed(CompoundRenameHeld(served, rename), rename);
      EXPECT_EQ(CompoundRenameShown(app->GetStore(), rename), renamed);
      if (rename.asked) {
        EXPECT_TRUE(said.size() == 1 && CompoundSaysAll(said, 0, {rename.asked})) << CompoundBracketed(said);
      } else {
        EXPECT_TRUE(said.empty()) << CompoundBracketed(said);
      }
      ASSERT_NO_FATAL_FAILURE(Finish());
    }
    std::cout << rename.from << " renamed " << rename.to << ":" << CompoundSpaced(subjects) << "\n";
    ASSERT_GE(subjects.size(), 2u) << "the rename sent fewer requests than it has parts";
    // The rename's own save: the first request that may change the server.
    size_t save = 0;
    while (save < subjects.size() && rename.checked && subjects[save] == rename.checked)
      ++save;
    std::map<std::string, int> skips;
    for (size_t k = 0; k < subjects.size(); ++k) {
      const std::string &subject = subjects[k];
      const int skip = skips[subject]++;
      // A part after the save: the save went through before it.
      const bool pastSave = k > save;
      for (const bool close : {true, false}) {
        SCOPED_TRACE((close ? "closed at " : "refused at ") + subject + " #" + std::to_string(skip + 1));
        std::string served;
        ASSERT_TRUE(StartOn(state, served));
        const std::string rule = CompoundRule(subject, skip, close);
        const bool rulesUnsaved = app->GetRulesDoc()->IsModified() != FALSE;
        size_t first = 0;
        CompoundRenameObject person(rename);
        person.armed = [&] {
          first = Count();
          ASSERT_EQ("ok", server->Command(rule));
        };
        bool picked = false;
        const std::vector<std::string> said = PickAnsweringBoxes(rename.manager, picked);
        ASSERT_TRUE(picked);
        ASSERT_TRUE(person.given);
        const std::string all = CompoundBracketed(said);
        if (getenv("NX_SWEEP_TRACE"))
          std::cout << (close ? "closed at " : "refused at ") << subject << ": " << all << "\n";
        const auto held = CompoundRenameHeld(served, rename);
        if (!close) {
          ExpectRefusedAsBefore(
              held, CompoundRenameShown(app->GetStore(), rename), before,
              [&](const auto &h) { return CompoundRenameDescribed(h, rename); }, first, said,
              pastSave ? std::vector<std::string>{"Taken back", rename.from} : std::vector<std::string>{});
          // Taken back whole: the rules that followed the rename are as
          // they were, and File > Exit has nothing of them to ask about.
          EXPECT_EQ(app->GetRulesDoc()->IsModified() != FALSE, rulesUnsaved) << "the rules' unsaved mark; " << all;
          ASSERT_NO_FATAL_FAILURE(Finish());
          continue;
        }
        ASSERT_TRUE(app->m_serverDisconnected) << all;
        ASSERT_NO_FATAL_FAILURE(Finish());
        const size_t afterClose = CompoundAfterCloseBox(said);
        ASSERT_NE(afterClose, 0u) << "no box says the server is disconnected: " << all;
        // Past the rename's own save, the close cut a part after one that
        // went through.
        if (pastSave) {
          EXPECT_TRUE(CompoundSaysAll(said, afterClose, {"is not known"})) << all;
        }
        // An object named on the server by a name it no longer lists: the
        // box that says what is not known names its update.
        for (const HeldOfState *name : {&held.first, &held.second})
          if (!name->listed)
            for (const std::string &holder : name->naming) {
              EXPECT_TRUE(CompoundSaysAll(said, afterClose, {"is not known", "the update of " + holder}))
                  << "the server's " << holder << " names an object it does not list, and no box says so: "
                  << CompoundRenameDescribed(held, rename) << "; " << all;
            }
        // The rename reached the server: a box names it as gone through.
        if (held.second.listed && pastSave) {
          EXPECT_TRUE(CompoundSaysAll(said, afterClose, {"is not known", std::string("the save of ") + rename.to}))
              << "the server took the rename, which no box names: " << all;
        }
        // The rename was given and its outcome is open: the copy holds it
        // whole, its holders naming it by its new name.
        const std::string folder = CompoundKeptFolder(said);
        EXPECT_NE(folder, "") << "no copy kept; the boxes: " << all;
        if (!folder.empty()) {
          EXPECT_EQ(CompoundRenameHeld(folder, rename), renamed)
              << "the copy holds " << CompoundRenameDescribed(CompoundRenameHeld(folder, rename), rename);
        }
      }
    }
  }
}

// Who holds alice or alice2 as a member of temps, and who of them names
// temps in its groups: on the server's files, and in the editor.
const RemovalState kCompoundTempsOfAlice[] = {
    {"", 0, "alice", NXCAT_USERS, "users.nxs", nullptr, {{"temps", Naming::Member}}},
    {"", 0, "alice2", NXCAT_USERS, "users.nxs", nullptr, {{"temps", Naming::Member}}},
    {"",
     0,
     "temps",
     NXCAT_USERS,
     "users.nxs",
     nullptr,
     {{"alice", Naming::GroupsList}, {"alice2", Naming::GroupsList}}},
};

std::set<std::string> CompoundTempsHeld(const std::string &folder)
{
  std::set<std::string> held;
  for (const RemovalState &state : kCompoundTempsOfAlice)
    for (const std::string &name : CompoundFilesHold(folder, state).naming)
      held.insert(name + " names " + state.object);
  return held;
}

std::set<std::string> CompoundTempsShown(CNxObjectStore *store)
{
  std::set<std::string> shown;
  for (const RemovalState &state : kCompoundTempsOfAlice)
    for (const std::string &name : CompoundEditorShows(store, state).naming)
      shown.insert(name + " names " + state.object);
  return shown;
}

// Users > alice in the users of every kind of reference, where temps is a
// group alice is not in.
const RemovalState kAliceBesideTemps{"Users > alice, with temps a group it is not in",
                                     ID_MANAGE_USERS,
                                     "alice",
                                     NXCAT_USERS,
                                     "users.nxs",
                                     nullptr,
                                     {{"ops", Naming::Member}, {"All Users", Naming::Member}},
                                     nullptr,
                                     nullptr,
                                     "everyref"};
const RenameState kAliceJoiningTemps{"alice", "alice2", ID_MANAGE_USERS, "User Properties", IDC_USRGEN_NAME,
                                     &kAliceBesideTemps};

// Users > alice > Edit as a person does it: the name typed over with
// alice2, temps added on the Groups page, armed() run, then OK; a sheet
// that opens again, and any other window, cancelled.
struct CompoundRenameAndJoin : CompoundPersonHook {
  std::function<void()> armed;
  bool given = false;
  void RunModal(CWnd *wnd, UINT templateId) override
  {
    NxDialogDriver d(wnd);
    if (templateId == IDD_ADD_OBJECT) {
      CompoundPressInManager(wnd, d, "alice", IDC_ADDOBJ_EDIT);
      return;
    }
    if (given) {
      d.Click(IDCANCEL);
      return;
    }
    given = true;
    NxUiDriver ui(wnd);
    ui.KeyIn(IDC_USRGEN_NAME, 'A', MK_CONTROL);
    ui.Type("alice2");
    PickSheetTab(d, "Groups");
    CWnd *page = d.Sheet() ? d.Sheet()->GetActivePage() : wnd;
    NxDialogDriver groups(page);
    ClickListBoxName(groups, IDC_USRGRP_AVAILABLE, "temps");
    NxUiDriver(page).Click(IDC_USRGRP_ADD);
    armed();
    ui.Click(IDOK);
    if (d.IsOpen())
      d.Click(IDCANCEL);
  }
};

// Users > alice renamed alice2 and added to temps in one edit, OK: its own
// save, the updates of the groups that hold it, then temps read and
// updated. Refused at temps's update, the edit goes back whole: the server
// and the editor hold alice as before (its rename too, not only temps's
// membership), in one box that gives the reason, the update refused, and
// what was taken back.
TEST_F(CompoundChangeSweep, RenamedAndMovedUserIsOneChange)
{
  const ScopedDataHome dataFolder(reg.dir() + "/data");
  const RenameState &rename = kAliceJoiningTemps;
  const RemovalState &state = CompoundRenameFrom(rename);
  std::vector<std::string> subjects;
  std::pair<HeldOfState, HeldOfState> before;
  {
    std::string served;
    ASSERT_TRUE(StartOn(state, served));
    before = CompoundRenameHeld(served, rename);
    ASSERT_TRUE(before.first.listed);
    ASSERT_EQ(CompoundTempsHeld(served), std::set<std::string>());
    size_t first = 0;
    CompoundRenameAndJoin person;
    person.armed = [&] { first = Count(); };
    bool picked = false;
    const std::vector<std::string> said = PickAnsweringBoxes(ID_MANAGE_USERS, picked);
    ASSERT_TRUE(picked);
    ASSERT_TRUE(person.given);
    subjects = SubjectsFrom(first);
    EXPECT_TRUE(said.empty()) << CompoundBracketed(said);
    EXPECT_TRUE(CompoundRenameHeld(served, rename).second.listed);
    EXPECT_EQ(CompoundTempsHeld(served), (std::set<std::string>{"alice2 names temps", "temps names alice2"}));
    ASSERT_NO_FATAL_FAILURE(Finish());
  }
  std::cout << "alice renamed alice2 and added to temps:" << CompoundSpaced(subjects) << "\n";
  // temps's update: the first group update after its read.
  const auto read = std::find(subjects.rbegin(), subjects.rend(), std::string("get-user-group"));
  ASSERT_NE(read, subjects.rend()) << "temps was not read";
  const auto update = std::find(read.base(), subjects.end(), std::string("set-user-group"));
  ASSERT_NE(update, subjects.end()) << "temps was not updated";
  const int skip = int(std::count(subjects.begin(), update, std::string("set-user-group")));
  std::string served;
  ASSERT_TRUE(StartOn(state, served));
  size_t first = 0;
  CompoundRenameAndJoin person;
  person.armed = [&] {
    first = Count();
    ASSERT_EQ("ok", server->Command(CompoundRule("set-user-group", skip, false)));
  };
  bool picked = false;
  const std::vector<std::string> said = PickAnsweringBoxes(ID_MANAGE_USERS, picked);
  ASSERT_TRUE(picked);
  ASSERT_TRUE(person.given);
  const std::string all = CompoundBracketed(said);
  ExpectRefusedAsBefore(
      CompoundRenameHeld(served, rename), CompoundRenameShown(app->GetStore(), rename), before,
      [&](const auto &h) { return CompoundRenameDescribed(h, rename); }, first, said,
      {"The server refused the update of temps", "Taken back", "the save of alice2"});
  EXPECT_EQ(CompoundTempsHeld(served), std::set<std::string>()) << all;
  EXPECT_EQ(CompoundTempsShown(app->GetStore()), std::set<std::string>());
  EXPECT_EQ(said.size(), 1u) << all;
  ASSERT_NO_FATAL_FAILURE(Finish());
}

// Servers > radius-main renamed radius-new, OK, while rita's update waits
// for an answer that comes only after its time-out: the box names the
// rename's save as taken and rita's update as not known; once the answer
// comes, the status bar says rita was saved, and the server holds the
// rename whole; refused, the rename goes back, there and here. Refused
// after File > Refresh read every object anew, nothing is taken back: what
// the change held of the objects went with the reload. Refused after rita
// was removed meanwhile (Users > rita > Remove), the rename goes back, and
// nothing is put back in the rita that went; after radius-new was removed
// (Servers > radius-new > Remove), nothing is taken back: the server it
// would rename back went.
TEST_F(CompoundChangeSweep, HeldRenameReferrerIsNotKnownUntilItsAnswer)
{
  // Taken late, the rename is whole; refused late, the change ends as a
  // refusal does: the rename goes back on the server and here, and one
  // box gives the reason, the part refused and what went back.
  enum class Late { Taken, Refused, RefusedAfterRefresh, RefusedAfterRemoval, RefusedAfterServerRemoval };
  for (const Late late : {Late::Taken, Late::Refused, Late::RefusedAfterRefresh, Late::RefusedAfterRemoval,
                          Late::RefusedAfterServerRemoval}) {
    const bool refused = late != Late::Taken;
    SCOPED_TRACE(late == Late::Taken                 ? "rita's update taken late"
                 : late == Late::Refused             ? "rita's update refused late"
                 : late == Late::RefusedAfterRefresh ? "rita's update refused late, after File > Refresh"
                 : late == Late::RefusedAfterRemoval ? "rita's update refused late, after rita's removal"
                                                     : "rita's update refused late, after radius-new's removal");
    std::string served;
    ASSERT_TRUE(StartOn(RemovalStateOf("radius-main"), served));
    const auto before = CompoundRenameHeld(served);
    CNxSession *session = GetSession();
    ASSERT_NE(session, nullptr);
    const IdleHandlerBack idleBack;
    size_t first = 0;
    CompoundRenameObject person;
    person.armed = [&] {
      first = Count();
      ASSERT_EQ("ok", server->Command(std::string("rule subject=set-user count=1 mode=hold") +
                                      (refused ? kCompoundRefusal : "")));
      TimeOutEachRequestOnceHeld(session, "set-user");
    };
    bool picked = false;
    const std::vector<std::string> said = PickAnsweringBoxes(ID_MANAGE_SERVERS, picked);
    ASSERT_TRUE(picked);
    ASSERT_TRUE(person.given);
    const std::string all = CompoundBracketed(said);
    EXPECT_TRUE(
        CompoundSaysAll(said, 0, {"radius-main", "the update of rita", "is not known", "the save of radius-new"}))
        << all;
    EXPECT_EQ(Judged(sweep::PeerAnswers::Held, first, said, ""), "") << all;
    NxSetIdleHandler(nullptr);
    if (late == Late::RefusedAfterRefresh) {
      // Another administrator changed the database, and File > Refresh is
      // picked as a person picks it while rita's answer is out: the store
      // is emptied and filled again from the server.
      constexpr UINT kRefreshCommand = 32877;
      ASSERT_TRUE(server->Notify("subject=nxm-update-data"));
      ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return app->GetMainFrame()->m_reloadPending != 0; }));
      const std::vector<std::string> refreshed = PickAnsweringBoxes(kRefreshCommand, picked);
      ASSERT_TRUE(picked);
      ASSERT_EQ(CompoundRenameShown(app->GetStore(), kRenameStates[0]), CompoundRenameHeld(served))
          << CompoundBracketed(refreshed);
    }
    if (late == Late::RefusedAfterRemoval || late == Late::RefusedAfterServerRemoval) {
      // Users > rita > Remove, or Servers > radius-new > Remove, while
      // rita's update's answer is out: the server takes it, and the editor
      // lists the object no longer.
      const RemovalState ritaGoes{"Users > rita", ID_MANAGE_USERS, "rita", NXCAT_USERS, "users.nxs", nullptr, {}};
      const RemovalState serverGoes{
          "Servers > radius-new",        ID_MANAGE_SERVERS, "radius-new", NXCAT_SERVERS, "objects.nxs", "servers",
          {{"rita", Naming::AuthServer}}};
      const RemovalState &gone = late == Late::RefusedAfterRemoval ? ritaGoes : serverGoes;
      Person remover(gone);
      const std::vector<std::string> removed = PickAnsweringBoxes(gone.manager, picked);
      ASSERT_TRUE(picked);
      ASSERT_TRUE(remover.removalGiven) << CompoundBracketed(removed);
      ASSERT_EQ(app->GetStore()->FindObject(gone.object), nullptr) << CompoundBracketed(removed);
    }
    ASSERT_EQ("ok", server->Command("release"));
    Boxes later;
    ASSERT_EQ(0, session->SendCommand("sweep-sync", nullptr, nullptr, 1, 1, 0, 1));
    NxUiDriver::Settle();
    const std::string more = CompoundBracketed(later.texts);
    if (late == Late::RefusedAfterRefresh) {
      // The refusal is told; the objects the take-back pointed at are gone,
      // so nothing is taken back, there or here: the editor shows what the
      // server holds.
      EXPECT_FALSE(app->m_serverDisconnected) << more;
      EXPECT_EQ(later.texts.size(), 1u) << more;
      EXPECT_TRUE(CompoundSaysAll(later.texts, 0, {kCompoundReason, "The server refused the update of rita"})) << more;
      EXPECT_EQ(CompoundCountHolding(later.texts, "Taken back"), 0u) << more;
      EXPECT_EQ(CompoundRenameHeld(served).first, HeldOfState{}) << CompoundRenameDescribed(CompoundRenameHeld(served));
      EXPECT_EQ(CompoundRenameShown(app->GetStore(), kRenameStates[0]), CompoundRenameHeld(served))
          << CompoundRenameDescribed(CompoundRenameShown(app->GetStore(), kRenameStates[0]));
    } else if (late == Late::RefusedAfterServerRemoval) {
      // radius-new, which the rename's take-back would name radius-main
      // again, is gone: nothing is taken back, there or here.
      EXPECT_FALSE(app->m_serverDisconnected) << more;
      EXPECT_EQ(later.texts.size(), 1u) << more;
      EXPECT_TRUE(CompoundSaysAll(later.texts, 0, {kCompoundReason, "The server refused the update of rita"})) << more;
      EXPECT_EQ(CompoundCountHolding(later.texts, "Taken back"), 0u) << more;
      const auto neither = std::make_pair(HeldOfState{}, HeldOfState{});
      EXPECT_EQ(CompoundRenameHeld(served), neither) << CompoundRenameDescribed(CompoundRenameHeld(served));
      EXPECT_EQ(CompoundRenameShown(app->GetStore(), kRenameStates[0]), neither)
          << CompoundRenameDescribed(CompoundRenameShown(app->GetStore(), kRenameStates[0]));
    } else if (late == Late::RefusedAfterRemoval) {
      // The rename goes back, there and here; the rita the update was
      // sent for is gone, and nothing is said to be put back in her.
      EXPECT_FALSE(app->m_serverDisconnected) << more;
      EXPECT_EQ(later.texts.size(), 1u) << more;
      EXPECT_TRUE(CompoundSaysAll(later.texts, 0,
                                  {kCompoundReason, "The server refused the update of rita",
                                   "Taken back, here and on the server: the save of radius-new"}))
          << more;
      EXPECT_EQ(CompoundCountHolding(later.texts, "Taken back here"), 0u) << more;
      const auto asBeforeWithoutRita = std::make_pair(ListedNamedByNone(), HeldOfState{});
      EXPECT_EQ(CompoundRenameHeld(served), asBeforeWithoutRita)
          << CompoundRenameDescribed(CompoundRenameHeld(served));
      EXPECT_EQ(CompoundRenameShown(app->GetStore(), kRenameStates[0]), asBeforeWithoutRita)
          << CompoundRenameDescribed(CompoundRenameShown(app->GetStore(), kRenameStates[0]));
      EXPECT_EQ(app->GetStore()->FindObject("rita"), nullptr);
    } else if (refused) {
      EXPECT_EQ(later.texts.size(), 1u) << more;
      EXPECT_TRUE(CompoundSaysAll(
          later.texts, 0,
          {kCompoundReason, "The server refused the update of rita", "Taken back", "the save of radius-new"}))
          << more;
      EXPECT_EQ(CompoundRenameHeld(served), before) << CompoundRenameDescribed(CompoundRenameHeld(served));
      EXPECT_EQ(CompoundRenameShown(app->GetStore(), kRenameStates[0]), before)
          << CompoundRenameDescribed(CompoundRenameShown(app->GetStore(), kRenameStates[0]));
    } else {
      EXPECT_TRUE(later.texts.empty()) << more;
      EXPECT_EQ(std::string(app->GetMainFrame()->m_wndStatusBar.GetPaneText(0).GetString()),
                "The server answered: rita saved.");
      EXPECT_EQ(CompoundRenameHeld(served), std::make_pair(HeldOfState{}, HeldOfState{true, {"rita"}, {}}))
          << CompoundRenameDescribed(CompoundRenameHeld(served));
    }
    ASSERT_NO_FATAL_FAILURE(Finish());
  }
}

// A rename with two referrers or more: Network Objects > dir-srv (radius-main
// and corp-au name it), Users > ops (All Users and alice), Users > alice (ops
// and All Users). Learnt once with the server answering; then, for each
// update of a referrer, an editor start has that update's answer come only
// after its time-out ("No response", the not-known box), and then say taken,
// or refused. Nothing after it is sent before its answer, and the box names
// the referrers after it as not sent. Taken late: the rest follows, and the
// server holds the rename whole, as the editor does. Refused late: the
// rename goes back on the server and here, the referrers that waited with
// it, in one box, drawn over rules that already show what it says.
TEST_F(CompoundChangeSweep, HeldReferrerHoldsTheRestOfTheRename)
{
  // The object a request updates, by name ("": none): a user's or user
  // group's set named by it, an object's naming itself by reference.
  auto updates = [](const std::pair<int, std::string> &request, const RemovalState &) {
    std::set<std::string> named;
    NxSet *set = nxset_from_string(request.second.c_str());
    if (!set)
      return named;
    nxset_addref(set);
    NxSet *subject = set->Find(NxAtom("subject"));
    const std::string what = subject ? subject->Name().Text() : "";
    NxSet *body = set->Find(NxAtom("body"));
    NxSet *object = nullptr;
    for (const char *key : {"object", "user", "group"})
      if (!object && body)
        object = body->Find(NxAtom(key));
    NxSet *self = object ? object->Find(NxAtom("#name")) : nullptr;
    const char *ref = self ? GetAttrString(self, NxAtom("refname")) : nullptr;
    if (object && (what.rfind("modify-", 0) == 0 || what.rfind("set-user", 0) == 0))
      named.insert(ref && strncmp(ref, "#_", 2) == 0 ? ref + 2 : object->Name().Text());
    nxset_release(set);
    return named;
  };
  for (const RenameState *rename : {&kHostRename, &kGroupRename, &kRenameStates[1]}) {
    SCOPED_TRACE(std::string(rename->from) + " renamed " + rename->to);
    const RemovalState &state = CompoundRenameFrom(*rename);
    HeldOfState renamedNamed{true, {}, {}};
    for (const Holder &h : state.holders)
      renamedNamed.naming.insert(h.name);
    const auto whole = std::make_pair(HeldOfState{}, renamedNamed);
    std::vector<std::pair<int, std::string>> learnt;
    {
      std::string served;
      ASSERT_TRUE(StartOn(state, served));
      size_t first = 0;
      CompoundRenameObject person(*rename);
      person.armed = [&] { first = Count(); };
      bool picked = false;
      PickAnsweringBoxes(rename->manager, picked);
      ASSERT_TRUE(picked && person.given);
      const auto all = server->Requests();
      learnt.assign(all.begin() + long(first), all.end());
      ASSERT_EQ(CompoundRenameHeld(served, *rename), whole)
          << CompoundRenameDescribed(CompoundRenameHeld(served, *rename), *rename);
      ASSERT_NO_FATAL_FAILURE(Finish());
    }
    std::vector<std::string> subjects;
    for (const auto &request : learnt) {
      NxSet *set = nxset_from_string(request.second.c_str());
      nxset_addref(set);
      NxSet *subject = set ? set->Find(NxAtom("subject")) : nullptr;
      subjects.push_back(subject ? subject->Name().Text() : "");
      nxset_release(set);
    }
    std::cout << rename->from << " renamed " << rename->to << ":" << CompoundSpaced(subjects) << "\n";
    // Past the rename's own save, each request that updates a referrer.
    bool reached = false;
    for (size_t k = 1; k < learnt.size(); ++k) {
      const std::set<std::string> held = updates(learnt[k], state);
      // The rename's own save sent again under its new name is no referrer's.
      if (held.size() != 1 || held.count(rename->to))
        continue;
      const std::string holder = *held.begin();
      // The referrers whose updates come only after it.
      std::set<std::string> after;
      for (size_t j = k + 1; j < learnt.size(); ++j)
        for (const std::string &h : updates(learnt[j], state))
          if (h != holder && !updates(learnt[k], state).count(h))
            after.insert(h);
      for (size_t j = 1; j < k; ++j)
        for (const std::string &h : updates(learnt[j], state))
          after.erase(h);
      reached = reached || !after.empty();
      if (getenv("NX_SWEEP_TRACE")) {
        std::cout << "  held at #" << k << ", the update of " << holder << "; after it:";
        for (const std::string &h : after)
          std::cout << " " << h;
        std::cout << "\n";
      }
      for (const bool refused : {false, true}) {
        SCOPED_TRACE("the update of " + holder + (refused ? " refused late" : " taken late"));
        std::string served;
        ASSERT_TRUE(StartOn(state, served));
        const auto before = CompoundRenameHeld(served, *rename);
        ASSERT_EQ(CompoundRenameShown(app->GetStore(), *rename), before);
        NxUiDriver::Settle();
        const CompoundGridsDrawn gridsBefore = CompoundGridsNow();
        CNxSession *session = GetSession();
        ASSERT_NE(session, nullptr);
        const IdleHandlerBack idleBack;
        size_t first = 0;
        int skip = 0;
        for (size_t j = 0; j < k; ++j)
          skip += subjects[j] == subjects[k];
        CompoundRenameObject person(*rename);
        person.armed = [&] {
          first = Count();
          // Every answer held; the k-th request's comes only after its
          // time-out, every other's at once.
          ASSERT_EQ("ok", server->Command("holdall on"));
          if (refused)
            ASSERT_EQ("ok", server->Command(CompoundRule(subjects[k], skip, false) + " mode=hold"));
          NxSetIdleHandler([&, k](LONG) -> BOOL {
            if (NxInnermostMask() != (NX_MSG_TIMER | NX_MSG_PAINT | NX_MSG_SOCKET))
              return FALSE;
            const std::string seq = ":seq (" + std::to_string(session->GetSequence()) + ")";
            for (size_t seen = 0;;) {
              const auto all = server->Requests();
              for (size_t i = first; i < all.size(); ++i)
                if (all[i].second.find(seq) != std::string::npos) {
                  if (i - first == k)
                    clock.Advance(int64_t(session->GetReplyTimeout()) * 1000 + 1);
                  else
                    server->Command("release");
                  return FALSE;
                }
              seen = all.size();
              server->WaitRequests(seen + 1);
            }
          });
        };
        bool picked = false;
        const std::vector<std::string> said = PickAnsweringBoxes(rename->manager, picked);
        ASSERT_TRUE(picked && person.given);
        const std::string all = CompoundBracketed(said);
        NxSetIdleHandler(nullptr);
        EXPECT_EQ(CompoundSpaced(SubjectsFrom(first)),
                  CompoundSpaced(std::vector<std::string>(subjects.begin(), subjects.begin() + long(k) + 1)))
            << "sent before the update of " << holder << " was answered; the boxes: " << all;
        EXPECT_TRUE(CompoundSaysAll(said, 0, {"is not known", "the update of " + holder})) << all;
        for (const std::string &h : after)
          EXPECT_TRUE(CompoundSaysInClause(said, 0, "Not sent:", "the update of " + h))
              << "the update of " << h << " waits, and no box says it was not sent: " << all;
        // What the rules show behind the box that says the rename went back.
        CompoundGridsDrawn gridsAtBox;
        Boxes later;
        later.atShow = [&gridsAtBox] {
          if (gridsAtBox.grids.empty())
            gridsAtBox = CompoundGridsNow();
        };
        ASSERT_EQ("ok", server->Command("holdall off"));
        ASSERT_EQ("ok", server->Command("release"));
        ASSERT_EQ(0, session->SendCommand("sweep-sync", nullptr, nullptr, 1, 1, 0, 1));
        NxUiDriver::Settle();
        const std::string more = CompoundBracketed(later.texts);
        const auto there = CompoundRenameHeld(served, *rename);
        const auto here = CompoundRenameShown(app->GetStore(), *rename);
        if (refused) {
          EXPECT_EQ(there, before) << "on the server: " << CompoundRenameDescribed(there, *rename) << "; " << more;
          EXPECT_EQ(here, before) << "the editor: " << CompoundRenameDescribed(here, *rename);
          EXPECT_EQ(later.texts.size(), 1u) << more;
          EXPECT_TRUE(CompoundSaysAll(later.texts, 0, {kCompoundReason, "the update of " + holder, "Taken back",
                                                       std::string("the save of ") + rename->to}))
              << more;
          EXPECT_EQ(CompoundGridsDiffer(gridsBefore, gridsAtBox), "")
              << "the rules behind the box as the rename left them; " << more;
        } else {
          EXPECT_TRUE(later.texts.empty()) << more;
          EXPECT_EQ(there, whole) << "on the server: " << CompoundRenameDescribed(there, *rename);
          EXPECT_EQ(here, whole) << "the editor: " << CompoundRenameDescribed(here, *rename);
        }
        ASSERT_NO_FATAL_FAILURE(Finish());
      }
    }
    EXPECT_TRUE(reached) << "no referrer's update has another after it";
  }
}

// Network Objects > mgmt, a management station stored External, which
// virus-scan and url-filter name as their server.
const RemovalState kMgmtExternal{"",
                                 kManageNetworkObjects,
                                 "mgmt",
                                 NXCAT_NETOBJ,
                                 "objects.nxs",
                                 "netobj",
                                 {{"virus-scan", Naming::Refers}, {"url-filter", Naming::Refers}},
                                 ":location (internal)\n\t\t\t:nxver (4.1)\n\t\t\t:color (red)",
                                 ":location (external)\n\t\t\t:nxver (4.1)\n\t\t\t:color (red)"};
const RenameState kMgmtRename{"mgmt", "mgmt2", kManageNetworkObjects, "Workstation Properties", IDC_HOST_NAME,
                              &kMgmtExternal};

// The location the objects file of folder (or the editor) holds for the
// network object name ("": none listed).
std::string CompoundLocationHeld(const std::string &folder, const char *name)
{
  NxSet *objects = CompoundReadFile(folder, "objects.nxs");
  NxSet *host = CompoundElementNamed(objects ? objects->Find(NxAtom("netobj")) : nullptr, name);
  const char *location = host ? GetAttrString(host, NxAtom("location")) : nullptr;
  const std::string held = host ? (location ? location : "none") : "";
  if (objects)
    nxset_release(objects);
  return held;
}

std::string CompoundLocationShown(CNxObjectStore *store, const char *name)
{
  CNxObject *host = store->GetCategory(NXCAT_NETOBJ)->Lookup(name);
  const char *location = host && host->GetSet() ? GetAttrString(host->GetSet(), NxAtom("location")) : nullptr;
  return host ? (location ? location : "none") : "";
}

// A host renamed in its manager, OK, a part of its rename answered only
// after its time-out; meanwhile the person opens it again under its new
// name, clicks Internal and gives OK, which the server takes. The late
// answer then takes the rename back: the server and the editor hold the
// host under its former name, and Internal, as the later sheet showed it,
// not the location it had before the rename. The rename's own save refused
// late: the server never renamed it, and made the later sheet's host anew
// under the new name; only the name goes back, here and there: the host
// under its former name keeps Internal, what names it naming it again, and
// the one made anew leaves the server, the box naming both.
TEST_F(CompoundChangeSweep, RenameTakenBackKeepsWhatALaterSheetGave)
{
  struct Case {
    const char *name;
    const char *held;     // the request answered after its time-out
    std::string arm;      // the server's rule for it
    std::string refusal;  // set after the later sheet, before the answers go (empty: none)
    bool madeAnew;        // the server made the later sheet's host anew under the new name
  };
  const std::string refused = std::string("rule subject=modify-server-obj count=1 mode=hold") + kCompoundRefusal;
  const Case cases[] = {
      {"virus-scan's update refused late", "modify-server-obj", refused, "", false},
      {"the save taken late, virus-scan's update then refused", "modify-net-obj", "holdall on",
       std::string("rule subject=modify-server-obj count=1") + kCompoundRefusal, false},
      {"the rename's own save refused late", "modify-net-obj",
       std::string("rule subject=modify-net-obj count=1 mode=hold") + kCompoundRefusal, "", true},
  };
  // Network Objects > mgmt2 > Edit: Internal clicked, OK.
  struct MadeInternal : CompoundPersonHook {
    std::string shown;
    void RunModal(CWnd *wnd, UINT templateId) override
    {
      NxDialogDriver d(wnd);
      if (templateId == IDD_ADD_OBJECT) {
        CompoundPressInManager(wnd, d, "mgmt2", IDC_ADDOBJ_EDIT);
        return;
      }
      CString caption;
      wnd->GetWindowText(caption);
      if (shown.empty() && std::string(caption.GetString()).rfind("Workstation Properties", 0) == 0) {
        CWnd *page = d.Sheet() ? d.Sheet()->GetActivePage() : wnd;
        NxUiDriver(page).Click(IDC_HOST_INTERNAL);
        auto *internal = dynamic_cast<CButton *>(NxDialogDriver(page).Item(IDC_HOST_INTERNAL));
        shown = internal && internal->GetCheck() ? "internal" : "external";
        NxUiDriver(wnd).Click(IDOK);
      }
      if (d.IsOpen())
        d.Click(IDCANCEL);
    }
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string served;
    ASSERT_TRUE(StartOn(kMgmtExternal, served));
    const auto before = CompoundRenameHeld(served, kMgmtRename);
    ASSERT_EQ(CompoundLocationHeld(served, "mgmt"), "external");
    CNxSession *session = GetSession();
    ASSERT_NE(session, nullptr);
    const IdleHandlerBack idleBack;
    CompoundRenameObject person(kMgmtRename);
    person.armed = [&] {
      ASSERT_EQ("ok", server->Command(c.arm));
      TimeOutEachRequestOnceHeld(session, c.held, true);
    };
    bool picked = false;
    const std::vector<std::string> said = PickAnsweringBoxes(kManageNetworkObjects, picked);
    ASSERT_TRUE(picked && person.given);
    EXPECT_TRUE(CompoundSaysAll(said, 0, {"is not known"})) << CompoundBracketed(said);
    NxSetIdleHandler(nullptr);
    ASSERT_EQ("ok", server->Command("holdall off"));
    {
      MadeInternal again;
      const std::vector<std::string> more = PickAnsweringBoxes(kManageNetworkObjects, picked);
      ASSERT_TRUE(picked);
      ASSERT_EQ(again.shown, "internal") << CompoundBracketed(more);
    }
    ASSERT_EQ(CompoundLocationHeld(served, "mgmt2"), "internal");
    if (!c.refusal.empty())
      ASSERT_EQ("ok", server->Command(c.refusal));
    ASSERT_EQ("ok", server->Command("release"));
    Boxes later;
    ASSERT_EQ(0, session->SendCommand("sweep-sync", nullptr, nullptr, 1, 1, 0, 1));
    NxUiDriver::Settle();
    const std::string told = CompoundBracketed(later.texts);
    EXPECT_TRUE(CompoundSaysAll(later.texts, 0, {kCompoundReason, "Taken back"})) << told;
    EXPECT_EQ(CompoundRenameHeld(served, kMgmtRename), before)
        << CompoundRenameDescribed(CompoundRenameHeld(served, kMgmtRename), kMgmtRename) << "; " << told;
    EXPECT_EQ(CompoundRenameShown(app->GetStore(), kMgmtRename), before)
        << CompoundRenameDescribed(CompoundRenameShown(app->GetStore(), kMgmtRename), kMgmtRename);
    EXPECT_EQ(CompoundLocationHeld(served, "mgmt"), "internal") << "on the server; " << told;
    EXPECT_EQ(CompoundLocationShown(app->GetStore(), "mgmt"), "internal") << "in the editor";
    EXPECT_EQ(CompoundLocationHeld(served, "mgmt2"), "") << "on the server; " << told;
    EXPECT_EQ(CompoundLocationShown(app->GetStore(), "mgmt2"), "") << "in the editor";
    // The box says the later sheet's edit is kept, and what went to the
    // server for that.
    if (c.madeAnew) {
      EXPECT_TRUE(CompoundSaysAll(later.texts, 0, {"mgmt keeps what its later OK saved as mgmt2"})) << told;
      EXPECT_TRUE(CompoundSaysInClause(later.texts, 0, "sent again", "the removal of mgmt2")) << told;
      EXPECT_TRUE(CompoundSaysInClause(later.texts, 0, "sent again", "the update of mgmt")) << told;
    }
    ASSERT_NO_FATAL_FAILURE(Finish());
  }
}

// A rename refused at one of its saves (a user group is saved twice: renamed,
// then under its new name), its sheet opened again over what was typed, and
// OK given again with the server answering: the server renames it then, as
// a first OK it took would have, its referrers following; never does it keep
// the former entry beside a new one.
TEST_F(CompoundChangeSweep, RenameRefusedThenGivenAgainRenames)
{
  struct Case {
    const RenameState *rename;
    const char *subject;
    int skip;
  };
  const Case cases[] = {{&kGroupRename, "set-user-group", 0},
                        {&kGroupRename, "set-user-group", 1},
                        {&kRenameStates[1], "set-user", 0}};
  // The sheet given again once it opens over what was typed.
  struct GivenAgain : CompoundRenameObject {
    using CompoundRenameObject::CompoundRenameObject;
    int sheets = 0;
    void RunModal(CWnd *wnd, UINT templateId) override
    {
      CString caption;
      wnd->GetWindowText(caption);
      if (given && std::string(caption.GetString()).rfind(rename.sheet, 0) == 0 && ++sheets == 1) {
        NxUiDriver(wnd).Click(IDOK);
        NxDialogDriver d(wnd);
        if (d.IsOpen())
          d.Click(IDCANCEL);
        return;
      }
      CompoundRenameObject::RunModal(wnd, templateId);
    }
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.rename->from) + " renamed " + c.rename->to + ", refused at " + c.subject + " #" +
                 std::to_string(c.skip + 1));
    const RemovalState &state = CompoundRenameFrom(*c.rename);
    HeldOfState renamedNamed{true, {}, {}};
    for (const Holder &h : state.holders)
      renamedNamed.naming.insert(h.name);
    const auto whole = std::make_pair(HeldOfState{}, renamedNamed);
    std::string served;
    ASSERT_TRUE(StartOn(state, served));
    GivenAgain person(*c.rename);
    person.armed = [&] { ASSERT_EQ("ok", server->Command(CompoundRule(c.subject, c.skip, false))); };
    bool picked = false;
    const std::vector<std::string> said = PickAnsweringBoxes(c.rename->manager, picked);
    ASSERT_TRUE(picked && person.given);
    EXPECT_EQ(person.sheets, 1) << "the sheet did not open again; " << CompoundBracketed(said);
    EXPECT_EQ(CompoundCountHolding(said, kCompoundReason), 1u) << CompoundBracketed(said);
    const auto there = CompoundRenameHeld(served, *c.rename);
    EXPECT_EQ(there, whole) << "on the server: " << CompoundRenameDescribed(there, *c.rename) << "; "
                            << CompoundBracketed(said);
    EXPECT_EQ(CompoundRenameShown(app->GetStore(), *c.rename), whole)
        << "the editor: " << CompoundRenameDescribed(CompoundRenameShown(app->GetStore(), *c.rename), *c.rename);
    ASSERT_NO_FATAL_FAILURE(Finish());
  }
}

// Keys > 0x1000 renamed 0x7000, OK, while the store under the new SPI waits
// for an answer that comes only after its time-out: the box says whether
// the server saved 0x7000 is not known. Once the answer says it did, the
// entry under 0x1000 goes as the rest of the rename, so that the server
// lists the key once, as the editor does; refused there, the rename goes
// back, here and on the server, in one box that gives the reason.
TEST_F(CompoundChangeSweep, HeldKeyRenameFollowsOnceTaken)
{
  const RenameState &rename = kRenameStates[2];
  const auto renamed = std::make_pair(HeldOfState{}, HeldOfState{true, {}, {}});
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "the former entry's removal refused" : "answered");
    std::string served;
    ASSERT_TRUE(StartOn(CompoundRenameFrom(rename), served));
    const auto before = CompoundRenameHeld(served, rename);
    ASSERT_TRUE(before.first.listed && !before.second.listed) << CompoundRenameDescribed(before, rename);
    CNxSession *session = GetSession();
    ASSERT_NE(session, nullptr);
    const IdleHandlerBack idleBack;
    size_t first = 0;
    CompoundRenameObject person(rename);
    person.armed = [&] {
      first = Count();
      ASSERT_EQ("ok", server->Command("holdall on"));
      TimeOutEachRequestOnceHeld(session, "set-spi-key", true);
    };
    bool picked = false;
    const std::vector<std::string> said = PickAnsweringBoxes(rename.manager, picked);
    ASSERT_TRUE(picked);
    ASSERT_TRUE(person.given);
    const std::string all = CompoundBracketed(said);
    EXPECT_TRUE(CompoundSaysAll(said, 0, {rename.to, "is not known"})) << all;
    EXPECT_EQ(Judged(sweep::PeerAnswers::Held, first, said, ""), "") << all;
    NxSetIdleHandler(nullptr);
    ASSERT_EQ("ok", server->Command("holdall off"));
    if (refused) {
      ASSERT_EQ("ok", server->Command(CompoundRule("delete-spi-key", 0, false)));
    }
    ASSERT_EQ("ok", server->Command("release"));
    Boxes later;
    ASSERT_EQ(0, session->SendCommand("sweep-sync", nullptr, nullptr, 1, 1, 0, 1));
    NxUiDriver::Settle();
    const std::string more = CompoundBracketed(later.texts);
    const auto held = CompoundRenameHeld(served, rename);
    if (refused) {
      EXPECT_EQ(CompoundCountHolding(later.texts, kCompoundReason), 1u) << more;
      EXPECT_TRUE(CompoundSaysAll(later.texts, 0, {kCompoundReason, "Taken back", rename.from})) << more;
      EXPECT_EQ(held, before) << "on the server: " << CompoundRenameDescribed(held, rename) << "; " << more;
      EXPECT_EQ(CompoundRenameShown(app->GetStore(), rename), before);
    } else {
      EXPECT_TRUE(later.texts.empty()) << more;
      EXPECT_EQ(held, renamed) << "on the server: " << CompoundRenameDescribed(held, rename);
      EXPECT_EQ(CompoundRenameShown(app->GetStore(), rename), renamed);
      EXPECT_EQ(std::string(app->GetMainFrame()->m_wndStatusBar.GetPaneText(0).GetString()),
                "The server answered: 0x7000 saved.");
    }
    ASSERT_NO_FATAL_FAILURE(Finish());
  }
}

// Users > New > Group, cg1 with alice added to its members, OK: the one
// part of its change after its own save is alice's update, which names
// cg1 in her groups.
struct CompoundNewGroupWithAlice : CompoundPersonHook {
  std::function<void()> armed;
  bool given = false;
  void RunModal(CWnd *wnd, UINT templateId) override
  {
    NxDialogDriver d(wnd);
    if (templateId == IDD_ADD_OBJECT) {
      NxPopupMenuScript menus;
      menus.Pick(kNewUserGroup);
      d.Click(IDC_ADDOBJ_NEW);
      if (d.IsOpen())
        d.Click(IDOK);
      return;
    }
    if (templateId == IDD_GROUP_PROPERTIES && !given) {
      given = true;
      NxUiDriver ui(wnd);
      ui.KeyIn(IDC_GROUP_NAME, 'A', MK_CONTROL);
      ui.Type("cg1");
      ClickListBoxName(d, IDC_GROUP_OUT, "alice");
      ui.Click(IDC_GROUP_ADD);
      armed();
      ui.Click(IDOK);
      if (d.IsOpen())
        d.Click(IDCANCEL);
      return;
    }
    d.Click(IDCANCEL);
  }
  static constexpr UINT kNewUserGroup = 32821;
};

// Users > New > Default, cuser with ops added on its Groups page, OK: the
// part of its change after its own save is ops's update, which lists cuser.
struct CompoundNewUserInOps : CompoundPersonHook {
  std::function<void()> armed;
  bool given = false;
  void RunModal(CWnd *wnd, UINT templateId) override
  {
    NxDialogDriver d(wnd);
    if (templateId == IDD_ADD_OBJECT) {
      NxPopupMenuScript menus;
      UINT pick = 0;
      menus.Pick(0, [&](const std::vector<NxMenuItemInfo> &items) {
        for (const NxMenuItemInfo &item : items)
          if (std::string(item.text.GetString()) == "Default")
            pick = item.id;
      });
      d.Click(IDC_ADDOBJ_NEW);
      if (pick) {
        NxPopupMenuScript again;
        again.Pick(pick);
        d.Click(IDC_ADDOBJ_NEW);
      }
      if (d.IsOpen())
        d.Click(IDOK);
      return;
    }
    CString caption;
    wnd->GetWindowText(caption);
    if (!given && std::string(caption.GetString()).rfind("User Properties", 0) == 0) {
      given = true;
      NxUiDriver ui(wnd);
      ui.KeyIn(IDC_USRGEN_NAME, 'A', MK_CONTROL);
      ui.Type("cuser");
      PickSheetTab(d, "Groups");
      CWnd *page = d.Sheet() ? d.Sheet()->GetActivePage() : wnd;
      NxDialogDriver groups(page);
      ClickListBoxName(groups, IDC_USRGRP_AVAILABLE, "ops");
      NxUiDriver(page).Click(IDC_USRGRP_ADD);
      armed();
      ui.Click(IDOK);
      if (d.IsOpen())
        d.Click(IDCANCEL);
      return;
    }
    d.Click(IDCANCEL);
  }
};

// Manage > Users on account units, corp-au picked, Edit: its sheet as the
// unit's manager opens it, renamed as CompoundRenameObject does.
struct CompoundRenameUnitOfUsers : CompoundRenameObject {
  explicit CompoundRenameUnitOfUsers(const RenameState &r) : CompoundRenameObject(r) {}
  void RunModal(CWnd *wnd, UINT templateId) override
  {
    if (templateId != IDD_OPEN_AU) {
      CompoundRenameObject::RunModal(wnd, templateId);
      return;
    }
    NxDialogDriver d(wnd);
    ClickListBoxName(d, IDC_OPEN_AU_LIST, rename.from);
    NxUiDriver(wnd).Click(IDC_OPEN_AU_EDIT);
    if (d.IsOpen())
      d.Click(IDCANCEL);
  }
};

// An object's save answered only after its time-out ("No response", the
// not-known box), for an edit whose change has parts after the save: a
// server renamed (its user follows), a user renamed (her user groups
// follow), a user group renamed (its user and All Users follow), a new
// user group with a member (the member follows). Until the save's answer
// comes nothing after it is sent. Taken late: the rest follows, and the
// server holds the change whole, as the editor does. Refused late: the
// edit goes back here too (the new group is no longer listed), so that
// the editor holds what the server holds, in one box that gives the
// server's reason, says what was refused and what was taken back.
TEST_F(CompoundChangeSweep, HeldSaveHoldsItsRestUntilAnswered)
{
  // What the server or the editor holds of a new object: whether it is
  // listed, and whether its member or group names it.
  const RemovalState cg1{
      "", ID_MANAGE_USERS, "cg1", NXCAT_USERS, "users.nxs", nullptr, {{"alice", Naming::GroupsList}}};
  const RemovalState cuser{"", ID_MANAGE_USERS, "cuser", NXCAT_USERS, "users.nxs", nullptr, {{"ops", Naming::Member}}};
  struct Case {
    const RenameState *rename;  // null: a new object, made
    const char *save;           // the save's subject
    const RemovalState *made = nullptr;
    bool ofUsers = false;  // the rename given in Manage > Users on account units
  };
  const Case cases[] = {{&kRenameStates[0], "modify-server-obj"},
                        {&kRenameStates[1], "set-user"},
                        {&kGroupRename, "set-user-group"},
                        {&kHostRename, "modify-net-obj"},
                        {&kUnitRename, "modify-server-obj"},
                        {&kUnitRename, "modify-server-obj", nullptr, true},
                        {nullptr, "set-user-group", &cg1},
                        {nullptr, "set-user", &cuser}};
  for (const Case &c : cases) {
    for (const bool refused : {false, true}) {
      const std::string what = c.rename ? std::string(c.rename->from) + " renamed " + c.rename->to +
                                              (c.ofUsers ? " in Users on account units" : "")
                               : c.made == &cg1 ? std::string("new group cg1 with alice")
                                                : std::string("new user cuser in ops");
      SCOPED_TRACE(what + (refused ? ", refused late" : ", taken late"));
      const RemovalState &state = c.rename ? CompoundRenameFrom(*c.rename) : RemovalStateOf("alice");
      std::string served;
      ASSERT_TRUE(StartOn(state, served));
      auto held = [&](const std::string &folder) {
        return c.rename ? CompoundRenameHeld(folder, *c.rename)
                        : std::make_pair(CompoundFilesHold(folder, *c.made), HeldOfState{});
      };
      auto shown = [&] {
        return c.rename ? CompoundRenameShown(app->GetStore(), *c.rename)
                        : std::make_pair(CompoundEditorShows(app->GetStore(), *c.made), HeldOfState{});
      };
      auto described = [&](const std::pair<HeldOfState, HeldOfState> &h) {
        return c.rename ? CompoundRenameDescribed(h, *c.rename)
                        : std::string(c.made->object) + " " + Described(h.first);
      };
      const auto before = held(served);
      ASSERT_EQ(shown(), before) << described(before);
      // The rule grids as a person sees them: a refusal shows them so again.
      NxUiDriver::Settle();
      const CompoundGridsDrawn gridsBefore = CompoundGridsNow();
      // Taken whole: the object under its new name, named by every holder.
      std::pair<HeldOfState, HeldOfState> whole{HeldOfState{}, HeldOfState{true, {}, {}}};
      if (c.rename) {
        for (const Holder &h : state.holders)
          whole.second.naming.insert(h.name);
      } else {
        whole = {HeldOfState{true, {c.made->holders[0].name}, {}}, HeldOfState{}};
      }
      ASSERT_NE(before, whole);
      CNxSession *session = GetSession();
      ASSERT_NE(session, nullptr);
      const IdleHandlerBack idleBack;
      size_t first = 0;
      // Taken: the server does the save and holds its answer; refused: its
      // rule holds the refusal.
      const std::string rule = refused ? std::string("rule subject=") + c.save + " count=1 mode=hold" + kCompoundRefusal
                                       : std::string("holdall on");
      auto arm = [&] {
        first = Count();
        ASSERT_EQ("ok", server->Command(rule));
        TimeOutEachRequestOnceHeld(session, c.save, true);
      };
      bool given = false;
      std::vector<std::string> said;
      bool picked = false;
      if (c.ofUsers) {
        // The account-management program is set up: its users' dialog opens.
        ASSERT_TRUE(RegWriteStringHKLM(NX_ACCOUNT_KEY, "AppPath", reg.dir().c_str()));
        ASSERT_TRUE(RegWriteStringHKLM(NX_ACCOUNT_KEY, "JavaProg", "java"));
        ASSERT_TRUE(RegWriteStringHKLM(NX_ACCOUNT_KEY, "JavaArgs", "-jar am.jar"));
        CompoundRenameUnitOfUsers person(*c.rename);
        person.armed = arm;
        said = PickAnsweringBoxes(ID_MANAGE_ACCOUNT_UNIT_USERS, picked);
        given = person.given;
      } else if (c.rename) {
        CompoundRenameObject person(*c.rename);
        person.armed = arm;
        said = PickAnsweringBoxes(c.rename->manager, picked);
        given = person.given;
      } else if (c.made == &cg1) {
        CompoundNewGroupWithAlice person;
        person.armed = arm;
        said = PickAnsweringBoxes(ID_MANAGE_USERS, picked);
        given = person.given;
      } else {
        CompoundNewUserInOps person;
        person.armed = arm;
        said = PickAnsweringBoxes(ID_MANAGE_USERS, picked);
        given = person.given;
      }
      ASSERT_TRUE(picked);
      ASSERT_TRUE(given);
      const std::string all = CompoundBracketed(said);
      EXPECT_TRUE(CompoundSaysAll(said, 0, {"is not known"})) << all;
      EXPECT_EQ(CompoundSpaced(SubjectsFrom(first)), std::string(" ") + c.save)
          << "sent before the save was answered; the boxes: " << all;
      NxSetIdleHandler(nullptr);
      ASSERT_EQ("ok", server->Command("holdall off"));
      ASSERT_EQ("ok", server->Command("release"));
      Boxes later;
      ASSERT_EQ(0, session->SendCommand("sweep-sync", nullptr, nullptr, 1, 1, 0, 1));
      NxUiDriver::Settle();
      const std::string more = CompoundBracketed(later.texts);
      if (getenv("NX_SWEEP_TRACE"))
        std::cout << what << (refused ? " refused late: " : " taken late: ") << all << " then " << more << "\n";
      if (getenv("NX_SWEEP_TRACE")) {
        const auto requests = server->Requests();
        for (size_t i = first; i < requests.size(); ++i)
          std::cout << "  " << requests[i].second << "\n";
      }
      const auto there = held(served);
      if (refused) {
        EXPECT_EQ(there, before) << "on the server: " << described(there) << "; " << more;
        EXPECT_EQ(shown(), before) << "the editor: " << described(shown()) << "; " << more;
        EXPECT_EQ(CompoundGridsDiffer(gridsBefore, CompoundGridsNow()), "")
            << "the rules drawn as the edit left them; " << more;
        EXPECT_EQ(later.texts.size(), 1u) << more;
        const std::string saved = c.rename ? c.rename->to : c.made->object;
        EXPECT_TRUE(CompoundSaysAll(later.texts, 0, {kCompoundReason, "Taken back here", "the save of " + saved}))
            << more;
      } else {
        EXPECT_TRUE(later.texts.empty()) << more;
        EXPECT_EQ(there, whole) << "on the server: " << described(there);
        EXPECT_EQ(shown(), whole) << "the editor: " << described(shown());
      }
      ASSERT_NO_FATAL_FAILURE(Finish());
    }
  }
}

// bob and carol, users in no group, beside alice.
constexpr const char *kCompoundTwoUsers =
    "\t: (bob\n\t\t:type (user)\n\t\t:auth_method (\"Internal Password\")\n\t\t:color (black)\n\t\t:old-name "
    "(bob)\n\t\t:comments ()\n\t\t:expiration_date ()\n\t\t:groups ()\n\t\t:days (0)\n\t\t:name (bob)\n\t)\n"
    "\t: (carol\n\t\t:type (user)\n\t\t:auth_method (\"Internal Password\")\n\t\t:color (black)\n\t\t:old-name "
    "(carol)\n\t\t:comments ()\n\t\t:expiration_date ()\n\t\t:groups ()\n\t\t:days (0)\n\t\t:name (carol)\n\t)\n"
    "\t: (Default\n";

// Of bob and carol: those ops holds, and those naming ops in their groups,
// on the server's files (or the editor's, shown).
std::pair<std::set<std::string>, std::set<std::string>> CompoundOpsOfTwo(const std::string &folder,
                                                                         CNxObjectStore *shown = nullptr)
{
  const RemovalState namingOps{"", 0, "ops", NXCAT_USERS, "users.nxs", nullptr,
                               {{"bob", Naming::GroupsList}, {"carol", Naming::GroupsList}}};
  std::pair<std::set<std::string>, std::set<std::string>> held;
  for (const char *user : {"bob", "carol"}) {
    const RemovalState inOps{"", 0, user, NXCAT_USERS, "users.nxs", nullptr, {{"ops", Naming::Member}}};
    if (!(shown ? CompoundEditorShows(shown, inOps) : CompoundFilesHold(folder, inOps)).naming.empty())
      held.first.insert(user);
  }
  held.second = (shown ? CompoundEditorShows(shown, namingOps) : CompoundFilesHold(folder, namingOps)).naming;
  return held;
}

std::string CompoundOpsOfTwoDescribed(const std::pair<std::set<std::string>, std::set<std::string>> &held)
{
  std::string text = "ops holds {";
  for (const std::string &u : held.first)
    text += " " + u;
  text += " }, naming ops: {";
  for (const std::string &u : held.second)
    text += " " + u;
  return text + " }";
}

// Users > ops > Edit, bob and carol added to its members, OK, while the
// update of the first of them that follows the group's save is answered
// only after its time-out: the other's read and update are not sent before
// that answer, and the not-known box names that update as not sent. Taken
// late: the other follows, and the server holds the membership whole, as
// the editor does. Refused late: the group's save goes back too, here and
// on the server, in one box that gives the reason.
TEST_F(CompoundChangeSweep, HeldMemberUpdateHoldsTheNextMember)
{
  const RemovalState twoMore{"", ID_MANAGE_USERS, "ops", NXCAT_USERS, "users.nxs", nullptr, {},
                             "\t: (Default\n", kCompoundTwoUsers, nullptr, nullptr, "users.nxs"};
  using Held = std::pair<std::set<std::string>, std::set<std::string>>;
  const Held none, both{{"bob", "carol"}, {"bob", "carol"}};
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused late" : "taken late");
    std::string served;
    ASSERT_TRUE(StartOn(twoMore, served));
    ASSERT_EQ(CompoundOpsOfTwo(served), none) << CompoundOpsOfTwoDescribed(CompoundOpsOfTwo(served));
    ASSERT_EQ(CompoundOpsAndAlice(served), std::make_pair(true, true));
    CNxSession *session = GetSession();
    ASSERT_NE(session, nullptr);
    const IdleHandlerBack idleBack;
    size_t first = 0;
    CompoundOpsMembersChanged person;
    person.out = {};
    person.in = {"bob", "carol"};
    // Taken: the server does the update and holds its answer; refused: its
    // rule holds the refusal.
    person.armed = [&] {
      first = Count();
      ASSERT_EQ("ok", server->Command(refused ? std::string("rule subject=set-user count=1 mode=hold") +
                                                    kCompoundRefusal
                                              : std::string("holdall on")));
      TimeOutEachRequestOnceHeld(session, "(set-user)", true);
    };
    bool picked = false;
    const std::vector<std::string> said = PickAnsweringBoxes(ID_MANAGE_USERS, picked);
    ASSERT_TRUE(picked);
    ASSERT_TRUE(person.given);
    const std::string all = CompoundBracketed(said);
    EXPECT_EQ(CompoundSpaced(SubjectsFrom(first)), " set-user-group get-user set-user")
        << "sent before the first member's update was answered; the boxes: " << all;
    EXPECT_TRUE(CompoundSaysAll(said, 0, {"is not known", "the save of ops", "Not sent: the update of"})) << all;
    EXPECT_EQ(Judged(sweep::PeerAnswers::Held, first, said, ""), "") << all;
    NxSetIdleHandler(nullptr);
    ASSERT_EQ("ok", server->Command("holdall off"));
    ASSERT_EQ("ok", server->Command("release"));
    Boxes later;
    ASSERT_EQ(0, session->SendCommand("sweep-sync", nullptr, nullptr, 1, 1, 0, 1));
    NxUiDriver::Settle();
    const std::string more = CompoundBracketed(later.texts);
    if (getenv("NX_SWEEP_TRACE")) {
      std::cout << (refused ? "refused late: " : "taken late: ") << all << " then " << more << "\n";
      const auto requests = server->Requests();
      for (size_t i = first; i < requests.size(); ++i)
        std::cout << "  " << requests[i].second << "\n";
    }
    const Held there = CompoundOpsOfTwo(served), here = CompoundOpsOfTwo("", app->GetStore());
    if (refused) {
      EXPECT_EQ(later.texts.size(), 1u) << more;
      EXPECT_TRUE(CompoundSaysAll(later.texts, 0, {kCompoundReason, "Taken back", "the save of ops"})) << more;
      EXPECT_EQ(there, none) << "on the server: " << CompoundOpsOfTwoDescribed(there) << "; " << more;
      EXPECT_EQ(here, none) << "the editor: " << CompoundOpsOfTwoDescribed(here);
    } else {
      EXPECT_TRUE(later.texts.empty()) << more;
      EXPECT_EQ(there, both) << "on the server: " << CompoundOpsOfTwoDescribed(there);
      EXPECT_EQ(here, both) << "the editor: " << CompoundOpsOfTwoDescribed(here);
    }
    EXPECT_EQ(CompoundOpsAndAlice(served), std::make_pair(true, true));
    ASSERT_NO_FATAL_FAILURE(Finish());
  }
}

}  // namespace

// Network Objects > web-srv, a member of dmz-servers, renamed web2.
const RenameState kWebRename{"web-srv", "web2", kManageNetworkObjects, "Workstation Properties", IDC_HOST_NAME};

// A later sheet given while a change's answer is out: the object picked in
// its manager, Edit, the comment typed over (none: the sheet OK'd
// untouched), OK; every other window cancelled.
struct CompoundLaterSheet : CompoundPersonHook {
  const char *object;
  const char *sheet;  // its caption's beginning
  UINT comment;       // its comment field (0: untouched)
  bool given = false;
  CompoundLaterSheet(const char *o, const char *s, UINT c) : object(o), sheet(s), comment(c) {}
  void RunModal(CWnd *wnd, UINT templateId) override
  {
    NxDialogDriver d(wnd);
    if (templateId == IDD_ADD_OBJECT) {
      CompoundPressInManager(wnd, d, object, IDC_ADDOBJ_EDIT);
      return;
    }
    CString caption;
    wnd->GetWindowText(caption);
    if (!given && std::string(caption.GetString()).rfind(sheet, 0) == 0) {
      if (comment) {
        CWnd *page = d.Sheet() ? d.Sheet()->GetActivePage() : wnd;
        NxUiDriver ui(page);
        ui.KeyIn(comment, 'A', MK_CONTROL);
        ui.Type(kCompoundLaterComment);
      }
      NxUiDriver(wnd).Click(IDOK);
      given = !d.IsOpen();
    }
    if (d.IsOpen())
      d.Click(IDCANCEL);
  }
  static constexpr const char *kCompoundLaterComment = "typed while the answer was out";
};

// A user's sheet given while a change's answer is out: the user picked in
// the Users manager, Edit, on the Groups tab group picked in one list and
// moved to the other with button (IDC_USRGRP_DELETE from the member list,
// IDC_USRGRP_ADD from the available one), OK; every other window cancelled.
struct CompoundUsersGroupMoved : CompoundPersonHook {
  const char *user;
  UINT list;
  const char *group;
  UINT button;
  bool given = false;
  CompoundUsersGroupMoved(const char *u, UINT l, const char *g, UINT b) : user(u), list(l), group(g), button(b) {}
  void RunModal(CWnd *wnd, UINT templateId) override
  {
    NxDialogDriver d(wnd);
    if (templateId == IDD_ADD_OBJECT) {
      CompoundPressInManager(wnd, d, user, IDC_ADDOBJ_EDIT);
      return;
    }
    CString caption;
    wnd->GetWindowText(caption);
    if (!given && std::string(caption.GetString()).rfind("User Properties", 0) == 0) {
      PickSheetTab(d, "Groups");
      CWnd *page = d.Sheet() ? d.Sheet()->GetActivePage() : wnd;
      NxDialogDriver groups(page);
      ClickListBoxName(groups, list, group);
      NxUiDriver(page).Click(button);
      NxUiDriver(wnd).Click(IDOK);
      given = !d.IsOpen();
    }
    if (d.IsOpen())
      d.Click(IDCANCEL);
  }
};

// The comment the server's objects file or users file (or the editor)
// holds for name ("-": none listed).
std::string CompoundCommentHeld(const std::string &folder, const char *name)
{
  NxSet *objects = CompoundReadFile(folder, "objects.nxs");
  NxSet *users = CompoundReadFile(folder, "users.nxs");
  NxSet *found = nullptr;
  for (const char *table : {"netobj", "servers"})
    if (!found && objects)
      found = CompoundElementNamed(objects->Find(NxAtom(table)), name);
  if (!found)
    found = CompoundElementNamed(users, name);
  const char *comment = found ? GetAttrString(found, NxAtom("comments")) : nullptr;
  const std::string held = found ? (comment ? comment : "") : "-";
  for (NxSet *read : {objects, users})
    if (read)
      nxset_release(read);
  return held;
}

std::string CompoundCommentShown(CNxObjectStore *store, const char *name)
{
  CNxObject *object = nullptr;
  for (int category : {NXCAT_NETOBJ, NXCAT_SERVERS, NXCAT_USERS})
    if (!object)
      object = store->GetCategory(category)->Lookup(name);
  const char *comment = object && object->GetSet() ? GetAttrString(object->GetSet(), NxAtom("comments")) : nullptr;
  return object ? (comment ? comment : "") : "-";
}

// A change refused late whose take-back the editor alone knew: a rename
// the server took at a part before the one it refused, or a later sheet
// that the server took meanwhile naming what the refusal takes back. Once
// the refusal is taken in, the server holds what the editor shows: the
// object under its former name, what names it naming it, nothing naming
// the refused name, and a later sheet's own edit kept, here and there; the
// box names what was sent for that.
TEST_F(CompoundChangeSweep, LateRefusalLeavesTheServerHoldingWhatIsShown)
{
  struct Case {
    const char *name;
    const RenameState *rename;
    const char *late;  // the subject whose request is refused after its time-out
    int skip;          // ... the skip-th of it from the rename's OK on
    // The later sheet given meanwhile (null: none).
    UINT laterManager;
    const char *laterObject;
    const char *laterSheet;
    UINT laterComment;
    const char *sentAgain;  // what the box says was sent ("": nothing)
    const char *kept = "";  // what the box says keeps a later sheet's edit ("": nothing)
    // The object the later sheet's comment ends on (null: the one it was
    // given on), and the name the server and the editor no longer list.
    const char *commentOn = nullptr;
    const char *gone = nullptr;
  };
  const Case cases[] = {
      {"ops renamed ops2, its save under its new name refused late", &kGroupRename, "set-user-group", 1, 0, nullptr,
       nullptr, 0, "the rename of ops2 back to ops"},
      {"web-srv renamed web2, refused late; dmz-servers' comment given meanwhile", &kWebRename, "modify-net-obj", 0,
       kManageNetworkObjects, "dmz-servers", "Group Properties", IDC_GROUP_COMMENT, "the update of dmz-servers"},
      {"dir-srv renamed dir-srv2, radius-main's update refused late; corp-au's comment given meanwhile",
       &kHostRename, "modify-server-obj", 0, ID_MANAGE_SERVERS, "corp-au", "LDAP Account Unit Properties",
       IDC_LDAP_COMMENT, "", "the update of corp-au (only its naming of dir-srv2 went back"},
      {"dir-srv renamed dir-srv2, refused late; corp-au's comment given meanwhile", &kHostRename, "modify-net-obj", 0,
       ID_MANAGE_SERVERS, "corp-au", "LDAP Account Unit Properties", IDC_LDAP_COMMENT, "the update of corp-au"},
      {"mgmt renamed mgmt2, refused late; mgmt2's sheet OK'd untouched meanwhile", &kMgmtRename, "modify-net-obj", 0,
       kManageNetworkObjects, "mgmt2", "Workstation Properties", 0, "the removal of mgmt2"},
      // The later sheet changed what it showed: only the refused name goes
      // back, the object keeping that sheet's edit under its former name.
      {"mgmt renamed mgmt2, refused late; mgmt2's comment given meanwhile", &kMgmtRename, "modify-net-obj", 0,
       kManageNetworkObjects, "mgmt2", "Workstation Properties", IDC_HOST_COMMENT, "the removal of mgmt2",
       "mgmt keeps what its later OK saved as mgmt2", "mgmt", "mgmt2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const RenameState &rename = *c.rename;
    std::string served;
    ASSERT_TRUE(StartOn(CompoundRenameFrom(rename), served));
    const auto before = CompoundRenameHeld(served, rename);
    CNxSession *session = GetSession();
    ASSERT_NE(session, nullptr);
    const IdleHandlerBack idleBack;
    size_t first = 0;
    CompoundRenameObject person(rename);
    person.armed = [&] {
      first = Count();
      ASSERT_EQ("ok", server->Command(CompoundRule(c.late, c.skip, false) + " mode=hold"));
      // Only that request's wait runs into its time-out; the others are
      // answered at once.
      NxSetIdleHandler([&](LONG) -> BOOL {
        if (NxInnermostMask() != (NX_MSG_TIMER | NX_MSG_PAINT | NX_MSG_SOCKET))
          return FALSE;
        const std::string seq = ":seq (" + std::to_string(session->GetSequence()) + ")";
        // Once the server holds the request waited for.
        for (;;) {
          const auto all = server->Requests();
          int seen = 0;
          for (size_t i = first; i < all.size(); ++i) {
            NxSet *request = nxset_from_string(all[i].second.c_str());
            nxset_addref(request);
            NxSet *subject = request ? request->Find(NxAtom("subject")) : nullptr;
            const bool late = subject && strcmp(subject->Name().Text(), c.late) == 0 && seen++ == c.skip;
            nxset_release(request);
            if (all[i].second.find(seq) == std::string::npos)
              continue;
            if (late)
              clock.Advance(int64_t(session->GetReplyTimeout()) * 1000 + 1);
            return FALSE;
          }
          server->WaitRequests(all.size() + 1);
        }
      });
    };
    bool picked = false;
    const std::vector<std::string> said = PickAnsweringBoxes(rename.manager, picked);
    NxSetIdleHandler(nullptr);
    ASSERT_TRUE(picked && person.given) << CompoundBracketed(said);
    ASSERT_TRUE(CompoundSaysAll(said, 0, {"is not known"})) << CompoundBracketed(said);
    if (c.laterObject) {
      CompoundLaterSheet later(c.laterObject, c.laterSheet, c.laterComment);
      const std::vector<std::string> more = PickAnsweringBoxes(c.laterManager, picked);
      ASSERT_TRUE(picked && later.given) << CompoundBracketed(more);
    }
    ASSERT_EQ("ok", server->Command("release"));
    Boxes later;
    ASSERT_EQ(0, session->SendCommand("sweep-sync", nullptr, nullptr, 1, 1, 0, 1));
    NxUiDriver::Settle();
    const std::string told = CompoundBracketed(later.texts);
    EXPECT_TRUE(CompoundSaysAll(later.texts, 0, {kCompoundReason, "Taken back"})) << told;
    EXPECT_EQ(CompoundRenameHeld(served, rename), before)
        << "on the server: " << CompoundRenameDescribed(CompoundRenameHeld(served, rename), rename) << "; " << told;
    EXPECT_EQ(CompoundRenameShown(app->GetStore(), rename), before)
        << "the editor: " << CompoundRenameDescribed(CompoundRenameShown(app->GetStore(), rename), rename);
    if (*c.sentAgain)
      EXPECT_TRUE(CompoundSaysInClause(later.texts, 0, "sent again", c.sentAgain)) << told;
    if (*c.kept)
      EXPECT_TRUE(CompoundSaysAll(later.texts, 0, {c.kept, "keeps what its later OK saved"})) << told;
    if (c.laterComment) {
      const char *on = c.commentOn ? c.commentOn : c.laterObject;
      EXPECT_EQ(CompoundCommentHeld(served, on), CompoundLaterSheet::kCompoundLaterComment)
          << "on the server; " << told;
      EXPECT_EQ(CompoundCommentShown(app->GetStore(), on), CompoundLaterSheet::kCompoundLaterComment)
          << "in the editor; " << told;
    }
    if (c.gone) {
      EXPECT_EQ(CompoundCommentHeld(served, c.gone), "-") << "the server still lists it; " << told;
      EXPECT_EQ(CompoundCommentShown(app->GetStore(), c.gone), "-") << "the editor still lists it; " << told;
    }
    ASSERT_NO_FATAL_FAILURE(Finish());
  }
}

// Users > ops > Edit, alice taken out, OK, its save answered only after its
// time-out; meanwhile alice > Edit, All Users taken off her Groups tab, OK,
// which the server takes (her groups then name neither). ops's save then
// refused late: ops holds alice again, here and on the server, and so
// alice's record names ops again, here and there, keeping her own edit
// (All Users holds her no more); the box says her update was sent.
TEST_F(CompoundChangeSweep, HeldGroupEditRefusedLateNamesItInAUserSavedMeanwhile)
{
  const IdleHandlerBack idleBack;
  OpsEditGiven given;
  ASSERT_NO_FATAL_FAILURE(GiveOpsEditToBeRefusedLate(given));
  const std::string &served = given.served;
  CNxSession *const session = given.session;
  // alice's sheet: All Users taken off her Groups tab, OK.
  CompoundUsersGroupMoved alice("alice", IDC_USRGRP_MEMBER, "All Users", IDC_USRGRP_DELETE);
  bool picked = false;
  const std::vector<std::string> meanwhile = PickAnsweringBoxes(ID_MANAGE_USERS, picked);
  ASSERT_TRUE(picked && alice.given) << CompoundBracketed(meanwhile);
  const RemovalState inAllUsers{"", 0, "alice", NXCAT_USERS, "users.nxs", nullptr, {{"All Users", Naming::Member}}};
  ASSERT_TRUE(CompoundFilesHold(served, inAllUsers).naming.empty()) << CompoundBracketed(meanwhile);
  std::vector<std::string> later;
  ASSERT_NO_FATAL_FAILURE(LetHeldAnswersGo(session, later));
  const std::string more = CompoundBracketed(later);
  ExpectOpsEditTakenBack(served, later);
  EXPECT_TRUE(CompoundSaysInClause(later, 0, "sent again", "the update of alice")) << more;
  EXPECT_TRUE(CompoundFilesHold(served, inAllUsers).naming.empty()) << "alice's own edit lost; " << more;
  EXPECT_TRUE(CompoundEditorShows(app->GetStore(), inAllUsers).naming.empty()) << "alice's own edit lost; " << more;
}

// Users > New > Group: temps, bob put in, OK. The server takes temps, but
// bob's update that follows it (his groups naming temps) is answered only
// after its time-out; meanwhile carol > Edit, temps added on her Groups
// tab, OK, which the server takes (carol naming temps, temps listing her).
// bob's update then refused late takes the change back, temps's save with
// it: temps leaves the server and the editor, and the server, read back, is
// sent carol as shown here, so that nothing there names temps, which it
// lacks; the box says so.
TEST_F(CompoundChangeSweep, NewGroupsMemberRefusedLateLeavesNoNameTheServerLacks)
{
  const RemovalState twoMore{"", ID_MANAGE_USERS, "temps", NXCAT_USERS, "users.nxs", nullptr, {},
                             "\t: (Default\n", kCompoundTwoUsers, nullptr, nullptr, "users.nxs"};
  const RemovalState temps{"", 0, "temps", NXCAT_USERS, "users.nxs", nullptr,
                           {{"bob", Naming::GroupsList}, {"carol", Naming::GroupsList}}};
  std::string served;
  ASSERT_TRUE(StartOn(twoMore, served));
  CNxSession *session = GetSession();
  ASSERT_NE(session, nullptr);
  const IdleHandlerBack idleBack;
  CompoundNewOfKind person(32821, IDC_GROUP_NAME, "temps");
  person.more = [](NxDialogDriver &d) {
    ClickListBoxName(d, IDC_GROUP_OUT, "bob");
    NxUiDriver(d.Window()).Click(IDC_GROUP_ADD);
  };
  person.armed = [&] {
    ASSERT_EQ("ok", server->Command(std::string("rule subject=set-user count=1 mode=hold") + kCompoundRefusal));
    TimeOutEachRequestOnceHeld(session, "(set-user)");
  };
  bool picked = false;
  const std::vector<std::string> said = PickAnsweringBoxes(ID_MANAGE_USERS, picked);
  NxSetIdleHandler(nullptr);
  ASSERT_TRUE(picked && person.given) << CompoundBracketed(said);
  ASSERT_TRUE(CompoundSaysAll(said, 0, {"is not known", "the update of bob"})) << CompoundBracketed(said);
  // carol's sheet: temps added on her Groups tab, OK.
  CompoundUsersGroupMoved carol("carol", IDC_USRGRP_AVAILABLE, "temps", IDC_USRGRP_ADD);
  const std::vector<std::string> meanwhile = PickAnsweringBoxes(ID_MANAGE_USERS, picked);
  ASSERT_TRUE(picked && carol.given) << CompoundBracketed(meanwhile);
  ASSERT_EQ(CompoundFilesHold(served, temps).naming.count("carol"), 1u) << CompoundBracketed(meanwhile);
  std::vector<std::string> later;
  ASSERT_NO_FATAL_FAILURE(LetHeldAnswersGo(session, later));
  const std::string more = CompoundBracketed(later);
  EXPECT_TRUE(CompoundSaysAll(later, 0, {kCompoundReason, "Taken back", "the save of temps"})) << more;
  EXPECT_TRUE(CompoundSaysInClause(later, 0, "sent again", "the update of carol")) << more;
  const HeldOfState there = CompoundFilesHold(served, temps);
  const HeldOfState here = CompoundEditorShows(app->GetStore(), temps);
  EXPECT_EQ(there, HeldOfState{}) << "the server: temps " << Described(there) << "; " << more;
  EXPECT_EQ(here, HeldOfState{}) << "the editor: temps " << Described(here) << "; " << more;
}

const EndRow kCompoundRefusalEndRows[] = {
    {EndWay::Term, false, "SIGTERM while mgmt2's late refusal waits under the manager", false, EndWork::Unsaved},
};

using CompoundRefusalAtEndChild = CompoundEndChild<kCompoundRefusalEndRows>;

// The child: a rule added (other unsaved work), mgmt renamed mgmt2 with its
// save answered only after its time-out; Network Objects again, and while
// the manager stands the refusal comes and then the parent's signal.
TEST_F(CompoundRefusalAtEndChild, RenamesMgmtAndEndsWhileItsRefusalWaits)
{
  if (!row)
    GTEST_SKIP() << "run by CompoundChangeSweep.EndSignalSaysALateRefusalItTakesIn in a process of its own";
  const ScopedDataHome dataFolder(reg.dir() + "/data");
  std::string served;
  ASSERT_NO_FATAL_FAILURE(StartChildOn(kMgmtExternal, served));
  CNxSession *session = GetSession();
  ASSERT_NE(session, nullptr);
  const IdleHandlerBack idleBack;
  {
    CompoundRenameObject person(kMgmtRename);
    person.armed = [&] {
      ASSERT_EQ("ok", server->Command(std::string("rule subject=modify-net-obj count=1 mode=hold") + kCompoundRefusal));
      TimeOutEachRequestOnceHeld(session, "modify-net-obj");
    };
    bool picked = false;
    PickAnsweringBoxes(kManageNetworkObjects, picked);
    NxSetIdleHandler(nullptr);
    ASSERT_TRUE(picked && person.given);
  }
  struct Standing : CompoundPersonHook {
    std::function<void()> meanwhile;
    void RunModal(CWnd *wnd, UINT) override
    {
      meanwhile();
      NxDialogDriver d(wnd);
      if (d.IsOpen())
        d.Click(IDCANCEL);
    }
  } standing;
  standing.meanwhile = [&] {
    ASSERT_EQ("ok", server->Command("release"));
    ASSERT_EQ(0, session->SendCommand("sweep-sync", nullptr, nullptr, 1, 1, 0, 1));
    ActToEnd(*row, app->GetMainFrame());
    NxUiDriver::SettleUntil([] { return NxMessageBoxesEnded(); });
  };
  Boxes shown;
  NxUiDriver(app->GetMainFrame()).PickMenu(kManageNetworkObjects);
  const int code = app->Run();
  app.reset();
  EndRowChildExit(code);
}

// mgmt renamed mgmt2, its save refused by an answer that comes after its
// time-out while the manager stands; then the end signal, which takes that
// answer in before it keeps the unsaved work: the copy holds mgmt, not the
// rename, and the end says so, the refusal's words before the copy's.
TEST_F(CompoundChangeSweep, EndSignalSaysALateRefusalItTakesIn)
{
  RunEndRows("CompoundRefusalAtEndChild.RenamesMgmtAndEndsWhileItsRefusalWaits", kCompoundRefusalEndRows, false,
             [&](const EndRow &, const std::string &text) {
               const std::string kept = "rulewright: " + std::string(kCompoundKept);
               const size_t at = text.find(kept);
               ASSERT_NE(at, std::string::npos) << "no copy kept: " << text;
               const size_t from = at + kept.size();
               const std::string folder = text.substr(from, text.find('\n', from) - from);
               const auto copy = CompoundRenameHeld(folder, kMgmtRename);
               EXPECT_TRUE(copy.first.listed && !copy.second.listed)
                   << CompoundRenameDescribed(copy, kMgmtRename) << ": " << text;
               const size_t refused = text.find("Saving mgmt2 was refused by the server");
               EXPECT_LT(refused, at) << "the end does not say the rename was refused: " << text;
               EXPECT_NE(text.find("Taken back here: the save of mgmt2"), std::string::npos) << text;
             });
}
