/*
 * Turns the monitor's traffic with the server into calls on session documents. Pushed blocks and
 * state notices enter through two handlers, which pass them to the single Director; it looks up
 * the id in its table of slots and calls the document found there. Requests go the other way
 * through SendCommand, whose reply is read and then released by the caller. A document gets data
 * only after RegisterSession has filled its slot and EnableData has been called.
 */
#include "flowatch/director.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/laterefusal.h"
#include "common/latework.h"
#include "flowatch/model/rtmp.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"

namespace {

Director *g_director = nullptr;

// A value is held as the name of the node found under the key, so the text is read from that
// node's name.
const char *Text(NxSet *set, const char *key)
{
    NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
    return v ? v->Name().Text() : nullptr;
}

// strtol with base 0 over a value text: -999 when absent or empty.
int ParseInt(NxSet *set, const char *key)
{
    const char *t = Text(set, key);
    if (!t || !*t)
        return Director::kMissing;
    // Base 0 takes the prefix into account: "0x10" gives 16 and "010" gives 8. Text without digits
    // gives 0, not kMissing.
    long v = strtol(t, nullptr, 0);
    // Where long is wider than int, a plain cast could wrap: 4294967297 would turn into 1, a valid
    // session id. Clamped, it stays out of the table's range.
    if (v > INT_MAX)
        v = INT_MAX;
    if (v < INT_MIN)
        v = INT_MIN;
    return int(v);
}

// The server's answer denied the module's scheduling (result, its code).
void TellSchedulingDenied(int result)
{
    char text[80];
    snprintf(text, sizeof text, "Server denied scheduling request, reply=%d", result);
    AfxMessageBox(text, MB_ICONWARNING);
}

}  // namespace

CBinaryDataHandler::CBinaryDataHandler(CNxSession *session, Director *director)
    : CNxNotifyHandler(session, "AppOnBinaryData"), m_director(director)
{
}

void CBinaryDataHandler::OnBinaryData(const unsigned char *data, int length)
{
    m_director->OnBinaryData(data, length);
}

CModuleStateNotificationHandler::CModuleStateNotificationHandler(CNxSession *session, Director *director)
    : CNxNotifyHandler(session, "RTM-module-state-change"), m_director(director)
{
}

void CModuleStateNotificationHandler::OnNotification(NxSet *set)
{
    NxSet *body = set ? set->Find(NxAtom("body")) : nullptr;
    const int id = ParseInt(body, "session-id");
    const int state = ParseInt(body, "state");
    // A notification without a body ends here too, since ParseInt gives kMissing for a null set.
    if (id == Director::kMissing || state == Director::kMissing)
        return;
    m_director->OnModuleState(id, state);
}

Director *Director::Instance()
{
    if (!g_director)
        g_director = new Director;
    return g_director;
}

void Director::DestroyInstance()
{
    // StopSession queues work under this pointer, so this comes before the delete.
    NxForgetLater(g_director);
    delete g_director;
    // Late answers compare g_director with the director they were made for; null makes them stop,
    // and lets Instance() build a new one.
    g_director = nullptr;
}

Director::Director()
{
    // The :: is needed: inside the class, GetSession alone finds the member that takes a slot.
    CNxSession *session = ::GetSession();
    m_handler = new CBinaryDataHandler(session, this);
    // The session is looked up only here, so the first Instance() call belongs after the login;
    // made earlier, it would leave raw blocks off.
    if (session) {
        session->SetBinarySubject("AppOnBinaryData");
        session->EnableBinary();
    }
}

Director::~Director()
{
    delete m_handler;
}

NxSet *Director::SendCommand(NxSet *body, const char *subject)
{
    // Cleared before any return, so that RefusalTold() never reports an earlier request.
    m_refusalTold = false;
    CNxSession *session = ::GetSession();
    if (!session)
        return nullptr;
    NxSet *reply = nullptr;
    const int result = session->SendCommand(subject, body, &reply, 0, 1, 0, 1);
    if (result == 0 && reply)
        return reply;
    if (reply) {
        ShowRefusal(reply, subject);
        m_refusalTold = true;
        nxset_release(reply);
    }
    return nullptr;
}

void Director::ShowRefusal(NxSet *reply, const char *subject)
{
    auto show = [&](const char *key) {
        // A field the reply lacks is shown as empty; a std::string must not be built from null.
        const char *t = Text(reply, key);
        return std::string(t ? t : "");
    };
    std::string text = std::string("Command execution failed\n  command=") + (subject ? subject : "") +
                       "\n  status=" + show("status") + "\n  code=" + show("error-code") +
                       "\n  message=" + show("error-text");
    AfxMessageBox(text.c_str(), MB_ICONWARNING);
}

int Director::ParseResult(NxSet *reply, const char *key)
{
    NxSet *body = reply ? reply->Find(NxAtom("body")) : nullptr;
    if (!body)
        return kMissing;
    return ParseInt(body, key);
}

int Director::CreateSession()
{
    NxSet *body = nxset_addref(new NxSet(NxAtom("")));
    NxSet *reply = SendCommand(body, "RTM-start-session-request");
    nxset_release(body);
    if (!reply)
        return -1;
    const int result = ParseResult(reply, "result");
    const int id = ParseResult(reply, "session-id");
    nxset_release(reply);
    // The result is judged before the id: result 5 without an id gives -2, result 0 without an id
    // gives -3.
    if (result == kMissing)
        return -3;
    if (result != 0)
        return -2;
    if (id == kMissing)
        return -3;
    return id;
}

int Director::RegisterSession(CSessionTarget *document, int id)
{
    if (id < 0 || id >= kSlots || m_sessions[id])
        return -1;
    m_sessions[id] = document;
    return 0;
}

bool Director::IsRegistered(int id) const
{
    return id >= 0 && id < kSlots && m_sessions[id];
}

CSessionTarget *Director::GetSession(int slot) const
{
    return slot >= 0 && slot < kSlots ? m_sessions[slot] : nullptr;
}

void Director::ReleaseSession(CSessionTarget *document)
{
    // The loop runs on after a match, because RegisterSession lets one document hold several ids.
    // The reference makes the assignment reach the table itself.
    for (CSessionTarget *&slot : m_sessions)
        if (slot == document)
            slot = nullptr;
}

void Director::ReleaseAllSessions()
{
    for (CSessionTarget *slot : m_sessions)
        if (slot)
            ReleaseSession(slot);
}

int Director::StopSession(CSessionTarget *document)
{
    const char *module = document->GetModuleName();
    // A request naming no module would schedule nothing.
    if (!module || !*module)
        return -1;
    // The wanted state is fixed now and captured below, so a late answer applies what was asked,
    // not a toggle of whatever the flag is by then.
    const bool on = !document->GetScheduling();
    NxSet *body = nxset_addref(new NxSet(NxAtom("")));
    body->Add(NxAtom("module"), new NxSet(NxAtom(module ? module : "")));
    body->Add(NxAtom("state"), new NxSet(NxAtom(on ? "on" : "off")));
    // A server that answers after the time-out has still scheduled the
    // module: the window then shows what it did, not what it showed before.
    if (CNxSession *session = ::GetSession()) {
        Director *self = this;
        // Set up before the send, as SendCommand has already given up waiting when a late answer
        // comes. The checks compare pointers only, the director's first, so neither a deleted
        // director nor a released document is dereferenced.
        session->FollowLateReply(self, [self, session, document, on](NxSet *late) {
            if (g_director != self || !self->Holds(document))
                return;
            // A refusal is told as one in time is; the module stays as it was.
            if (NxTellLateRefusal(session, self, late,
                                  [](NxSet *refusal) { ShowRefusal(refusal, "RTM-set-schedule-request"); }))
                return;
            // The window shows it once no dialog or menu stands over it.
            const int result = ParseResult(late, "result");
            if (result == 0)
                NxRunLater(self, [self, document, on] {
                    // Asked again because the document may have been released between the answer
                    // and this deferred run.
                    if (g_director == self && self->Holds(document))
                        self->TakeScheduling(document, on);
                });
            // Denied by its result: said as the denial in time is, and the
            // module stays as it was.
            else if (result != kMissing)
                NxRunLaterInWindow(self, [result] { TellSchedulingDenied(result); });
        });
    }
    NxSet *reply = SendCommand(body, "RTM-set-schedule-request");
    nxset_release(body);
    // No session, no answer and a refusal all arrive as null; RefusalTold() tells whether a
    // warning was already shown.
    if (!reply)
        return -3;
    const int result = ParseResult(reply, "result");
    nxset_release(reply);
    if (result == kMissing)
        return -1;
    if (result != 0) {
        TellSchedulingDenied(result);
        return -2;
    }
    TakeScheduling(document, on);
    return 0;
}

bool Director::Holds(const CSessionTarget *document) const
{
    for (CSessionTarget *slot : m_sessions)
        if (slot == document)
            return true;
    return false;
}

void Director::TakeScheduling(CSessionTarget *document, bool on)
{
    document->SetScheduling(on);
    // The title tells the module's scheduling as the menu does: an accepted
    // request is what the server now runs.
    document->SetModuleState(on ? 1 : 0);
}

int Director::OnBinaryData(const unsigned char *block, int length)
{
    if (!m_dataEnabled)
        return 0;
    RtmpUpdate update;
    // The id in update is used only once the block has been accepted; a rejected one returns 0,
    // like a block for an empty slot.
    if (!rtmp_get_dataupdate(block, length, &update))
        return 0;
    // Checked before indexing: 99 is the last id that can pass, 100 is dropped.
    if (update.sessionId >= uint32_t(kSlots) || !m_sessions[update.sessionId])
        return 0;
    return m_sessions[update.sessionId]->OnDataUpdate(block, length, &update);
}

void Director::OnModuleState(int id, int state)
{
    // The notice counts the other way round from the document: state 1 becomes 0, and any other
    // value, such as 0 or 2, becomes 1, which TakeScheduling uses for "on".
    if (IsRegistered(id))
        m_sessions[id]->SetModuleState(state == 1 ? 0 : 1);
}
