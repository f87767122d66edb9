#include "platform/qt/bitmaps.h"

#include "platform/qt/cdcinternal.h"

#include <cstdint>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

struct Table {
  const NxBitmapResource *entries;
  size_t count;
};

std::vector<Table> &Tables()
{
  static std::vector<Table> tables;
  return tables;
}

}  // namespace

void NxAddBitmapTable(const NxBitmapResource *entries, size_t count)
{
  if (entries && count)
    Tables().push_back({entries, count});
  NxForgetDecodedBitmaps();  // a name may now stand for other pixels
}

void NxClearBitmapTables()
{
  Tables().clear();
  NxForgetDecodedBitmaps();
}

const NxBitmapResource *NxFindBitmap(const char *name)
{
  // Pictures are known by name only. A resource id in a name's place (a
  // number below 65536 cast to a pointer) names none and must not be read.
  if (reinterpret_cast<uintptr_t>(name) >> 16 == 0)
    return nullptr;
  auto &tables = Tables();
  for (auto t = tables.rbegin(); t != tables.rend(); ++t)
    for (size_t i = 0; i < t->count; ++i)
      if (t->entries[i].name && strcasecmp(t->entries[i].name, name) == 0)
        return &t->entries[i];
  return nullptr;
}
