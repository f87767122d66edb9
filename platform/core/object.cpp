#include "platform/core/object.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string_view>

namespace {

// Name -> record. Filled during static initialisation, read afterwards; the
// mutex covers libraries loaded later on another thread.
struct ClassTable {
  std::mutex lock;
  std::map<std::string_view, const CRuntimeClass *> byName;
};

ClassTable &Table()
{
  static ClassTable table;
  return table;
}

}  // namespace

const CRuntimeClass CObject::classCObject = {"CObject", int(sizeof(CObject)), 0xFFFF, nullptr, nullptr};
static const NxRuntimeClassRegistrar nxRegistrar_CObject(&CObject::classCObject);

NxRuntimeClassRegistrar::NxRuntimeClassRegistrar(const CRuntimeClass *record)
{
  ClassTable &table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  // The first record of a name stays: two classes of one name would be a
  // link-time mistake, and the look-up must not change under a running program.
  table.byName.emplace(record->m_lpszClassName, record);
}

CObject *CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass *base) const
{
  if (!base)
    return FALSE;
  for (const CRuntimeClass *c = this; c; c = c->m_pBaseClass)
    if (c == base)
      return TRUE;
  return FALSE;
}

const CRuntimeClass *CRuntimeClass::FromName(const char *className)
{
  if (!className)
    return nullptr;
  ClassTable &table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.byName.find(className);
  return it == table.byName.end() ? nullptr : it->second;
}

CObject *CRuntimeClass::CreateObject(const char *className)
{
  const CRuntimeClass *record = FromName(className);
  return record ? record->CreateObject() : nullptr;
}

const CRuntimeClass *CObject::GetRuntimeClass() const { return &classCObject; }
void CObject::Serialize(CArchive &) {}
void CObject::AssertValid() const {}
void CObject::Dump(CDumpContext &) const {}

BOOL CObject::IsKindOf(const CRuntimeClass *cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
