// The one object of the monitor that talks to the management server about
// monitoring sessions: it asks for a new session, keeps the table from the
// server's session ids (0 to 99) to the session documents, sends the
// scheduling request that suspends or resumes a module, and routes pushed
// data updates and module-state notifications to the right document.
#pragma once

#include "common/nxsession.h"

struct RtmpUpdate;
class NxSet;

// What the director asks of a session document.
class CSessionTarget {
public:
    virtual ~CSessionTarget() = default;
    // Charts one checked data update; 0, or -1 when it could not be read.
    virtual int OnDataUpdate(const unsigned char *block, int length, RtmpUpdate *update) = 0;
    virtual int SetModuleState(int state) = 0;
    virtual void SetScheduling(int active) = 0;
    virtual int GetScheduling() const = 0;
    virtual const char *GetModuleName() const = 0;
};

class Director;

// Hands every raw block of the connection to the director.
class CBinaryDataHandler : public CNxNotifyHandler {
public:
    CBinaryDataHandler(CNxSession *session, Director *director);
    void OnNotification(NxSet *) override {}
    void OnBinaryData(const unsigned char *data, int length) override;

private:
    Director *m_director;
};

// "RTM-module-state-change": {session-id, state} to the director.
class CModuleStateNotificationHandler : public CNxNotifyHandler {
public:
    CModuleStateNotificationHandler(CNxSession *session, Director *director);
    void OnNotification(NxSet *set) override;
    void OnBinaryData(const unsigned char *, int) override {}

private:
    Director *m_director;
};

class Director {
public:
    static constexpr int kSlots = 100;
    static constexpr int kMissing = -999;

    // The program's director, made on the first call: it turns raw blocks on
    // for the session (GetSession()) and takes them through its handler.
    static Director *Instance();
    // Deletes the director (program exit, and between tests).
    static void DestroyInstance();

    virtual int OnBinaryData(const unsigned char *block, int length);
    virtual void OnModuleState(int id, int state);
    virtual ~Director();

    // Sends a waiting request; the reply (owned by the caller) when the
    // request succeeded, else null after a warning when a reply came.
    NxSet *SendCommand(NxSet *body, const char *subject);
    // Whether the last SendCommand showed the server's refusal.
    bool RefusalTold() const { return m_refusalTold; }
    // Shows the server's refusal of a request of subject, as SendCommand
    // shows one in time: also when it comes after the time-out.
    static void ShowRefusal(NxSet *reply, const char *subject);
    // The integer under key inside the reply's body (strtol, base 0), or -999.
    static int ParseResult(NxSet *reply, const char *key);
    // A new session's id; -1 no reply, -2 refused, -3 result or id missing.
    int CreateSession();
    // -1 for an id outside 0..99 or a taken slot, else 0.
    int RegisterSession(CSessionTarget *document, int id);
    bool IsRegistered(int id) const;
    CSessionTarget *GetSession(int slot) const;
    // Toggles the module's scheduling: 0, -3 no reply, -1 no result or no
    // module named (nothing is sent), -2 refused. An answer that comes after
    // the time-out still sets the document as an answer in time would.
    int StopSession(CSessionTarget *document);
    // Frees the document's slot; nothing is sent to the server.
    void ReleaseSession(CSessionTarget *document);
    void ReleaseAllSessions();
    void EnableData() { m_dataEnabled = true; }
    void DisableData() { m_dataEnabled = false; }
    bool DataEnabled() const { return m_dataEnabled; }

protected:
    Director();

private:
    // Whether a slot holds the document (a released one is never touched).
    bool Holds(const CSessionTarget *document) const;
    // What an accepted scheduling request makes of the document: its flag,
    // and with it the menu, the button and the title.
    void TakeScheduling(CSessionTarget *document, bool on);

    bool m_dataEnabled = false;
    bool m_refusalTold = false;
    CSessionTarget *m_sessions[kSlots] = {};
    CBinaryDataHandler *m_handler = nullptr;
};
