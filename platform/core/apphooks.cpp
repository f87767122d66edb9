/*
 * Holds the linking program's four functions in atomic slots that the getters load and call. Each
 * slot starts with a local default and is never null, so the getters work before installation.
 */
#include "platform/core/apphooks.h"

#include <atomic>

namespace {

CNxObjectStore *noStore() { return nullptr; }
CNxSession *noSession() { return nullptr; }
int localVersion(int *major, int *minor)
{
  if (major)
    *major = 4;
  if (minor)
    *minor = 1;
  return 4;
}
int unknownMessage(int) { return 248; }

std::atomic<CNxObjectStore *(*)()> g_store{noStore};
std::atomic<CNxSession *(*)()> g_session{noSession};
std::atomic<int (*)(int *, int *)> g_version{localVersion};
std::atomic<int (*)(int)> g_message{unknownMessage};

}  // namespace

void NxSetAppHooks(const NxAppHooks &h)
{
  // Null puts the default back, even over an earlier hook.
  g_store.store(h.getObjectStore ? h.getObjectStore : noStore);
  g_session.store(h.getSession ? h.getSession : noSession);
  g_version.store(h.getServerVersion ? h.getServerVersion : localVersion);
  g_message.store(h.getAppMessageId ? h.getAppMessageId : unknownMessage);
}

NxAppHooks NxGetAppHooks() { return NxAppHooks{g_store.load(), g_session.load(), g_version.load(), g_message.load()}; }

CNxObjectStore *GetObjectStore() { return g_store.load()(); }
CNxSession *GetSession() { return g_session.load()(); }
int GetServerVersion(int *major, int *minor) { return g_version.load()(major, minor); }
int GetAppMessageId(int index) { return g_message.load()(index); }

int NxMessageIdFromTable(const int *table, int index)
{
  if (!table || index < 0)
    return 248;
  // Checks up to index itself, stopping before anything past the end mark is read: with {10, 11,
  // -1}, index 1 gives 11 and index 7 gives 248.
  for (int i = 0; i <= index; ++i)
    if (table[i] == -1)
      return 248;
  return table[index];
}
