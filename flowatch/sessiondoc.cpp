#include "flowatch/sessiondoc.h"

#include <cerrno>

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "common/laterefusal.h"
#include "common/latework.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxbaseobj.h"
#include "flowatch/flowatchapp.h"
#include "flowatch/res/fwres.h"
#include "flowatch/sessionview.h"
#include "flowatch/setupsheet.h"
#include "nxset/nxset.h"
#include "nxset/nxsetfile.h"
#include "nxset/nxsetio.h"
#include "nxu/safefile.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"

IMPLEMENT_DYNCREATE(CSessionDoc, CDocument)

namespace {

const char *ValueText(NxSet *set, const char *key)
{
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

// Dotted IPv4 text to host byte order; all ones when it does not parse.
uint32_t HostAddress(const char *text)
{
  in_addr a{};
  if (!text || inet_pton(AF_INET, text, &a) != 1)
    return 0xFFFFFFFFu;
  return ntohl(a.s_addr);
}

}  // namespace

CSessionDoc::CSessionDoc()
{
  for (uint32_t &a : m_addresses)
    a = 0xFFFFFFFFu;
}

CSessionDoc::~CSessionDoc()
{
  for (char *n : m_names)
    delete[] n;
  if (m_setup)
    nxset_release(m_setup);
  if (m_hosts)
    nxset_release(m_hosts);
  XrtDataDestroy(m_lineData);
  XrtDataDestroy(m_barData);
}

CSessionView *CSessionDoc::View() const
{
  void *pos = GetFirstViewPosition();
  while (pos)
    if (auto *v = dynamic_cast<CSessionView *>(GetNextView(pos)))
      return v;
  return nullptr;
}

const char *CSessionDoc::SetupText(const char *key) const
{
  const char *t = ValueText(m_setup, key);
  return t ? t : "";
}

void CSessionDoc::SetSetupText(const char *key, const char *value)
{
  if (m_setup)
    m_setup->Set(NxAtom(key), new NxSet(NxAtom(value)));
}

const char *CSessionDoc::GetModuleName() const { return SetupText("module"); }

namespace {
constexpr const char *kNoSessionTitle = "No session runs - Monitor > Session Setup starts one";
}  // namespace

BOOL CSessionDoc::OnNewDocument()
{
  if (!CDocument::OnNewDocument())
    return FALSE;
  CFlowatchApp *app = FlowatchApp();
  const int id = Director::Instance()->CreateSession();
  if (id < 0) {
    // A lost connection was said in its own box, which ends the program:
    // no administrator can mend that. A close right behind an answer that
    // cannot start a session is that loss too, and is told as it, in its
    // place.
    if (CNxSession *session = ::GetSession(); !session || !session->IsClosedByNow())
      AfxMessageBox(IDS_NO_SESSION, MB_ICONWARNING);
    // A start that failed ends with a failure status, for whatever started it.
    if (app) {
      app->m_exitCode = 1;
      app->ExitToContainer();
    }
    return FALSE;
  }
  m_sessionId = id;
  LoadSetup(id);
  CollectInterfaces();
  if (!m_hasInterfaces) {
    AfxMessageBox(IDS_NO_INTERFACES, MB_ICONERROR);
    if (app)
      app->m_exitAfterStart = true;
    return FALSE;
  }
  // The user confirms (or changes) the setup before anything is sent.
  SetupSheetResult chosen;
  // A program told to end meanwhile asks nothing more.
  const bool ending = app && app->m_exitAfterStart;
  if (!ending && RunSessionSetupSheet(&m_setup, 0, chosen) == IDOK) {
    // A setup the server takes only after the time-out runs all the same:
    // the chart is then made ready for its data as it would have been.
    const int sent = SendSetup([this, chosen] { StartCharting(chosen); });
    if (sent == 0) {
      StartCharting(chosen);
    } else {
      // A lost connection was said in its own box, and ends the program; a
      // refusal was said in its own, with the server's reason; a setup not
      // answered in time was said to be unanswered, and its answer, should
      // it come, starts the session still.
      if (CNxSession *session = ::GetSession();
          sent != kSetupRefusedTold && sent != kSetupAnswerLate && (!session || !session->IsClosedByNow()))
        AfxMessageBox(IDS_SETUP_FAILED, MB_ICONWARNING);
      m_rebuild = true;
      SetTitle(kNoSessionTitle);
    }
  } else {
    m_rebuild = true;
    // An empty "Untitled" chart would look like a session with no traffic:
    // the title says that none runs and how to start one.
    SetTitle(kNoSessionTitle);
  }
  m_registered = Director::Instance()->RegisterSession(this, id) == 0;
  return TRUE;
}

void CSessionDoc::StartCharting(const SetupSheetResult &chosen)
{
  PrepareEntities(chosen.inboundRate, chosen.outboundRate);
  if (CSessionView *view = View()) {
    view->SetYMax(chosen.maximum != 0 ? chosen.maximum
                                      : view->ComputeYMax(chosen.inboundRate, chosen.outboundRate, m_setup));
    m_history.Setup(kPositions, kWindow);
    view->SetAddressKeys(strcmp(SetupText("data-group-criteria"), "by-service") != 0);
    view->ApplySetup(chosen.inboundRate, chosen.outboundRate, FALSE, TRUE);
  }
}

void CSessionDoc::LoadSetup(int id)
{
  if (m_setup)
    return;
  char number[16];
  snprintf(number, sizeof number, "%d", id);
  CFlowatchApp *app = FlowatchApp();
  if (app) {
    const char *path = app->GetSetupFileName();
    std::string reason;
    bool missing = !*path;
    if (NxSet *set = missing ? nullptr : nxset_read_file(path, nullptr, &reason, &missing)) {
      m_setup = nxset_addref(set);
      m_setup->Set(NxAtom("session-id"), new NxSet(NxAtom(number)));
      return;
    }
    // A first run has no file yet. One that cannot be read is told, and
    // kept aside so that saving the defaults at exit does not destroy it.
    if (!missing) {
      CString text;
      if (nxfile_keep_aside(path) == 0)
        AfxFormatString2(text, IDS_SETUP_UNREADABLE, path, reason.c_str());
      else {
        m_keepSetupFile = true;
        AfxFormatString2(text, IDS_SETUP_UNREADABLE_LEFT, path, reason.c_str());
      }
      AfxMessageBox(text, MB_ICONWARNING);
    }
  }
  m_setup = nxset_addref(new NxSet(NxAtom("")));
  const char *defaults[][2] = {{"module", ""},
                               {"interface", ""},
                               {"session-id", number},
                               {"interval", "2"},
                               {"y-value", "bytes-per-second"},
                               {"direction", "eitherbound"},
                               {"connection-mode", "false"},
                               {"data-group-criteria", "by-service"}};
  for (auto &d : defaults)
    m_setup->Add(NxAtom(d[0]), new NxSet(NxAtom(d[1])));
  m_setup->Add(NxAtom("data-group-entities"), new NxSet(NxAtom("")));
}

int CSessionDoc::SendSetup(std::function<void()> thenLate, const char *key, const char *value)
{
  if (!m_setup)
    return -1;
  char number[16];
  snprintf(number, sizeof number, "%d", m_sessionId);
  m_setup->Set(NxAtom("session-id"), new NxSet(NxAtom(number)));
  NxSet *copy = nxset_addref(nxset_copy(m_setup, -1));
  if (key && value)
    copy->Set(NxAtom(key), new NxSet(NxAtom(value)));
  CNxSession *session = ::GetSession();
  auto lateCame = std::make_shared<bool>(false);
  // While the request's own wait runs, a box that stands is its own ("No
  // response from server!"): its answer is that box's, and is taken in
  // under it.
  auto waiting = std::make_shared<bool>(true);
  if (session) {
    // This setup is what the server runs from its answer on: an older
    // request's late answer no longer tells anything.
    session->ForgetLateReplies(this);
    if (thenLate)
      session->FollowLateReply(this, [this, session, thenLate, lateCame, waiting](NxSet *late) {
        *lateCame = true;
        // A refusal is told as one in time is, and starts nothing.
        if (NxTellLateRefusal(session, this, late, [](NxSet *refusal) {
              Director::ShowRefusal(refusal, "RTM-session-setup-request");
            }))
          return;
        // What the setup's answer changes in the chart waits for the open
        // windows (common/latework.h): held, it keeps its own reference.
        std::shared_ptr<NxSet> held(nxset_addref(late), [](NxSet *set) { nxset_release(set); });
        auto work = [this, thenLate, held] {
          const int taken = TakeSetupReply(held.get());
          if (taken == 0)
            thenLate();
          // Denied by its result: said as the denial in time is; the chart
          // stays as it was.
          else if (taken == -2)
            AfxMessageBox(IDS_SETUP_FAILED, MB_ICONWARNING);
        };
        if (*waiting)
          NxRunLaterInWindow(this, std::move(work));
        else
          NxRunLater(this, std::move(work));
      });
  }
  NxSet *reply = Director::Instance()->SendCommand(copy, "RTM-session-setup-request");
  *waiting = false;
  nxset_release(copy);
  if (!reply) {
    if (Director::Instance()->RefusalTold())
      return kSetupRefusedTold;
    // Not answered in time: a failure now would be said of a setup the
    // server may yet run, and then the window with it.
    if (session && (*lateCame || session->FollowsLateReply(this)))
      return kSetupAnswerLate;
    return -1;
  }
  const int result = TakeSetupReply(reply);
  nxset_release(reply);
  return result;
}

int CSessionDoc::TakeSetupReply(NxSet *reply)
{
  const int id = Director::ParseResult(reply, "session-id");
  const int result = Director::ParseResult(reply, "result");
  const int status = Director::ParseResult(reply, "status");
  if (id == Director::kMissing)
    return -3;
  if (id != m_sessionId)
    return -2;
  if (result == Director::kMissing)
    return -3;
  if (result != 0)
    return -2;
  if (status == Director::kMissing)
    return -5;
  const int active = (status & 2) ? 1 : 0;
  const char *module = GetModuleName();
  m_runningModule = module ? module : "";
  SetScheduling(active);
  SetModuleState(active);
  Director::Instance()->EnableData();
  return 0;
}

void CSessionDoc::CollectInterfaces()
{
  if (m_hosts)
    nxset_release(m_hosts);
  m_hosts = nxset_addref(new NxSet(NxAtom("")));
  m_hasInterfaces = false;
  CNxObjectStore *store = GetObjectStore();
  if (!store)
    return;
  CNxObjectCategory *netobjs = store->GetCategory(NXCAT_NETOBJ);
  for (POSITION pos = netobjs->GetStartPosition(); pos;) {
    CNxObject *object = nullptr;
    netobjs->GetNextObject(pos, object);
    NxSet *set = object ? object->GetSet() : nullptr;
    if (!set)
      continue;
    NxSet *ip = set->Find(NxAtom("ipaddr"));
    m_hosts->Add(NxAtom(object->GetName()), ip ? nxset_copy(ip, -1) : new NxSet(NxAtom("")));
    if (set->Find(NxAtom("if-0")))
      m_hasInterfaces = true;
  }
}

void CSessionDoc::PrepareEntities(int inboundRate, int outboundRate)
{
  m_inboundRate = inboundRate;
  m_outboundRate = outboundRate;
  const bool byService = strcmp(SetupText("data-group-criteria"), "by-service") == 0;
  NxSet *entities = m_setup ? m_setup->Find(NxAtom("data-group-entities")) : nullptr;
  m_nameCount = 0;
  m_addressCount = 0;
  for (uint32_t &a : m_addresses)
    a = 0xFFFFFFFFu;
  auto storeName = [&](const char *name) {
    // Names are kept whole: the chart-set index knows them by their full text.
    const size_t n = strlen(name);
    delete[] m_names[m_nameCount];
    m_names[m_nameCount] = new char[n + 1];
    memcpy(m_names[m_nameCount], name, n + 1);
    ++m_nameCount;
  };
  const int count = entities ? entities->Count() : 0;
  for (int i = 0; i < count; ++i) {
    const char *name = entities->ValueAt(i)->Name().Text();
    if (byService) {
      if (m_nameCount < kEntities)
        storeName(name);
    } else if (m_addressCount < kEntities) {
      NxSet *host = m_hosts ? m_hosts->Find(NxAtom(name)) : nullptr;
      if (host)
        m_addresses[m_addressCount++] = HostAddress(host->Name().Text());
    }
  }
  if (strcmp(SetupText("connection-mode"), "false") == 0 && byService && m_nameCount < kEntities)
    storeName("aggregate");
  if (m_rebuild) {
    m_history.Setup(kPositions, kWindow);
    XrtDataDestroy(m_lineData);
    XrtDataDestroy(m_barData);
    m_lineData = XrtDataCreate(XRT_DATA_ARRAY, kLineSeries, kPositions);
    m_barData = XrtDataCreate(XRT_DATA_ARRAY, kBarSeries, 1);
    if (CSessionView *view = View())
      view->ShowCurrentData();
    m_rebuild = false;
    m_connections.Clear();
  }
}

int CSessionDoc::OnDataUpdate(const unsigned char *, int, RtmpUpdate *update)
{
  CSessionView *view = View();
  if (!view || !m_lineData || !m_barData || !update)
    return -1;
  if (update->dataType != RTMP_AGGREGATE && update->dataType != RTMP_INDIVIDUAL)
    return -1;
  XrtHandle chart = view->Chart();
  XrtSetValues(chart, {{XRT_REPAINT, 0}});
  m_history.Advance();
  const int x = m_history.WritePos(), m = m_history.MirrorPos();
  for (int s = 0; s < kLineSeries; ++s) {
    XrtDataSetXElement(m_lineData, s, x, x);
    XrtDataSetYElement(m_lineData, s, x, -1.0);
    if (m >= 0)
      XrtDataSetYElement(m_lineData, s, m, -1.0);
  }
  XrtSetNthPointLabel(chart, x, nullptr);
  if (m >= 0)
    XrtSetNthPointLabel(chart, m, nullptr);
  // "hh:mm:ss" of the sample time in local time.
  char label[16];
  const time_t t = time_t(update->sampleTime);
  struct tm local;
  if (localtime_r(&t, &local))
    snprintf(label, sizeof label, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  else
    snprintf(label, sizeof label, "--:--:--");
  // At most 50 values or items are charted; the rest of the block is not read.
  const int n = update->itemCount < kEntities ? update->itemCount : kEntities;
  m_previousBarCount = m_barCount;
  m_barCount = update->dataType == RTMP_AGGREGATE ? n + 1 : n;
  if (m >= 0)
    XrtSetValues(chart, {{XRT_MARKER_X, -1.0}});
  if (update->dataType == RTMP_AGGREGATE) {
    m_connectionBars = 0;
    XrtDataSetNSets(m_barData, m_barCount);
    XrtDataSetFirstSet(m_barData, 0);
    XrtDataSetLastSet(m_barData, m_barCount - 1);
    const bool byAddress = view->AddressKeys();
    for (int i = 0; i < n; ++i) {
      int32_t value = 0;
      if (!rtmp_getnext_data_agg(update, &value))
        return -1;
      m_values[i] = value;
      int series = -1;
      if (byAddress)
        series = i < m_addressCount ? view->ChartSetOfAddress(m_addresses[i]) : -1;
      else
        series = i < m_nameCount ? view->ChartSetOfName(m_names[i]) : -1;
      if (series >= 0) {
        XrtDataSetXElement(m_lineData, series, x, x);
        XrtDataSetYElement(m_lineData, series, x, value);
        if (m >= 0) {
          XrtDataSetXElement(m_lineData, series, m, m);
          XrtDataSetYElement(m_lineData, series, m, value);
        }
      }
      XrtDataSetYElement(m_barData, i, 0, value);
    }
    const int series = byAddress ? view->ChartSetOfAddress(0xFFFFFFFFu) : view->ChartSetOfName("aggregate");
    if (series >= 0) {
      XrtDataSetXElement(m_lineData, series, x, x);
      XrtDataSetYElement(m_lineData, series, x, update->total);
      if (m >= 0)
        XrtDataSetYElement(m_lineData, series, m, update->total);
    }
    XrtDataSetYElement(m_barData, n, 0, update->total);
  } else {
    m_connectionBars = n;
    const int entities = view->EntityCount();
    XrtDataSetNSets(m_barData, entities + kEntities < kBarSeries ? entities + kEntities : kBarSeries);
    for (int i = 0; i < n; ++i) {
      const int bar = kEntities - 1 - i;
      RtmpItem &item = m_items[i];
      if (!rtmp_getnext_data_ind(update, &item))
        return -1;
      int series = m_connections.Find(item.id);
      const int group = item.kind == 0 ? view->ChartSetOfName(item.name) : view->ChartSetOfAddress(item.key);
      if (series < 0)
        series = m_connections.Add(item.id, item.key, item.kind == 0 ? item.name : nullptr, group);
      m_barGroups[i] = -1;
      if (series < 0)
        continue;  // past the 450th connection
      m_barGroups[i] = group;
      view->ColourConnection(series, bar, group);
      XrtDataSetXElement(m_lineData, series, x, x);
      XrtDataSetYElement(m_lineData, series, x, item.value);
      XrtDataSetYElement(m_barData, bar, 0, item.value);
      if (m >= 0) {
        XrtDataSetXElement(m_lineData, series, m, m);
        XrtDataSetYElement(m_lineData, series, m, item.value);
      }
    }
    XrtDataSetFirstSet(m_barData, kEntities - n);
    XrtDataSetLastSet(m_barData, entities + kEntities);
  }
  XrtSetNthPointLabel(chart, x, label);
  if (view->TakeLabelPrevious() && x > 0)
    XrtSetNthPointLabel(chart, x - 1, label);
  if (m >= 0)
    XrtSetNthPointLabel(chart, m, label);
  view->RefreshChart(m_history.ViewStart(), m_history.ViewEnd(), x, m_history.ScrollPosition());
  return 0;
}

void CSessionDoc::RecolourConnectionBars()
{
  CSessionView *view = View();
  if (!view)
    return;
  for (int i = 0; i < m_connectionBars; ++i)
    if (m_barGroups[i] >= 0)
      view->ColourConnection(-1, kEntities - 1 - i, m_barGroups[i]);
}

int CSessionDoc::SetModuleState(int state)
{
  if (state < 0 || state > 2)
    return -1;
  m_moduleState = state;
  CString title;
  title.Format("Module: %s -  Interface: %s - State: %s", SetupText("module"), SetupText("interface"),
               state ? "Active Scheduling" : "No Scheduling");
  SetTitle(title);
  return 0;
}

void CSessionDoc::SetScheduling(int active)
{
  m_scheduling = active ? 1 : 0;
  if (CSessionView *view = View())
    view->SetSchedulingUI(m_scheduling);
}

void CSessionDoc::OnCloseDocument()
{
  if (CNxSession *session = ::GetSession())
    session->ForgetLateReplies(this);
  NxForgetLater(this);
  if (m_registered) {
    Director::Instance()->ReleaseSession(this);
    if (!WriteSetupFile()) {
      // The file and the system's reason (a full disk) with the words.
      CString text;
      text.LoadString(IDS_SAVE_SETUP_FAILED);
      if (CFlowatchApp *app = FlowatchApp(); app && !m_setupWriteReason.empty())
        text += ("\n" + std::string(app->GetSetupFileName()) + ": " + m_setupWriteReason).c_str();
      AfxMessageBox(text, MB_ICONWARNING);
    } else
      m_registered = false;
  }
  CDocument::OnCloseDocument();
}

bool CSessionDoc::WriteSetupFile()
{
  if (!m_registered || m_keepSetupFile)
    return true;
  CFlowatchApp *app = FlowatchApp();
  m_setupWriteReason.clear();
  if (!app || !*app->GetSetupFileName())
    return false;
  NxFileReplace file;
  int error = file.Open(app->GetSetupFileName(), 0600);
  if (!error) {
    errno = 0;
    if (nxset_write(file.File(), m_setup, nullptr) < 0)
      error = errno ? errno : EIO;
  }
  if (!error)
    error = file.Commit();
  if (error)
    m_setupWriteReason = nxfile_reason(error);
  return error == 0;
}
