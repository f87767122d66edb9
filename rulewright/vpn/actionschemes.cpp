/*
 * Decides which encryption schemes can be offered, by looking them up in the object store's
 * encryption-method set. BuildEncryptionSchemeTable filters the fixed rows of kStatic into
 * g_offered, and the getters hand out pointers to these tables. Until it has run, the offered
 * count is 0. IsSchemeStillDefined asks the set again at the time of the call, so its answer can
 * differ from the table.
 */
#include "vpn/actionschemes.h"

#include <cstring>
#include <strings.h>

#include "common/nxbaseobj.h"
#include "common/nxedenc.h"
#include "common/nxencobj.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"

namespace {

// The index in this table is the staticRow argument of IsEncryptionSchemeAvailable. A null method
// key marks the row that is tested by `default_method` instead of by a child entry.
const EncryptionSchemeRow kStatic[RW_SCHEME_STATIC_ROWS] = {
    {IDS_ENC_IKE, "ISAKMP", "isakmp_encryption", RUNTIME_CLASS(CNxEncryptISAKMPMenuObj)},
    {IDS_ENC_MANUAL_IPSEC, "MANUAL", "manual_ipsec_encryption", RUNTIME_CLASS(CNxEncryptManualIPSECMenuObj)},
    {IDS_ENC_SKIP, "SKIP", "skip_encryption", RUNTIME_CLASS(CNxEncryptSKIPMenuObj)},
    {IDS_ENC_NXZ, "NXZ", nullptr, RUNTIME_CLASS(CNxEncryptNXZMenuObj)},
};

EncryptionSchemeRow g_offered[RW_SCHEME_OFFERED_ROWS];
int g_offeredCount = 0;

NxSet *Methods()
{
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetEncryptionMethods() : nullptr;
}

}  // namespace

const EncryptionSchemeRow *GetStaticEncryptionSchemes() { return kStatic; }
const EncryptionSchemeRow *GetOfferedEncryptionSchemes() { return g_offered; }
int GetOfferedEncryptionSchemeCount() { return g_offeredCount; }

bool IsEncryptionSchemeAvailable(int staticRow)
{
  NxSet *methods = Methods();
  if (!methods || staticRow < 0 || staticRow >= RW_SCHEME_STATIC_ROWS)
    return false;
  const EncryptionSchemeRow &row = kStatic[staticRow];
  if (!row.methodKey)
    return HasAttr(methods, NxAtom("default_method")) != 0;
  NxSet *entry = methods->Find(NxAtom(row.methodKey));
  return entry && AttrEquals(entry, NxAtom("encryption_defined"), "true");
}

void BuildEncryptionSchemeTable()
{
  // Clearing first lets the table be built again without rows left over from a longer earlier
  // result.
  std::memset(static_cast<void *>(g_offered), 0, sizeof g_offered);
  g_offeredCount = 0;
  // Available rows are packed without gaps: if only rows 0 and 3 pass, they land in g_offered[0]
  // and g_offered[1] and the count is 2.
  for (int i = 0; i < RW_SCHEME_STATIC_ROWS && g_offeredCount < RW_SCHEME_OFFERED_ROWS; ++i)
    if (IsEncryptionSchemeAvailable(i))
      g_offered[g_offeredCount++] = kStatic[i];
}

bool IsSchemeStillDefined(const EncryptionSchemeRow &row)
{
  NxSet *methods = Methods();
  // A zeroed row from behind the last offered one has no menu class and so counts as not defined.
  if (!methods || !row.menuClass)
    return false;
  if (!row.methodKey)
    return HasAttr(methods, NxAtom("default_method")) != 0;
  NxSet *entry = methods->Find(NxAtom(row.methodKey));
  // This test is looser than the one that builds the table: a value of "TRUE" fails the exact
  // comparison with "true" there, but passes here because it is not "false".
  return entry && strcasecmp(GetAttrString(entry, NxAtom("encryption_defined")), "false") != 0;
}
