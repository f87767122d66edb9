// The encryption schemes an Encrypt action offers: the static table of the
// four schemes the editor knows (IKE, manual IPsec, SKIP, NXZ), and the table
// of those the installation's encryption-method set defines, built once at
// start-up after the methods are loaded.
#pragma once

#include "platform/core/basetypes.h"

struct CRuntimeClass;

struct EncryptionSchemeRow {
  UINT displayId;            // the scheme's name in the list
  const char *schemeName;    // the action's `scheme` value
  const char *methodKey;     // its child of the encryption-method set; null for NXZ
  const CRuntimeClass *menuClass;  // the scheme object the Encrypt page lists
};

enum : int { RW_SCHEME_STATIC_ROWS = 4, RW_SCHEME_OFFERED_ROWS = 12 };

const EncryptionSchemeRow *GetStaticEncryptionSchemes();
// The offered rows, in static order; the rows after the last are zero.
const EncryptionSchemeRow *GetOfferedEncryptionSchemes();
int GetOfferedEncryptionSchemeCount();

// Whether the store's encryption-method set offers the static row: NXZ when
// the set has `default_method`, another when its child says
// `encryption_defined` "true" (exactly). False without a set or row.
bool IsEncryptionSchemeAvailable(int staticRow);
// Empties the offered table, then copies in the available rows in order.
void BuildEncryptionSchemeTable();
// Whether the scheme of an offered row is still defined now: NXZ when
// `default_method` is there, another when its child is there and does not
// say "false" (in any letter case).
bool IsSchemeStillDefined(const EncryptionSchemeRow &row);
