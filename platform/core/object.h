// CObject and CRuntimeClass: the root of the class tree that program code
// builds on, with run-time class records for type checks and for creating an
// object from its class record or its class name (the object store makes its
// objects that way from the type words it reads).
//
// A class declares its record in its body and defines it in one source file:
//
//   class CNxHostNetObj : public CNxNetObj {
//     DECLARE_DYNCREATE(CNxHostNetObj)
//   public: ...
//   };
//   IMPLEMENT_DYNCREATE(CNxHostNetObj, CNxNetObj)
//
// DECLARE_DYNAMIC / IMPLEMENT_DYNAMIC give a record without a create function
// (IsKindOf works, CreateObject gives null). The records are constant data, so
// they are usable during static initialisation in any order; the look-up by
// name is filled by the IMPLEMENT_ macros before main. A record in a static
// library is found by name only when its object file is linked, i.e. when the
// program names the class somewhere (a type table, RUNTIME_CLASS).
#pragma once

#include "platform/core/basetypes.h"

class CObject;
class CArchive;
class CDumpContext;

struct CRuntimeClass {
  const char *m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;  // 0xFFFF: not serialisable
  CObject *(*m_pfnCreateObject)();
  const CRuntimeClass *m_pBaseClass;

  // A new object of the class, or null when the class has no create function.
  CObject *CreateObject() const;
  // Whether this class is base or derives from it (a null base: FALSE).
  BOOL IsDerivedFrom(const CRuntimeClass *base) const;

  // The record of a class whose IMPLEMENT_ macro is linked in, by its exact name.
  static const CRuntimeClass *FromName(const char *className);
  // A new object of the named class, or null (unknown name, no create function).
  static CObject *CreateObject(const char *className);
};

// Puts a record into the look-up by name; the IMPLEMENT_ macros do this.
struct NxRuntimeClassRegistrar {
  explicit NxRuntimeClassRegistrar(const CRuntimeClass *record);
};

class CObject {
public:
  static const CRuntimeClass classCObject;

  virtual const CRuntimeClass *GetRuntimeClass() const;
  virtual ~CObject() = default;
  // Archives have no use here; the slots stay so that derived classes keep
  // the order of their virtual operations.
  virtual void Serialize(CArchive &archive);
  virtual void AssertValid() const;
  virtual void Dump(CDumpContext &context) const;

  BOOL IsKindOf(const CRuntimeClass *cls) const;
  BOOL IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

protected:
  CObject() = default;
  CObject(const CObject &) = default;
  CObject &operator=(const CObject &) = default;
};

#define RUNTIME_CLASS(cls) (&cls::class##cls)

#define DECLARE_DYNAMIC(cls)                                                                                           \
public:                                                                                                                \
  static const CRuntimeClass class##cls;                                                                               \
  virtual const CRuntimeClass *GetRuntimeClass() const;                                                                \
                                                                                                                       \
public:

#define DECLARE_DYNCREATE(cls)                                                                                         \
public:                                                                                                                \
  static CObject *CreateObject();                                                                                      \
  DECLARE_DYNAMIC(cls)

#define NX_IMPLEMENT_RUNTIMECLASS(cls, base, create)                                                                   \
  const CRuntimeClass cls::class##cls = {#cls, int(sizeof(cls)), 0xFFFF, create, RUNTIME_CLASS(base)};                 \
  const CRuntimeClass *cls::GetRuntimeClass() const { return RUNTIME_CLASS(cls); }                                     \
  static const NxRuntimeClassRegistrar nxRegistrar_##cls(RUNTIME_CLASS(cls));

#define IMPLEMENT_DYNAMIC(cls, base) NX_IMPLEMENT_RUNTIMECLASS(cls, base, nullptr)

#define IMPLEMENT_DYNCREATE(cls, base)                                                                                 \
  CObject *cls::CreateObject() { return new cls; }                                                                     \
  NX_IMPLEMENT_RUNTIMECLASS(cls, base, cls::CreateObject)

// A checked downcast: the object when it is of the class, else null.
inline CObject *NxDynamicDowncast(const CRuntimeClass *cls, CObject *object)
{
  return object && object->IsKindOf(cls) ? object : nullptr;
}
#define DYNAMIC_DOWNCAST(cls, object) static_cast<cls *>(NxDynamicDowncast(RUNTIME_CLASS(cls), object))
#define STATIC_DOWNCAST(cls, object) static_cast<cls *>(object)
