// Which object class the store makes of a set: lists of {type text, run-time
// class} rows, each ended by a row of two nulls. A set's type (or, for tracks
// and install targets, its own name) is compared with the row texts without
// regard to ASCII case; the first match wins. A family's classes join their
// list when that family is built.
#pragma once

struct CRuntimeClass;

struct NxTypeClassRow {
  const char *type;
  const CRuntimeClass *cls;
};

extern const NxTypeClassRow g_nxNetworkClasses[];
extern const NxTypeClassRow g_nxServiceClasses[];
extern const NxTypeClassRow g_nxUserClasses[];
extern const NxTypeClassRow g_nxTimeClasses[];
extern const NxTypeClassRow g_nxKeyClasses[];
extern const NxTypeClassRow g_nxQueryClasses[];
extern const NxTypeClassRow g_nxResourceClasses[];
extern const NxTypeClassRow g_nxServerClasses[];
extern const NxTypeClassRow g_nxActionClasses[];
extern const NxTypeClassRow g_nxTrackClasses[];
extern const NxTypeClassRow g_nxInstallTargetClasses[];

// The class of the first row whose text equals key (ASCII case ignored), or null.
const CRuntimeClass *NxFindTypeClass(const NxTypeClassRow *list, const char *key);
