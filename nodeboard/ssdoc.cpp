#include "nodeboard/ssdoc.h"
#include "nodeboard/nbrefusal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <unordered_set>

#include "common/laterefusal.h"
#include "common/latework.h"
#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "common/nxupdatedata.h"
#include "nodeboard/res/nbres.h"
#include "nxset/nxset.h"
#include "nxu/safefile.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/qt/afxids.h"
#include "platform/qt/cdc.h"
#include "platform/qt/gdi.h"
#include "platform/qt/window.h"

namespace {

const char *Leaf(NxSet *set, const char *key)
{
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

bool IsTrue(const char *text) { return text && !strcmp(text, "true"); }

// A notification kept for the late work that takes it in.
std::shared_ptr<NxSet> Held(NxSet *set)
{
  return std::shared_ptr<NxSet>(nxset_addref(set), [](NxSet *s) { nxset_release(s); });
}

void AddLeaf(NxSet *set, const char *key, const char *value) { set->Add(NxAtom(key), new NxSet(NxAtom(value))); }

// A notification handler that hands its notification to one document operation.
class CSsDocHandler : public CNxNotifyHandler {
public:
  CSsDocHandler(CNxSession *session, const char *subject, CSsDoc *doc, void (CSsDoc::*op)(NxSet *))
      : CNxNotifyHandler(session, subject), m_doc(doc), m_op(op) {}
  void OnNotification(NxSet *set) override { (m_doc->*m_op)(set); }

private:
  CSsDoc *m_doc;
  void (CSsDoc::*m_op)(NxSet *);
};

CNxObject *FindNetworkObject(const char *name)
{
  CNxObjectStore *store = GetObjectStore();
  return store && name ? store->GetCategory(NXCAT_NETOBJ)->Lookup(name) : nullptr;
}

}  // namespace

IMPLEMENT_DYNCREATE(CSsDoc, CDocument)

BEGIN_MESSAGE_MAP(CSsDoc, CDocument)
  ON_COMMAND(ID_NB_UPDATE_STATUS, OnUpdateStatus)
  ON_COMMAND(ID_NB_TELL_DAMAGED, OnTellDamaged)
  ON_UPDATE_COMMAND_UI(ID_NB_UPDATE_STATUS, OnUpdateUpdateStatus)
  ON_COMMAND(ID_NB_OPTIONS, OnOptions)
  ON_UPDATE_COMMAND_UI(ID_NB_OPTIONS, OnUpdateOptions)
  ON_COMMAND(ID_FILE_OPEN, OnOpen)
  ON_COMMAND(ID_FILE_SAVE, OnSave)
  ON_COMMAND(ID_FILE_SAVE_AS, OnSaveAs)
END_MESSAGE_MAP()

CSsDoc::CSsDoc()
{
  for (int i = 0; i < kSsTransitionCount; ++i)
    m_actions[i] = SsTransitionTable()[i].defaultSetting;
}

CSsDoc::~CSsDoc()
{
  WriteSessionSettings();
  NxForgetLater(this);
  m_host->DocumentGone(this);
  m_updateHandler.reset();
  m_doneHandler.reset();
  m_infoHandler.reset();
  m_closeHandler.reset();
  clearComponentStatuses();
  for (CSsModuleEntry *e : m_modules)
    delete e;
}

int CSsDoc::FindStateClass(const char *state)
{
  for (int i = 0; state && i < kSsStateCount; ++i)
    if (!strcmp(SsStateTable()[i].state, state))
      return i;
  return -1;
}

int CSsDoc::FindTransitionClass(const char *text)
{
  for (int i = 0; text && i < kSsTransitionCount; ++i)
    if (!strcmp(SsTransitionTable()[i].text, text))
      return i;
  return -1;
}

// ---------------------------------------------------------------------------

NxSet *CSsDoc::getCandidates()
{
  CNxSession *session = GetSession();
  if (!session)
    return nullptr;
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  AddLeaf(body, "operation", "update");
  NxSet *reply = nullptr;
  int result = session->SendCommand("get-candidates", body, &reply, 1, 1, 0, 1);
  nxset_release(body);
  if (result != 0) {
    if (reply)
      nxset_release(reply);
    return nullptr;
  }
  return reply;
}

void CSsDoc::measureStatusLines()
{
  BITMAP bm{};
  CBitmap installed, reject;
  if (installed.LoadBitmap(NB_INSTALLED_PICTURE) && installed.GetBitmap(&bm))
    m_installedSize = CSize(bm.bmWidth, bm.bmHeight);
  int rejectHeight = 0;
  if (reject.LoadBitmap(NB_REJECT_PICTURE) && reject.GetBitmap(&bm))
    rejectHeight = bm.bmHeight;
  CString sample;
  sample.LoadString(IDS_STATUS_LINE_SIZE);
  CDC dc;
  CSize text(0, 0);
  if (dc.CreateCompatibleDC(nullptr))
    text = dc.GetTextExtent(sample);
  m_statusLineSize = CSize(text.cx, std::max(int(text.cy), rejectHeight));
}

bool CSsDoc::WriteSessionSettings()
{
  if (m_sessionWritten)
    return m_sessionWriteOk;
  if (!m_started || !m_settingsRead)
    return true;
  if (!m_host->IsConnected()) {
    // The close wrote the settings as they stood; a change made since is
    // lost, and said to be.
    m_sessionWritten = true;
    if (m_closeWriteFailed) {
      m_sessionWriteOk = false;  // said as a failed write, with its reason
      return false;
    }
    m_changedSinceClose = !m_settingsAtClose.empty() && SettingsText() != m_settingsAtClose;
    m_sessionWriteOk = !m_changedSinceClose;
    if (m_changedSinceClose)
      fprintf(stderr,
              "nodeboard: the settings changed since the connection to the server was lost were not written to %s\n",
              m_host->SettingsFile().GetString());
    return m_sessionWriteOk;
  }
  // The default file is written whatever file was opened or saved, once:
  // by a signal's hand-off first thing, or as the window closes.
  m_sessionWritten = true;
  CString path = m_host->SettingsFile();
  m_sessionWriteOk = SaveSettings(path) != 0;
  if (!m_sessionWriteOk)
    fprintf(stderr, "nodeboard: could not write the settings file %s: %s\n", path.GetString(),
            nxfile_reason(m_settingsError).c_str());
  return m_sessionWriteOk;
}

void CSsDoc::OnCloseDocument()
{
  // The person who closes the viewer is told, while its window still
  // stands, that the settings were not kept; a signal's end tells only
  // standard error.
  if (!WriteSessionSettings() && !NxMessageBoxesEnded()) {
    CString text;
    if (m_changedSinceClose)
      text.Format("The settings changed since the connection to the server was lost were not written to %s.\n\n"
                  "The next start will have them as they were when the connection was lost.",
                  m_host->SettingsFile().GetString());
    else
      text.Format("The settings could not be written to %s:\n%s\n\nThe next start will not have them.",
                  m_host->SettingsFile().GetString(), nxfile_reason(m_settingsError).c_str());
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
  }
  CDocument::OnCloseDocument();
}

void CSsDoc::writeSettingsAtClose()
{
  // Written now, while the list is the one the connection gave: an end
  // before the next connection writes nothing, as the list may then be one
  // the outage emptied.
  m_settingsAtClose.clear();
  m_closeWriteFailed = false;
  if (!m_started || !m_settingsRead || m_sessionWritten)
    return;
  const CString path = m_host->SettingsFile();
  if (!SaveSettings(path)) {
    m_closeWriteFailed = true;
    fprintf(stderr, "nodeboard: could not write the settings file %s: %s\n", path.GetString(),
            nxfile_reason(m_settingsError).c_str());
    return;
  }
  m_settingsAtClose = SettingsText();
}

void CSsDoc::Start()
{
  m_started = true;
  m_table.LoadIcons();
  measureStatusLines();
  if (CNxSession *session = GetSession()) {
    HearClose();
    m_doneHandler = std::make_unique<CSsDocHandler>(session, "operation-done", this, &CSsDoc::OnOperationDone);
    m_infoHandler = std::make_unique<CSsDocHandler>(session, "product-info", this, &CSsDoc::OnProductInfo);
    NxSet *reply = getCandidates();
    // A signal that came during the listing ends the program: the flags of
    // modules it never listed are not known, and must not be written over.
    const bool listed = !NxMessageBoxesEnded();
    if (reply) {
      NxSet *body = reply->Find(NxAtom("body"));
      TakeCandidates(body ? body->Find(NxAtom("candidates")) : nullptr);
      nxset_release(reply);
    }
    {
      NbSubscribing subscribing(kNbUpdatesRefused);
      m_updateHandler = std::make_unique<CNxUpdateDataHandler>(int(ID_NB_RELOAD_MODULES), m_host->UpdateWindow(), true);
    }
    // After a close the reconnection's reload asks for them.
    if (!session->IsClosed())
      RequestStatuses(nullptr, 1);
    LoadSettings(m_host->SettingsFile());
    m_settingsRead = listed;
  }
  m_host->StartAutoUpdate();
  SetTitle(m_host->ServerName());
}

void CSsDoc::HearClose()
{
  CNxSession *session = GetSession();
  if (!session || m_closeHandler)
    return;
  // The close notice has no set: it goes to its own operation.
  struct CloseHandler : CNxNotifyHandler {
    CloseHandler(CNxSession *s, CSsDoc *d) : CNxNotifyHandler(s, "AppOnCloseSocket"), doc(d) {}
    void OnNotification(NxSet *) override { doc->OnConnectionClosed(); }
    CSsDoc *doc;
  };
  m_closeHandler = std::make_unique<CloseHandler>(session, this);
}

void CSsDoc::TakeCandidates(NxSet *candidates)
{
  m_listed = true;
  m_table.LoadModules(candidates);
  m_host->ModulesLoaded();
  for (int i = 0; candidates && i < candidates->Count(); ++i) {
    const char *name = candidates->ValueAt(i)->Name().Text();
    if (CNxObject *object = FindNetworkObject(name))
      m_modules.push_back(new CSsModuleEntry{object, 1, 1, name});
  }
  entriesChanged();
}

void CSsDoc::entriesChanged()
{
  m_entryIndex.clear();
  for (size_t i = 0; i < m_modules.size(); ++i)
    m_entryIndex.emplace(m_modules[i]->name.GetString(), i);
  m_shownDirty = true;
}

CSsModuleEntry *CSsDoc::FindEntry(const char *name) const
{
  auto it = m_entryIndex.find(name ? name : "");
  return it == m_entryIndex.end() ? nullptr : m_modules[it->second];
}

void CSsDoc::SetEntryShown(CSsModuleEntry *entry, int shown)
{
  if (!entry || entry->shown == shown)
    return;
  entry->shown = shown;
  m_shownDirty = true;
}

int CSsDoc::ShownIndex(const char *name)
{
  if (m_shownDirty) {
    m_shownEntries.clear();
    m_shownPos.clear();
    for (size_t i = 0; i < m_modules.size(); ++i)
      if (m_modules[i]->shown == 1) {
        m_shownPos.emplace(m_modules[i]->name.GetString(), int(m_shownEntries.size()));
        m_shownEntries.push_back(i);
      }
    m_shownDirty = false;
  }
  auto it = m_shownPos.find(name ? name : "");
  return it == m_shownPos.end() ? 0 : it->second;
}

CSsModuleEntry *CSsDoc::ShownEntry(int index)
{
  ShownIndex(nullptr);  // brings the shown list up to date
  return index >= 0 && size_t(index) < m_shownEntries.size() ? m_modules[m_shownEntries[size_t(index)]] : nullptr;
}

CSsCompStat *CSsDoc::FindComponentStatus(const char *name) const
{
  auto it = m_compIndex.find(name ? name : "");
  return it == m_compIndex.end() ? nullptr : m_compStats[it->second];
}

void CSsDoc::clearComponentStatuses()
{
  for (CSsCompStat *s : m_compStats)
    delete s;
  m_compStats.clear();
  m_compIndex.clear();
}

// Drops the entries `leaves` picks, with their statuses, in one pass over the
// entries and one over the statuses: a reload that loses thousands of
// modules must not shift the lists and renumber the index once per module.
bool CSsDoc::dropModules(const std::function<bool(CSsModuleEntry *)> &leaves)
{
  std::unordered_set<std::string> names;
  auto kept = std::remove_if(m_modules.begin(), m_modules.end(), [&](CSsModuleEntry *e) {
    if (!leaves(e))
      return false;
    names.emplace(e->name.GetString());
    delete e;
    return true;
  });
  m_modules.erase(kept, m_modules.end());
  if (names.empty())
    return false;
  std::vector<bool> leaving(m_compStats.size(), false);
  for (const std::string &name : names) {
    auto it = m_compIndex.find(name);
    if (it == m_compIndex.end())
      continue;
    leaving[it->second] = true;
    m_compIndex.erase(it);
  }
  std::vector<size_t> moved(m_compStats.size());
  size_t to = 0;
  for (size_t from = 0; from < m_compStats.size(); ++from) {
    if (leaving[from]) {
      delete m_compStats[from];
      continue;
    }
    moved[from] = to;
    m_compStats[to++] = m_compStats[from];
  }
  for (auto &entry : m_compIndex)
    entry.second = moved[entry.second];
  m_compStats.resize(to);
  return true;
}

// ---------------------------------------------------------------------------

namespace {

// The server's refusal of an update of the statuses, in time or late: its
// reason alone does not say what it refused.
void TellUpdateRefused(NxSet *reply)
{
  NxSet *reason = reply ? reply->Find(NxAtom("error-text")) : nullptr;
  const char *text = reason ? reason->Name().Text() : "";
  AfxMessageBox(*text ? ("The server refused to update the status of the modules:\n" + std::string(text)).c_str()
                      : "The server refused to update the status of the modules.",
                MB_OK | MB_ICONWARNING);
}

}  // namespace

void CSsDoc::RequestStatuses(NxSet *moduleSet, int async)
{
  CNxSession *session = GetSession();
  if (!session)
    return;
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  if (async)
    AddLeaf(body, "doasync", "true");
  if (moduleSet) {
    body->Add(NxAtom(""), moduleSet);
  } else {
    for (CSsModuleEntry *e : m_modules) {
      bool due = (e->updated && e->shown) || !FindComponentStatus(e->name);
      if (due && e->object && e->object->GetSet())
        body->Add(NxAtom(""), e->object->GetSet());
    }
  }
  // Counted before the wait: the answers may come while it runs. A request
  // that failed gets no "operation-done", so it is not counted.
  if (m_outstanding++ == 0)
    m_host->FetchBusy();
  const unsigned connection = m_connection;
  // A fetch the server takes after the time-out runs all the same, and its
  // "operation-done" comes: counted again, it keeps F5 off and the busy
  // text up until then, and its end lowers only its own count, not that of
  // a fetch the person started after the time-out.
  std::weak_ptr<int> alive = m_alive;
  session->FollowLateReply(this, [this, alive, session, connection](NxSet *late) {
    if (alive.expired() || connection != m_connection)
      return;
    // A refusal is told as one in time is, and counts no fetch running.
    if (NxTellLateRefusal(session, this, late, TellUpdateRefused))
      return;
    if (m_outstanding++ == 0)
      m_host->FetchBusy();
  });
  NxSet *reply = nullptr;
  int result = session->SendCommand("fetch-product-statuses", body, &reply, 0, 1, 0, 1);
  nxset_release(body);
  if (reply) {
    if (result != 0)
      TellUpdateRefused(reply);
    nxset_release(reply);
  }
  // A request cut short by a lost connection was forgotten with it (the
  // count starts again at 0); what is counted now belongs to the new one.
  if (result != 0 && connection == m_connection && m_outstanding > 0 && --m_outstanding == 0) {
    setIdleText();
    tellDamagedInfos();
  }
}

void CSsDoc::setIdleText() { m_host->FetchIdle(); }

void CSsDoc::OnOperationDone(NxSet *notification)
{
  NxSet *body = notification ? notification->Find(NxAtom("body")) : nullptr;
  NxSet *result = body ? body->Find(NxAtom("result")) : nullptr;
  // The statuses change the grid, the tiles and the dialogs over them: they
  // wait while one of the viewer's windows stands (common/latework.h). The
  // count of fetches still out is kept at once: F5 and the automatic
  // update follow the server, not the windows.
  if (IsTrue(Leaf(body, "operation-ok")) && result)
    holdStatus([this, held = Held(notification)] {
      takeStatuses(held->Find(NxAtom("body"))->Find(NxAtom("result")));
    });
  const char *operation = Leaf(notification, "operation");
  if (operation && !strcasecmp(operation, "fetch-product-statuses") && m_outstanding > 0)
    --m_outstanding;
  if (m_outstanding == 0) {
    setIdleText();
    tellDamagedInfos();
  }
}

void CSsDoc::takeStatuses(NxSet *result)
{
  clearComponentStatuses();
  for (int i = 0; i < result->Count(); ++i) {
    NxSet *entry = result->ValueAt(i);
    int row = FindStateClass(Leaf(entry, "state"));
    auto *status = static_cast<CSsCompStat *>(SsStateTable()[row < 0 ? kSsStateUnknown : row].cls->CreateObject());
    status->SetSet(entry);
    m_compIndex.emplace(status->GetObjectName(), m_compStats.size());
    m_compStats.push_back(status);
  }
  UpdateAllViews(nullptr, 0);
  lateStatusTaken();
}

void CSsDoc::holdStatus(std::function<void()> take)
{
  ++m_statusesQueued;
  NxRunLater(this, std::move(take));
}

void CSsDoc::lateStatusTaken()
{
  // The status bar may have said that they waited: once the last of them
  // is in, it says what it says when no fetch is out (once, not once per
  // module of a fetch).
  if (m_statusesQueued > 0 && --m_statusesQueued == 0 && m_outstanding == 0 && !NxLateWorkWaits())
    setIdleText();
}

// One box for the refusals of a whole fetch, however many modules it named:
// a box per module would hold the person for minutes at every update. It is
// posted, not shown here: a notification handler runs inside the
// connection's receive, which reads nothing more until the handler returns,
// so a box standing there would leave every later answer unread (the
// automatic update's request among them) until its time-out.
void CSsDoc::tellDamagedInfos()
{
  if (m_damagedInfos == 0)
    return;
  const int count = m_damagedInfos;
  m_damagedInfos = 0;
  // While the box stands, its loop lets the automatic update fetch again;
  // those refusals are the trouble the box already tells.
  if (m_damagedBoxOpen)
    return;
  m_damagedToTell += count;
  if (m_damagedPosted)
    return;
  CWnd *window = m_host->UpdateWindow();
  if (window && window->PostMessage(WM_COMMAND, ID_NB_TELL_DAMAGED, 0)) {
    m_damagedPosted = true;
    return;
  }
  OnTellDamaged();  // nowhere to post to: told at once
}

void CSsDoc::OnTellDamaged()
{
  m_damagedPosted = false;
  const int count = m_damagedToTell;
  m_damagedToTell = 0;
  if (count == 0 || m_damagedBoxOpen)
    return;
  CString text;
  if (count == 1)
    text = "Data Received from server damaged: the status of 1 module could not be read.";
  else
    text.Format("Data Received from server damaged: the statuses of %d modules could not be read.", count);
  m_damagedBoxOpen = true;
  AfxMessageBox(text, MB_OK);
  m_damagedBoxOpen = false;
}

void CSsDoc::OnProductInfo(NxSet *notification)
{
  NxSet *body = notification ? notification->Find(NxAtom("body")) : nullptr;
  if (!IsTrue(Leaf(body, "operation-ok"))) {
    // Told when the fetch it answers ends; a refusal that answers none is
    // told at once.
    ++m_damagedInfos;
    if (m_outstanding == 0)
      tellDamagedInfos();
    return;
  }
  // What it changes (the module's status, its row and tile, a transition's
  // action) waits while a window of the viewer stands; the refusals above
  // are counted at once, for the fetch whose end tells them.
  holdStatus([this, held = Held(notification)] { takeProductInfo(held.get()); });
}

void CSsDoc::takeProductInfo(NxSet *notification)
{
  NxSet *body = notification->Find(NxAtom("body"));
  NxSet *result = body ? body->Find(NxAtom("result")) : nullptr;
  const char *name = Leaf(result, "object");
  if (result && name) {
    NxSet *entry = nullptr;
    NxSetIter it(result, NxAtom("product"));
    while (NxSet *p = it.Next()) {
      const char *product = Leaf(p, "product_name");
      if (product && !strcmp(product, "nexora")) {
        entry = p;
        break;
      }
    }
    if (entry) {
      std::string module = name;  // the notification's text stays valid; keep our own copy anyway
      entry->Set(NxAtom("object"), new NxSet(NxAtom(module.c_str())));
      int row = FindStateClass(Leaf(entry, "state"));
      const CRuntimeClass *cls = SsStateTable()[row < 0 ? kSsStateUnknown : row].cls;
      auto found = m_compIndex.find(module);
      if (found != m_compIndex.end() && m_compStats[found->second]->GetRuntimeClass() == cls) {
        m_compStats[found->second]->SetSet(entry);
      } else if (found != m_compIndex.end()) {
        CSsCompStat *old = m_compStats[found->second];
        std::string before = old->GetState(), object = old->GetObjectName();
        DetectTransition(before.c_str(), Leaf(entry, "state") ? Leaf(entry, "state") : "", object.c_str());
        auto *status = static_cast<CSsCompStat *>(cls->CreateObject());
        status->SetSet(entry);
        m_compStats[found->second] = status;
        delete old;
      } else {
        auto *status = static_cast<CSsCompStat *>(cls->CreateObject());
        status->SetSet(entry);
        m_compIndex.emplace(module, m_compStats.size());
        m_compStats.push_back(status);
      }
      UpdateAllViews(nullptr, LPARAM(1 + ShownIndex(module.c_str())));
    }
  }
  int row = m_table.ApplyProductInfo(notification);
  if (row >= 0)
    m_host->ModuleRowChanged(row);
  lateStatusTaken();
}

void CSsDoc::DetectTransition(const char *before, const char *after, const char *module)
{
  CString text;
  text.Format("%s to %s", before ? before : "", after ? after : "");
  int row = FindTransitionClass(text);
  if (row < 0)
    return;
  auto *transit = static_cast<CStateTransit *>(SsTransitionTable()[row].cls->CreateObject());
  if (!transit)
    return;
  transit->m_doc = this;
  CString command = transit->GetActionCommand();
  if (!command.IsEmpty())
    FireTransition(command, before, after, module);
  delete transit;
}

void CSsDoc::FireTransition(const char *action, const char *before, const char *after, const char *module)
{
  CNxSession *session = GetSession();
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  AddLeaf(body, "action", action);
  AddLeaf(body, "before-state", before);
  AddLeaf(body, "after-state", after);
  AddLeaf(body, "object", module);
  int result = session ? session->SendCommand("nxm-state-transition", body, nullptr, 0, 0, 0, 1) : NX_RESULT_NO_REPLY;
  nxset_release(body);
  if (result != 0)
    AfxMessageBox(IDS_ACTIONS_FAILED, MB_OK);
}

void CSsDoc::OnConnectionClosed()
{
  // Whatever was asked is lost with the connection: no "operation-done" will
  // lower the count, and F5 and the automatic update must not stay off.
  m_outstanding = 0;
  // The refusals of a cut request go with it: the statuses are asked again
  // once the connection is back.
  m_damagedInfos = 0;
  m_damagedToTell = 0;
  ++m_connection;
  // The first close of an outage: the settings as they stand are kept.
  if (m_host->IsConnected())
    writeSettingsAtClose();
  m_host->OnServerDisconnected();
}

void CSsDoc::ReloadAfterReconnection()
{
  if (CNxSession *session = GetSession()) {
    NbSubscribing subscribing(kNbUpdatesRefused);
    if (!m_updateHandler) {
      m_updateHandler = std::make_unique<CNxUpdateDataHandler>(int(ID_NB_RELOAD_MODULES), m_host->UpdateWindow(), true);
    } else {
      NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
      AddLeaf(body, "service", "nxm-update-data");
      session->SendCommand("register-service", body, nullptr, 1, 1, 0, 1);
      nxset_release(body);
    }
    // The alerts are the connection's, not a window's: the new one sends
    // them from now on, whatever window stands.
    subscribeAlerts();
  }
  // The module list the new connection gives would fill over the ticks the
  // person changed in an open Show/Hide Objects or Automatic Update: it
  // waits for the windows, as a notice's reload does, and is one reload
  // with any notice that comes meanwhile.
  if (m_updateHandler)
    m_updateHandler->Reload(false);
  else
    ReloadModules();
}

void CSsDoc::subscribeAlerts()
{
  CNxSession *session = GetSession();
  if (!session)
    return;
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  AddLeaf(body, "service", "nxm-alert");
  NbSubscribing subscribing(kNbAlertsRefused);
  session->SendCommand("register-service", body, nullptr, 1, 1, 0, 1);
  nxset_release(body);
}

void CSsDoc::ReloadModules()
{
  ReloadObjectStore();
  subscribeAlerts();
  // The reload discarded every object: each entry finds its object again by
  // name, and an entry whose object is gone leaves with its status.
  bool dropped = dropModules([this](CSsModuleEntry *e) {
    CNxObject *object = FindNetworkObject(e->name);
    if (object)
      e->object = object;
    return object == nullptr;
  });
  if (dropped) {
    entriesChanged();
    UpdateAllViews(nullptr, 0);
  }
  if (NxSet *reply = getCandidates()) {
    NxSet *body = reply->Find(NxAtom("body"));
    NxSet *candidates = body ? body->Find(NxAtom("candidates")) : nullptr;
    m_table.LoadModules(candidates);
    m_host->ModulesLoaded();
    struct Temp {
      CNxObject *object;
      int matched;
      CString name;
    };
    std::vector<Temp> temp;
    std::unordered_map<std::string, size_t> tempIndex;
    for (int i = 0; candidates && i < candidates->Count(); ++i) {
      const char *name = candidates->ValueAt(i)->Name().Text();
      if (CNxObject *object = FindNetworkObject(name)) {
        tempIndex.emplace(name, temp.size());
        temp.push_back({object, 0, name});
      }
    }
    bool gone = dropModules([&](CSsModuleEntry *e) {
      auto it = tempIndex.find(e->name.GetString());
      if (it == tempIndex.end())
        return true;
      temp[it->second].matched = 1;
      return false;
    });
    if (gone)
      UpdateAllViews(nullptr, 0);
    // A module that is new to the list, or back in it, takes its place in
    // the candidates' order, as the grid shows it, not the list's end:
    // every entry is placed by its first candidate of its name.
    std::vector<std::pair<size_t, CSsModuleEntry *>> placed;
    placed.reserve(m_modules.size() + temp.size());
    for (CSsModuleEntry *e : m_modules) {
      auto it = tempIndex.find(e->name.GetString());
      placed.emplace_back(it == tempIndex.end() ? temp.size() : it->second, e);
    }
    for (size_t i = 0; i < temp.size(); ++i)
      if (!temp[i].matched)
        placed.emplace_back(i, new CSsModuleEntry{temp[i].object, 1, 1, temp[i].name});
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    m_modules.clear();
    for (auto &p : placed)
      m_modules.push_back(p.second);
    entriesChanged();
    nxset_release(reply);
    applyUnlistedFlags();
  }
  RefillSelectDialog();
  if (m_outstanding == 0)
    RequestStatuses(nullptr, 1);
}

void CSsDoc::OnUpdateStatus() { RequestStatuses(nullptr, 1); }

// The actions chosen while the connection is out would not be kept (the
// close wrote the settings as they stood): Options does not open then.
void CSsDoc::OnUpdateOptions(CCmdUI *cmdUI) { cmdUI->Enable(m_host->IsConnected()); }

void CSsDoc::OnUpdateUpdateStatus(CCmdUI *cmdUI) { cmdUI->Enable(m_outstanding == 0 && m_host->IsConnected()); }
