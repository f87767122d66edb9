// What the object families' source files share: the symbol record of a class
// with its bitmap, the editing through the program's editor registry, and the
// message of the classes that have no editor in this version.
#pragma once

#include <cstring>

#include "common/nxbaseobj.h"
#include "common/nxobjeditors.h"
#include "nxset/nxset.h"
#include "platform/core/msgbox.h"

// "The properties of this object cannot be edited by this version of the
// software!" with a warning icon; the result is Cancel's.
inline int NxShowNotEditable() {
  AfxMessageBox(583, MB_OK | MB_ICONWARNING);
  return 2;
}

// The class's symbol record (built at start-up with its type word) and its
// bitmap, loaded on first use; the printing flag does not change the symbol.
#define NX_CLASS_SYMBOL(cls, typeName, bitmapName)                                                \
  static CNxSymbolInfo g_symbol##cls(typeName);                                                   \
  CNxSymbolInfo *cls::GetSymbolInfo() { return &g_symbol##cls; }                                  \
  CBitmap *cls::GetBitmap(int) { return g_symbol##cls.GetBitmap(0, bitmapName); }

// Edit opens the editor the program registered for the class; a program
// without one (the viewers) gets the base class's behaviour.
#define NX_EDIT_OR_BASE(cls, base)                                                                \
  int cls::Edit() { return NxFindObjectEditor(this) ? NxRunObjectEditor(this) : base::Edit(); }

// All a class declared with NX_SYMBOL_CLASS defines.
#define NX_SYMBOL_CLASS_IMPL(cls, base, typeName, bitmapName)                                     \
  IMPLEMENT_DYNCREATE(cls, base)                                                                  \
  NX_CLASS_SYMBOL(cls, typeName, bitmapName)                                                      \
  NX_EDIT_OR_BASE(cls, base)

// The rebuilds of compound objects before each drawing change the set only
// where it differs, so that a repaint is not a change of the policy.

// value (shared, not copied) under key unless it is already there; true when changed.
inline bool NxSetSharedValue(NxSet *set, const char *key, NxSet *value) {
  NxAtom k(key);
  if (!set || !value || set->Find(k) == value) return false;
  set->Set(k, value);
  return true;
}

// A leaf of text under key unless the value already reads so; true when changed.
inline bool NxSetLeafIfDifferent(NxSet *set, const char *key, const char *text) {
  NxAtom k(key);
  NxSet *old = set ? set->Find(k) : nullptr;
  if (!set || (old && old->Count() == 0 && !strcmp(old->Name().Text(), text ? text : ""))) return false;
  set->Set(k, new NxSet(NxAtom(text ? text : "")));
  return true;
}

// The requests of the objects kept outside the objects database (users,
// templates, user groups, SPI keys): each a body {key: ...} sent numbered,
// waiting, with the server's error text shown. Without a session (local mode)
// nothing is sent and each reports success.

// get-: {key: the object's name}; the reply body's entry under key becomes the
// object's set. 0 on an error or when the reply lacks the entry (the object
// keeps its set).
int NxFetchOwnSet(CNxObject *object, const char *subject, const char *key);
// set- and delete-: {key: the object's own set}; 1 when accepted, else 0.
int NxSendOwnSet(CNxObject *object, const char *subject, const char *key);
