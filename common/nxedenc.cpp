/*
 * Filters a fixed table of encryption schemes down to those the object store defines and answers
 * look-ups on the result. BuildEncryptionMethodList has to run before the offered rows are read,
 * since they start out empty, and again when the store's methods change. Client rows and offered
 * rows are matched by name id, not by position.
 */
#include "common/nxedenc.h"

#include <cstring>

#include "common/nxbaseobj.h"
#include "common/nxedkeys.h"
#include "common/nxencobj.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"

namespace {

const NxEncryptionMethodRow kStatic[NX_ENC_STATIC_ROWS] = {
    {IDS_ENC_NXZ, nullptr, RUNTIME_CLASS(CNxEncryptNXZMachineObj), NX_KEYMGR_NX, 1},
    {IDS_ENC_SKIP, "skip_encryption", RUNTIME_CLASS(CNxEncryptSKIPMachineObj), NX_KEYMGR_SKIP, 0},
    {IDS_ENC_IKE, "isakmp_encryption", RUNTIME_CLASS(CNxEncryptISAKMPMachineObj), NX_KEYMGR_ISAKMP, 0},
    {IDS_ENC_MANUAL_IPSEC, "manual_ipsec_encryption", RUNTIME_CLASS(CNxEncryptManualIPSECMachineObj),
     NX_KEYMGR_MANUAL, 0},
};

const UINT kClient[NX_ENC_CLIENT_ROWS] = {IDS_ENC_NXZ, IDS_ENC_IKE};

NxEncryptionMethodRow g_offered[NX_ENC_OFFERED_ROWS];
int g_offeredCount = 0;

bool RowDefined(const NxEncryptionMethodRow &row)
{
  CNxObjectStore *store = GetObjectStore();
  NxSet *methods = store ? store->GetEncryptionMethods() : nullptr;
  if (!methods || !row.nameId)
    return false;
  // The default scheme has no entry of its own, so the presence of one attribute decides; its
  // value is not compared.
  if (row.isDefault)
    return HasAttr(methods, NxAtom("default_method")) != 0;
  if (!row.entry)
    return false;
  NxSet *entry = methods->Find(NxAtom(row.entry));
  return entry && AttrEquals(entry, NxAtom("encryption_defined"), "true");
}

}  // namespace

const NxEncryptionMethodRow *GetEncryptionMethodTable() { return kStatic; }
const NxEncryptionMethodRow *GetOfferedEncryptionMethods() { return g_offered; }
int GetOfferedEncryptionMethodCount() { return g_offeredCount; }

UINT GetClientEncryptionMethodId(int clientRow)
{
  return clientRow >= 0 && clientRow < NX_ENC_CLIENT_ROWS ? kClient[clientRow] : 0;
}

bool IsEncryptionMethodDefined(int staticRow)
{
  return staticRow >= 0 && staticRow < NX_ENC_STATIC_ROWS && RowDefined(kStatic[staticRow]);
}

// Defined rows close up: with SKIP undefined and the other three defined, IKE moves from static
// row 2 to offered row 1, so the two indexes are not interchangeable.
void BuildEncryptionMethodList()
{
  std::memset(g_offered, 0, sizeof g_offered);
  g_offeredCount = 0;
  for (int i = 0; i < NX_ENC_STATIC_ROWS && g_offeredCount < NX_ENC_OFFERED_ROWS; ++i)
    if (IsEncryptionMethodDefined(i))
      g_offered[g_offeredCount++] = kStatic[i];
}

std::pair<int, int> FindEncryptionMethodEntry(int clientRow)
{
  UINT id = GetClientEncryptionMethodId(clientRow);
  // An id of 0, from a client row out of range, skips the search.
  for (int i = 0; id && i < g_offeredCount; ++i)
    if (g_offered[i].nameId == id)
      return {i, i};
  return {-1, g_offeredCount};
}

// Asks the store again, so a row copied earlier turns false once its definition is gone.
bool IsOfferedEncryptionMethodDefined(int offeredRow)
{
  return offeredRow >= 0 && offeredRow < g_offeredCount && RowDefined(g_offered[offeredRow]);
}
