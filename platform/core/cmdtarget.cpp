/*
 * Searches message maps from an object's own class up through its bases, for window messages by
 * number and for commands by id and code. OnCmdMsg hands a command to DispatchCmdMsg, which runs
 * the entry or, given info, only reports it. CCmdUI::DoUpdate passes itself along that route as
 * the extra argument, so the handler's calls land on it; NxCommandEnabled reads the answer from a
 * recording CCmdUI.
 */
#include "platform/core/cmdtarget.h"

#include "platform/core/cmdstate.h"
#include "platform/core/msgqueue.h"

namespace {

constexpr UINT kWmNotify = 0x004E;

const NxMsgMap *NoBaseMap() { return nullptr; }

const NxMsgMapEntry kNoEntries[] = {{0, 0, 0, 0, nullptr, nullptr}};

bool EntryTakes(const NxMsgMapEntry &e, UINT id, int code)
{
  if (id < e.firstId || id > e.lastId)
    return false;
  if (e.message == WM_COMMAND)
    return int(e.code) == code;
  // The code carries WM_NOTIFY in its high word: notification -2 arrives as 0x004EFFFE, whose low
  // word 0xFFFE matches that of an entry's UINT(-2).
  if (e.message == kWmNotify)
    return HIWORD(UINT(code)) == kWmNotify && LOWORD(e.code) == LOWORD(UINT(code));
  return false;
}

// Takes down what update handlers say about one command.
class EnabledCmdUI : public CCmdUI {
public:
  void Enable(BOOL on) override
  {
    CCmdUI::Enable(on);
    enabled = on;
  }
  BOOL enabled = TRUE;
};

}  // namespace

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const NxMsgMap *CCmdTarget::GetThisMessageMap()
{
  static const NxMsgMap map = {&NoBaseMap, kNoEntries};
  return &map;
}

const NxMsgMap *CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const NxMsgMapEntry *CCmdTarget::FindMessageEntry(UINT message) const
{
  // A registered-message variable that is still 0 would otherwise match here.
  if (message == 0)
    return nullptr;
  for (const NxMsgMap *map = GetMessageMap(); map; map = map->base())
    for (const NxMsgMapEntry *e = map->entries; e->call; ++e) {
      // The registered number is read through its pointer at each search, because the variable is
      // set at run time.
      if (e->registered ? *e->registered == message
                        : (e->message == message && message != WM_COMMAND && message != kWmNotify))
        return e;
    }
  return nullptr;
}

BOOL CCmdTarget::DispatchCmdMsg(UINT id, int code, void *extra, AFX_CMDHANDLERINFO *info)
{
  for (const NxMsgMap *map = GetMessageMap(); map; map = map->base())
    for (const NxMsgMapEntry *e = map->entries; e->call; ++e) {
      if (!EntryTakes(*e, id, code))
        continue;
      if (info) {
        info->pTarget = this;
        info->entry = e;
        return TRUE;
      }
      NxMsgCall call;
      call.message = e->message;
      call.id = id;
      call.extra = extra;
      LRESULT ignored = 0;
      if (e->message == kWmNotify) {
        // extra: {NMHDR *, LRESULT *} as the window's OnNotify passes them.
        auto **pair = static_cast<void **>(extra);
        call.extra = pair[0];
        call.result = static_cast<LRESULT *>(pair[1]);
      }
      if (!call.result)
        call.result = &ignored;
      if (code == CN_UPDATE_COMMAND_UI) {
        auto *ui = static_cast<CCmdUI *>(extra);
        // Cleared before each handler, since an earlier target may have left it TRUE. A handler
        // that calls ContinueRouting makes this return FALSE without searching further entries
        // here.
        ui->m_bContinueRouting = FALSE;
        e->call(this, call);
        return !ui->m_bContinueRouting;
      }
      if (e->call(this, call))
        return TRUE;
    }
  return FALSE;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void *extra, AFX_CMDHANDLERINFO *info)
{
  return DispatchCmdMsg(id, code, extra, info);
}

// ---------------------------------------------------------------------------

void CCmdUI::Enable(BOOL) { m_bEnableChanged = TRUE; }
void CCmdUI::SetCheck(int) {}
void CCmdUI::SetRadio(BOOL on) { SetCheck(on ? 1 : 0); }
void CCmdUI::SetText(const char *) {}

BOOL CCmdUI::DoUpdate(CCmdTarget *target, BOOL disableIfNoHandler)
{
  if (!target)
    return FALSE;
  m_bEnableChanged = FALSE;
  BOOL handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
  // A handler may call Enable and still continue routing; m_bEnableChanged then keeps its choice
  // from being overwritten.
  if (!handled && disableIfNoHandler && !m_bEnableChanged) {
    AFX_CMDHANDLERINFO info;
    if (!target->OnCmdMsg(m_nID, CN_COMMAND, nullptr, &info))
      Enable(FALSE);
  }
  return handled;
}

BOOL NxCommandEnabled(CCmdTarget *target, UINT id)
{
  EnabledCmdUI ui;
  ui.m_nID = id;
  ui.DoUpdate(target, TRUE);
  return ui.enabled;
}
