// The encryption schemes the server defines: the static table of schemes the
// editor knows, the table of those the server offers (filled at start-up from
// the store's encryption-method set) and the look-ups of the host's and
// user's encryption pages.
#pragma once

#include <utility>

#include "platform/core/basetypes.h"

struct CRuntimeClass;

// One scheme: its name string, its entry in the encryption-method set (none
// for the default scheme, which needs `default_method`), the class of its
// scheme object, its key-manager kind (nxedkeys.h) and whether it is the
// default scheme.
struct NxEncryptionMethodRow {
  UINT nameId;
  const char *entry;
  const CRuntimeClass *schemeClass;
  int keyManager;
  int isDefault;
};

enum : UINT { IDS_ENC_NXZ = 61612, IDS_ENC_SKIP = 61611, IDS_ENC_IKE = 195, IDS_ENC_MANUAL_IPSEC = 61635 };
enum : int { NX_ENC_STATIC_ROWS = 4, NX_ENC_OFFERED_ROWS = 12, NX_ENC_CLIENT_ROWS = 2 };

// The schemes the editor knows, in offering order (NXZ, SKIP, IKE, manual IPsec).
const NxEncryptionMethodRow *GetEncryptionMethodTable();
// The offered schemes: NX_ENC_OFFERED_ROWS rows, the unused ones zero.
const NxEncryptionMethodRow *GetOfferedEncryptionMethods();
int GetOfferedEncryptionMethodCount();
// The client methods of a user, by row: 0 NXZ, 1 IKE (their name strings).
UINT GetClientEncryptionMethodId(int clientRow);

// Whether the store's encryption-method set defines the static row's scheme:
// the default scheme when the set has `default_method`, any other when its
// entry says `encryption_defined` "true". False without the set.
bool IsEncryptionMethodDefined(int staticRow);
// Empties the offered table, then copies in the defined static rows in order.
void BuildEncryptionMethodList();
// The offered row of the client row's method, both halves equal; when it is
// not offered, (-1, number of offered rows).
std::pair<int, int> FindEncryptionMethodEntry(int clientRow);
// The same test as IsEncryptionMethodDefined for an offered row (false for an
// unused or out-of-range row).
bool IsOfferedEncryptionMethodDefined(int offeredRow);
