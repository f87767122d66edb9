// What shared code needs of the program that links it: its object store, its
// session, the server's release and its own string ids for the shared
// messages. Each program hands its four functions over at start-up with
// NxSetAppHooks; until then (and in tests that set nothing) the defaults below
// answer: no store, no session, release 4.1, string 248 for every message.
#pragma once

class CNxObjectStore;
class CNxSession;

struct NxAppHooks {
  CNxObjectStore *(*getObjectStore)();
  CNxSession *(*getSession)();
  int (*getServerVersion)(int *major, int *minor);
  int (*getAppMessageId)(int index);
};

// Installs the program's hooks; a null member keeps that hook's default.
void NxSetAppHooks(const NxAppHooks &hooks);
NxAppHooks NxGetAppHooks();

CNxObjectStore *GetObjectStore();
CNxSession *GetSession();
int GetServerVersion(int *major, int *minor);
int GetAppMessageId(int index);

// Maps index through a table of string ids ended by -1; an index outside the
// table gives 248 (the program's "Unknown error."). Programs' GetAppMessageId
// hooks are this over their own table.
int NxMessageIdFromTable(const int *table, int index);
