#include "rules/editorhost.h"

#include <sys/random.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "common/latework.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "common/statushandler.h"
#include "platform/core/strtable.h"
#include "platform/qt/afxids.h"
#include "rules/res/rwanswerres.h"
#include "rules/unanswered.h"

int g_bSecurityPolicy = 1;
int g_bBandwidthPolicy = 1;
int g_bCompressionPolicy = 1;

namespace {

CEditorHost *g_host = nullptr;

CNxObjectStore *HostStore() { return g_host ? g_host->GetStore() : nullptr; }

}  // namespace

void RwSetEditorHost(CEditorHost *host) { g_host = host; }
CEditorHost *RwGetEditorHost() { return g_host; }

CNxSession *RwServerSession()
{
  CNxObjectStore *store = HostStore();
  CNxSession *session = store ? store->GetSessionPtr() : nullptr;
  if (!session || session->IsClosed() || g_host->IsServerDisconnected())
    return nullptr;
  return session;
}

namespace {

CString &StatusTextShown()
{
  static CString shown;
  return shown;
}

}  // namespace

CString RwStatusTextShown() { return StatusTextShown(); }

void ShowStatusText(const char *text)
{
  StatusTextShown() = text ? text : "";
  if (CNxObjectStore *store = HostStore())
    store->GetStatusHandler()->ShowStatus(text);
}

void ShowStatusMessage(UINT stringId)
{
  // An answer that waits for the open windows to close is said until it
  // is taken in, and one a window waits for until it comes: an edit's
  // "Ready" does not take their place.
  CString waits;
  if (stringId == AFX_IDS_IDLEMESSAGE && NxLateWorkWaitText(waits)) {
    ShowStatusText(waits);
    return;
  }
  CString text;
  AfxLoadString(stringId, text);
  StatusTextShown() = text;
  if (CNxObjectStore *store = HostStore())
    store->GetStatusHandler()->ShowStatus(stringId);
}

void RwFormatNewGuid(CString &out)
{
  unsigned char b[16] = {};
  if (getrandom(b, sizeof b, 0) != ssize_t(sizeof b)) {
    // The kernel's generator failing is no reason to hand out the same GUID
    // twice: the clock and a counter tell them apart.
    static unsigned counter = 0;
    unsigned long stamp = (unsigned long)time(nullptr) ^ (unsigned long)getpid() << 16;
    std::memcpy(b, &stamp, sizeof stamp < 8 ? sizeof stamp : 8);
    ++counter;
    std::memcpy(b + 8, &counter, sizeof counter);
  }
  b[6] = (b[6] & 0x0F) | 0x40;  // version 4: random
  b[8] = (b[8] & 0x3F) | 0x80;  // the standard variant
  unsigned long data1 = (unsigned long)b[0] << 24 | (unsigned long)b[1] << 16 | (unsigned long)b[2] << 8 | b[3];
  out.Format("{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, unsigned(b[4] << 8 | b[5]),
             unsigned(b[6] << 8 | b[7]), b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}
