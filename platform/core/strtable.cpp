/*
 * Maps string ids to borrowed texts in one table for the whole process and fills "%1" and "%2" in
 * them. Adding, clearing and finding take the same lock, but it guards only the map: a text that
 * was found is read after the lock is released.
 */
#include "platform/core/strtable.h"

#include <mutex>
#include <unordered_map>

namespace {

std::mutex g_lock;

// Built on first use, so other files' static initialisers can already add tables.
std::unordered_map<UINT, const char *> &table()
{
  static std::unordered_map<UINT, const char *> t;
  return t;
}

}  // namespace

void NxAddStringTable(const NxStringResource *entries, size_t count)
{
  std::lock_guard<std::mutex> g(g_lock);
  auto &t = table();
  for (size_t i = 0; entries && i < count; ++i)
    if (entries[i].text)
      t[entries[i].id] = entries[i].text;
}

void NxAddMissingStrings(const NxStringResource *entries, size_t count)
{
  std::lock_guard<std::mutex> g(g_lock);
  auto &t = table();
  for (size_t i = 0; entries && i < count; ++i)
    if (entries[i].text)
      t.emplace(entries[i].id, entries[i].text);
}

void NxClearStringTables()
{
  std::lock_guard<std::mutex> g(g_lock);
  table().clear();
}

const char *NxFindString(UINT id)
{
  std::lock_guard<std::mutex> g(g_lock);
  auto &t = table();
  auto it = t.find(id);
  return it == t.end() ? nullptr : it->second;
}

BOOL AfxLoadString(UINT id, CString &out)
{
  const char *s = NxFindString(id);
  // A missing id empties out, so no earlier text is left in it.
  out = s ? s : "";
  return s != nullptr;
}

BOOL CString::LoadString(UINT id) { return AfxLoadString(id, *this); }

CString NxFormatText(const char *text, const char *s1, const char *s2)
{
  CString out;
  if (!text)
    return out;
  // One pass, so a "%1" inside an inserted argument is not expanded again.
  for (const char *p = text; *p; ++p) {
    if (p[0] == '%' && (p[1] == '1' || p[1] == '2')) {
      const char *arg = p[1] == '1' ? s1 : s2;
      // Without a second argument "%2" stays as written, while a null s1 removes "%1".
      if (p[1] == '2' && !s2) {
        out += *p;
        continue;
      }
      out += arg ? arg : "";
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

void AfxFormatString1(CString &out, UINT id, const char *s1) { out = NxFormatText(NxFindString(id), s1); }

void AfxFormatString2(CString &out, UINT id, const char *s1, const char *s2)
{
  out = NxFormatText(NxFindString(id), s1, s2);
}
