/*
 * Builds lists whose entries carry an owned copy of a name, a string buffer that grows by
 * appending, and the checks run when dialog data is saved. Each entry keeps its name's length and
 * checksum beside the text, and the searches compute both once for the wanted name and reject most
 * entries without comparing bytes. The list methods work around a shared cursor, m_current: the
 * adding and moving methods leave it on the entry they placed, and a failed call by name leaves it
 * alone. The checks report a bad value through one helper that shows a message and abandons the
 * exchange, so the code after a failed check does not run.
 */
#include "common/nxnamedlist.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

#include "common/nxlistutil.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "platform/core/apphooks.h"
#include "platform/qt/dialog.h"

namespace {

// Bytes are compared as unsigned, so characters above 127 sort after ASCII, and tolower gets a
// value in the range it accepts. A shorter name sorts first because its terminator is the smallest
// byte: "ab" comes before "abc".
int CompareBytes(const char *a, const char *b, bool ignoreCase)
{
  if (!a || !b)
    return 0;
  const auto *x = reinterpret_cast<const unsigned char *>(a);
  const auto *y = reinterpret_cast<const unsigned char *>(b);
  for (;; ++x, ++y) {
    unsigned char c = *x, d = *y;
    if (ignoreCase)
      c = (unsigned char)tolower(c), d = (unsigned char)tolower(d);
    if (c != d)
      return c < d ? -1 : 1;
    // Both bytes are equal here, so a zero means that both names ended together.
    if (!c)
      return 0;
  }
}

int CompareEntryNamesNoCase(NxListEntry *const *a, NxListEntry *const *b)
{
  return CompareBytes(static_cast<const NxNamedListEntry *>(*a)->name,
                      static_cast<const NxNamedListEntry *>(*b)->name, true);
}

NxNamedListEntry *Named(NxListEntry *e) { return static_cast<NxNamedListEntry *>(e); }

}  // namespace

// ---------------------------------------------------------------------------
// Entries

NxNamedListEntry::~NxNamedListEntry() { delete[] name; }

void NxNamedListEntry::SetName(const char *text)
{
  if (!text) {
    delete[] name;
    name = nullptr;
    nameLength = nameSum = m_room = 0;
    return;
  }
  size_t n = strlen(text);
  // The length and room are ints, so a text too long for them is ignored and the old name stays.
  if (n > size_t(INT32_MAX - 1))
    return;
  // The null test matters for an empty name: with no buffer, n and m_room are both 0 and the room
  // test alone would not allocate. After "alert" the room is 5, so "log" reuses that buffer and
  // m_room stays 5 while nameLength becomes 3.
  if (!name || m_room < int(n)) {
    char *copy = new (std::nothrow) char[n + 1];
    if (!copy)
      return;  // the old name stays
    // The old buffer goes only once the new one exists, so a failed allocation loses nothing.
    delete[] name;
    name = copy;
    m_room = int(n);
  }
  memcpy(name, text, n + 1);
  // Length and checksum must change together with the text, because NameEquals trusts them before
  // it looks at the bytes.
  nameLength = int(n);
  nameSum = NameChecksum(text);
}

// The caller passes the length and checksum of other, computed once per search. The length test
// also has to precede memcmp, which would otherwise read past the shorter name.
bool NxNamedListEntry::NameEquals(const char *other, int length, int sum) const
{
  if (!name || !other)
    return !name && !other;
  return nameSum == sum && nameLength == length && memcmp(name, other, size_t(length)) == 0;
}

int CompareEntryNames(NxListEntry *const *a, NxListEntry *const *b)
{
  return CompareBytes(Named(*a)->name, Named(*b)->name, false);
}

// ---------------------------------------------------------------------------
// NxNamedList

NxListEntry *NxNamedList::NewEntry(uintptr_t data) { return new (std::nothrow) NxNamedListEntry(data); }

NxNamedListEntry *NxNamedList::NewNamedEntry(const char *name, uintptr_t data)
{
  auto *e = new (std::nothrow) NxNamedListEntry(data);
  // A null name gives an unnamed entry. When a name was asked for but could not be stored, the
  // entry is dropped, so callers never link one that silently lost its name.
  if (e && name) {
    e->SetName(name);
    if (!e->name) {
      delete e;
      return nullptr;
    }
  }
  return e;
}

NxNamedListEntry *NxNamedList::EntryNamed(const char *name) const
{
  int length = name ? int(strlen(name)) : 0, sum = NameChecksum(name);
  for (NxListEntry *e = m_first; e; e = e->next)
    if (Named(e)->NameEquals(name, length, sum))
      return Named(e);
  return nullptr;
}

// The names are copied into new entries, while the data values are taken over as they are, so both
// lists refer to the same data. AppendNamed moves the copy's cursor along, which leaves it on the
// last entry and not where the source's cursor stands.
NxList *NxNamedList::Clone() const
{
  auto *l = new (std::nothrow) NxNamedList;
  if (!l)
    return nullptr;
  l->SetName(GetName());
  for (NxListEntry *e = m_first; e; e = e->next)
    l->AppendNamed(Named(e)->name, e->data);
  return l;
}

int NxNamedList::Append(uintptr_t data) { return NxList::Append(data); }
int NxNamedList::Prepend(uintptr_t data) { return NxList::Prepend(data); }
int NxNamedList::MoveBefore(uintptr_t data) { return NxList::MoveBefore(data); }
int NxNamedList::MoveAfter(uintptr_t data) { return NxList::MoveAfter(data); }
int NxNamedList::InsertBefore(uintptr_t data) { return NxList::InsertBefore(data); }
int NxNamedList::InsertAfter(uintptr_t data) { return NxList::InsertAfter(data); }

// Data 0 means "stay on the cursor", so an entry whose data is 0 cannot be sought this way. The
// returned text belongs to the entry and is valid only until that entry is renamed or deleted.
const char *NxNamedList::CurrentName(uintptr_t data)
{
  if (data)
    Seek(data);
  return m_current ? Named(m_current)->name : nullptr;
}

int NxNamedList::SetCurrentName(const char *name, uintptr_t data)
{
  if (data)
    Seek(data);
  if (!m_current)
    return 0;
  Named(m_current)->SetName(name);
  return 1;
}

int NxNamedList::AllNamed() const
{
  for (NxListEntry *e = m_first; e; e = e->next)
    if (!Named(e)->name)
      return 0;
  return 1;
}

const char *NxNamedList::FindDuplicateName() const
{
  // The first named entry from the front whose name a later entry repeats
  // is the first whose name occurs twice: one counting pass, not pairs.
  std::unordered_map<std::string_view, int> seen;
  // The keys are views into the entries' own buffers, not copies, which holds because nothing
  // renames or removes an entry during the two passes.
  seen.reserve(size_t(m_count));
  for (NxListEntry *e = m_first; e; e = e->next)
    if (const char *n = Named(e)->name)
      ++seen[std::string_view(n, size_t(Named(e)->nameLength))];
  // The second pass goes in list order, as the map has none. For a, b, b, a both names count 2 and
  // "a" is returned, since it stands first. Unnamed entries are skipped.
  for (NxListEntry *e = m_first; e; e = e->next)
    if (const char *n = Named(e)->name; n && seen[std::string_view(n, size_t(Named(e)->nameLength))] > 1)
      return n;
  return nullptr;
}

void NxNamedList::SortByName(bool ignoreCase) { Sort(ignoreCase ? CompareEntryNamesNoCase : CompareEntryNames); }

uintptr_t NxNamedList::FindByName(const char *name)
{
  if (!name)
    return 0;
  int length = int(strlen(name)), sum = NameChecksum(name);
  // With duplicate names the cursor's entry wins over an earlier one, and asking again for the
  // same name needs no walk. The result 0 can mean "not found" or an entry whose data is 0.
  if (m_current && Named(m_current)->NameEquals(name, length, sum))
    return m_current->data;
  NxNamedListEntry *e = EntryNamed(name);
  if (!e)
    return 0;
  m_current = e;
  return e->data;
}

// This is more than a query: Seek puts the cursor on the entry it finds.
bool NxNamedList::Contains(uintptr_t data) { return Seek(data) != nullptr; }

int NxNamedList::AppendNamed(const char *name, uintptr_t data)
{
  NxNamedListEntry *e = NewNamedEntry(name, data);
  if (!e)
    return 0;
  // A null neighbour stands for the end of the list here, and for the front in PrependNamed's
  // LinkAfter.
  LinkBefore(e, nullptr);
  m_current = e;
  return 1;
}

int NxNamedList::PrependNamed(const char *name, uintptr_t data)
{
  NxNamedListEntry *e = NewNamedEntry(name, data);
  if (!e)
    return 0;
  LinkAfter(e, nullptr);
  m_current = e;
  return 1;
}

int NxNamedList::MoveBeforeNamed(const char *name)
{
  NxNamedListEntry *e = name ? EntryNamed(name) : nullptr;
  // An entry cannot be its own anchor, and one already in place counts as not moved. For a, b, c
  // with the cursor on c, "a" gives b, a, c with the cursor on a, while "b" returns 0.
  if (!e || !m_current || e == m_current || m_current->prev == e)
    return 0;
  Unlink(e);
  LinkBefore(e, m_current);
  m_current = e;
  return 1;
}

int NxNamedList::MoveAfterNamed(const char *name)
{
  NxNamedListEntry *e = name ? EntryNamed(name) : nullptr;
  // The mirror case: for a, b, c with the cursor on a, "c" gives a, c, b, while "b" already
  // follows the cursor and returns 0.
  if (!e || !m_current || e == m_current || m_current->next == e)
    return 0;
  Unlink(e);
  LinkAfter(e, m_current);
  m_current = e;
  return 1;
}

int NxNamedList::InsertNamedBefore(const char *name, uintptr_t data)
{
  if (!m_current)
    return 0;
  NxNamedListEntry *e = NewNamedEntry(name, data);
  if (!e)
    return 0;
  LinkBefore(e, m_current);
  // The cursor moves to the new entry, so repeated calls build backwards: x and then y before c
  // give y, x, c. InsertNamedAfter keeps the order of the calls.
  m_current = e;
  return 1;
}

int NxNamedList::InsertNamedAfter(const char *name, uintptr_t data)
{
  if (!m_current)
    return 0;
  NxNamedListEntry *e = NewNamedEntry(name, data);
  if (!e)
    return 0;
  LinkAfter(e, m_current);
  m_current = e;
  return 1;
}

int NxNamedList::Dump()
{
  int lines = 0;
  for (NxListEntry *e = m_first; e; e = e->next)
    printf("\t%3d:  %s\n", ++lines, Named(e)->name ? Named(e)->name : "No Name Found");
  // The walk is checked against the stored count, which exposes a broken link or a missed count
  // update. The stored count is what the method returns.
  if (lines != m_count)
    printf("\tList Error: num %d != %d\n", m_count, lines);
  fflush(stdout);
  return m_count;
}

void NxNamedList::DumpCurrent(uintptr_t data)
{
  if (data)
    Seek(data);
  if (!m_current)
    printf("\tNo Current Elemnt\n");
  else if (!Named(m_current)->name)
    printf("\tNo Current Name Found\n");
  else
    printf("\tCurrent Name: \"%s\"\n", Named(m_current)->name);
  fflush(stdout);
}

void NxNamedList::DumpNext(uintptr_t data)
{
  if (data)
    Seek(data);
  if (!m_current)
    printf("\tNo Current Elemnt\n");
  else if (!m_current->next)
    printf("\tNo Next Elemnt\n");
  else if (!Named(m_current->next)->name)
    printf("\tNo Next Name Found\n");
  else
    printf("\tNext Name: \"%s\"\n", Named(m_current->next)->name);
  fflush(stdout);
}

void NxNamedList::DumpPrev(uintptr_t data)
{
  if (data)
    Seek(data);
  if (!m_current)
    printf("\tNo Current Elemnt\n");
  else if (!m_current->prev)
    printf("\tNo Prev Elemnt\n");
  else if (!Named(m_current->prev)->name)
    printf("\tNo Prev Name Found\n");
  else
    printf("\tPrev Name: \"%s\"\n", Named(m_current->prev)->name);
  fflush(stdout);
}

// Unlike FindByName, this ignores where the cursor stands, so with duplicates it reports the first
// one. The cursor moves only on a match.
int NxNamedList::IndexOfName(const char *name)
{
  int length = name ? int(strlen(name)) : 0, sum = NameChecksum(name);
  int i = 1;
  for (NxListEntry *e = m_first; e; e = e->next, ++i)
    if (Named(e)->NameEquals(name, length, sum)) {
      m_current = e;
      return i;
    }
  return LIST_NO_ID;
}

// ---------------------------------------------------------------------------
// NxStringBuffer

NxStringBuffer::NxStringBuffer(const char *text) { AppendText(text); }

NxStringBuffer::~NxStringBuffer() { delete[] m_text; }

NxStringBuffer &NxStringBuffer::AppendText(const char *text)
{
  // Empty text allocates nothing, so m_text stays null until the first real append.
  if (!text || !*text)
    return *this;
  size_t n = strlen(text);
  // The first test bounds n before it is added, so neither the sum nor the conversion to int below
  // can overflow.
  if (n >= size_t(INT32_MAX / 2) || size_t(m_length) + n >= size_t(INT32_MAX / 2))
    return *this;  // beyond any text this program builds
  int need = m_length + int(n);
  if (m_capacity < need + 1) {
    // Room for the text and one more character, so that a run of single
    // characters does not reallocate at every step.
    int capacity = need + 1;
    // Capacity does not count the terminator, hence the extra byte.
    char *grown = new (std::nothrow) char[size_t(capacity) + 1];
    if (!grown)
      return *this;
    if (m_length)
      memcpy(grown, m_text, size_t(m_length));
    delete[] m_text;
    m_text = grown;
    m_capacity = capacity;
  }
  // Copying n + 1 bytes brings the terminator along, which keeps m_text[m_length] at 0.
  memcpy(m_text + m_length, text, n + 1);
  m_length = need;
  return *this;
}

NxStringBuffer &NxStringBuffer::AppendDouble(double value)
{
  char buf[64];
  // Every comparison with a NaN is false, so it takes the exponent form below together with the
  // large values.
  if (value > -2147483647.0 && value < 2147483647.0) {
    snprintf(buf, sizeof buf, "%.4lf", value);
    if (strchr(buf, '.')) {
      size_t n = strlen(buf);
      // The loop stops at the point, so zeros before it survive: 100 goes from "100.0000" to
      // "100." and then "100", and 2.5 becomes "2.5".
      while (n && buf[n - 1] == '0')
        buf[--n] = 0;
      if (n && buf[n - 1] == '.')
        buf[--n] = 0;
    }
  } else {
    snprintf(buf, sizeof buf, "%15.9le", value);
  }
  return AppendText(buf);
}

// Only the low 32 bits count: where long has 64 bits, 4294967297 appends "1".
NxStringBuffer &NxStringBuffer::AppendLong(long value) { return AppendInt(int(int32_t(value))); }
NxStringBuffer &NxStringBuffer::AppendLong(unsigned long value) { return AppendInt(int(int32_t(uint32_t(value)))); }
NxStringBuffer &NxStringBuffer::AppendInt(unsigned value) { return AppendInt(int(int32_t(value))); }

NxStringBuffer &NxStringBuffer::AppendInt(int value)
{
  char buf[16];
  snprintf(buf, sizeof buf, "%d", value);
  return AppendText(buf);
}

NxStringBuffer &NxStringBuffer::AppendChar(char c)
{
  if (c == 1) {
    if (m_text)
      m_text[0] = 0;
    m_length = 0;
    return *this;
  }
  char s[2] = {c, 0};
  return AppendText(s);  // a terminator appends nothing
}

const char *NxStringBuffer::Text() const { return m_text ? m_text : ""; }

// Only ASCII letters change, whatever the locale; bytes above 127 stay as they are.
int NxStringBuffer::SetCase(bool upper)
{
  for (int i = 0; i < m_length; ++i) {
    unsigned char c = (unsigned char)m_text[i];
    if (upper && c >= 'a' && c <= 'z')
      m_text[i] = char(c - 'a' + 'A');
    else if (!upper && c >= 'A' && c <= 'Z')
      m_text[i] = char(c - 'A' + 'a');
  }
  return m_length;
}

char NxStringBuffer::CharAt(int position) const
{
  return position >= 0 && position < m_length ? m_text[position] : 0;
}

// This can only shorten. The requested length is returned even when nothing changed: on a text of
// 5, Truncate(9) returns 9.
int NxStringBuffer::Truncate(int newLength)
{
  if (newLength >= 0 && newLength < m_length) {
    m_length = newLength;
    m_text[newLength] = 0;
  }
  return newLength;
}

int NxStringBuffer::SetCharAt(int position, char c)
{
  // A zero stored in place would leave m_length counting characters behind the terminator, so it
  // goes through Truncate.
  if (!c)
    Truncate(position);
  else if (position >= 0 && position < m_length)
    m_text[position] = c;
  return position;
}

int NxStringBuffer::FindChar(char c) const
{
  // A buffer that never held text answers LIST_NO_ID even for character 0, whereas one emptied by
  // AppendChar(1) still has its terminator and answers 0.
  if (!m_text)
    return LIST_NO_ID;
  for (int i = 0; i <= m_length; ++i)
    if (m_text[i] == c)
      return i;
  return LIST_NO_ID;
}

char NxStringBuffer::LastChar() const { return m_length > 0 ? m_text[m_length - 1] : 0; }

void NxStringBuffer::SetLastChar(char c)
{
  if (m_length <= 0)
    return;
  if (c)
    m_text[m_length - 1] = c;
  else
    m_text[--m_length] = 0;
}

// ---------------------------------------------------------------------------
// Data exchange checks

namespace {

// Fail leaves by an exception, so the message has to come first, and the callers need no return
// after this call.
[[noreturn]] void FailWith(CDataExchange *dx, UINT stringId)
{
  AfxMessageBox(stringId, MB_OK | MB_ICONEXCLAMATION);
  dx->Fail();
}

}  // namespace

void DDV_ObjectName(CDataExchange *dx, CString &name, int)
{
  if (!dx || !dx->m_bSaveAndValidate)
    return;
  if (name.IsEmpty())
    FailWith(dx, 565);  // "Name may not be empty!"
  CNxObjectStore *store = GetObjectStore();
  if (!store)
    return;
  static const int kCategories[] = {NXCAT_NETOBJ, NXCAT_USERS, NXCAT_SERVOBJ, NXCAT_SERVOBJ_ADTR, NXCAT_NETOBJ_ADTR};
  for (int c : kCategories)
    if (!store->GetCategory(c)->IsNameFree(name, 1))
      FailWith(dx, 566);  // "Name already used!"
}

void DDV_PortNumber(CDataExchange *dx, CString &text, int optional)
{
  if (!dx || !dx->m_bSaveAndValidate)
    return;
  const char *s = text.GetString();
  for (const char *p = s; *p; ++p)
    if (!isdigit((unsigned char)*p) && *p != '>' && *p != '<' && *p != '-')
      FailWith(dx, 577);  // "Invalid port number!"
  // The leading number, as the C library reads it ("<80" reads as 0).
  bool negative = *s == '-';
  long long value = 0;
  // The limit is tested after each digit, so a long run of digits fails before value can overflow.
  // "1024-65535" reads as 1024, because the loop stops at the '-'.
  for (const char *p = s + negative; isdigit((unsigned char)*p); ++p)
    if ((value = value * 10 + (*p - '0')) > 65535)
      FailWith(dx, 577);
  // A leading '-' is let through when no value follows it: "-5" fails, "-0" passes.
  if (negative && value > 0)
    FailWith(dx, 577);
  if (text.IsEmpty() && !optional)
    FailWith(dx, 578);  // "Port number is required"
}

void DDV_IpAddress(CDataExchange *dx, CString &text, int optional)
{
  if (!dx || !dx->m_bSaveAndValidate)
    return;
  if (text.IsEmpty()) {
    if (!optional)
      FailWith(dx, 584);  // "Value is required!"
    return;
  }
  const char *p = text.GetString();
  for (int group = 0; group < 4; ++group) {
    if (group > 0) {
      if (*p != '.')
        FailWith(dx, 585);  // "Value is not valid!"
      ++p;
    }
    // A group needs a digit: "10..0.1" is no address.
    if (!isdigit((unsigned char)*p))
      FailWith(dx, 585);
    int value = 0;
    for (; isdigit((unsigned char)*p); ++p)
      if ((value = value * 10 + (*p - '0')) > 255)
        FailWith(dx, 585);
  }
  // Anything after the fourth group fails here, such as a fifth group or a trailing blank.
  if (*p)
    FailWith(dx, 585);
}
