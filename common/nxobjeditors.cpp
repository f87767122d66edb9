/*
 * Holds one map from run-time class to editor record for the whole program and runs the function
 * found there for an object; the map stores the record's address, so a registered record has to
 * outlive its entry.
 */
#include "common/nxobjeditors.h"

#include "common/nxbaseobj.h"

namespace {
CMapPtrToPtr &Editors() {
  static CMapPtrToPtr editors;
  return editors;
}
}  // namespace

void NxRegisterObjectEditor(const CRuntimeClass *cls, const NxObjectEditor *editor) {
  void *key = const_cast<CRuntimeClass *>(cls);
  if (editor)
    Editors().SetAt(key, const_cast<NxObjectEditor *>(editor));
  else
    Editors().RemoveKey(key);
}

const NxObjectEditor *NxFindObjectEditor(const CNxObject *object) {
  return object ? NxFindClassEditor(object->GetRuntimeClass()) : nullptr;
}

// Base classes are not tried, so a derived class needs an entry of its own to get an editor.
const NxObjectEditor *NxFindClassEditor(const CRuntimeClass *cls) {
  void *editor = nullptr;
  if (!cls || !Editors().Lookup(const_cast<CRuntimeClass *>(cls), editor)) return nullptr;
  return static_cast<const NxObjectEditor *>(editor);
}

int NxRunObjectEditor(CNxObject *object, int startPage, int flags) {
  const NxObjectEditor *editor = NxFindObjectEditor(object);
  return editor && editor->edit ? editor->edit(object, startPage, flags) : 2;
}

void NxRunObjectDefaults(CNxObject *object) {
  const NxObjectEditor *editor = NxFindObjectEditor(object);
  if (editor && editor->initDefaults) editor->initDefaults(object);
}
