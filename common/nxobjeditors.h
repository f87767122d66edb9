// The editors of objects are program dialogs. A program registers, at
// start-up, one function per run-time class whose editor it has; the shared
// classes' Edit, EditPage and InitDefaults call it. Without a registered
// function an editor behaves as in the viewers: nothing is shown and the
// result is 2 (Cancel).
#pragma once

struct CRuntimeClass;
class CNxObject;

struct NxObjectEditor {
  // (object, start page or -1 for Edit, flags) -> 2 on Cancel, else 0 or 1.
  int (*edit)(CNxObject *object, int startPage, int flags);
  // Writes the defaults of a new object (may be null).
  void (*initDefaults)(CNxObject *object);
};

// Registers (or, with a null editor, unregisters) the editor of exactly cls.
void NxRegisterObjectEditor(const CRuntimeClass *cls, const NxObjectEditor *editor);
// The editor of the object's own run-time class, or null.
const NxObjectEditor *NxFindObjectEditor(const CNxObject *object);
// The editor registered for exactly cls, or null.
const NxObjectEditor *NxFindClassEditor(const CRuntimeClass *cls);
// The registered edit function's result, or 2.
int NxRunObjectEditor(CNxObject *object, int startPage = -1, int flags = 0);
void NxRunObjectDefaults(CNxObject *object);
