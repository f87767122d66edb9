// The named list (a list whose entries also carry a name: column titles,
// registered controls, icon caches), a growable string buffer with
// stream-style appends, and the data exchange's checks of a port number and
// an IPv4 address.
#pragma once

#include "common/nxlist.h"

class CDataExchange;
class CString;

class NxNamedListEntry : public NxListEntry {
public:
  explicit NxNamedListEntry(uintptr_t d = 0) : NxListEntry(d) {}
  ~NxNamedListEntry() override;

  // A copy of name (null removes it). The stored buffer is reused when the
  // new name fits in it.
  void SetName(const char *name);
  // Equal when sums, lengths and bytes are equal (null equals null only).
  bool NameEquals(const char *name, int length, int sum) const;

  char *name = nullptr;
  int nameLength = 0;
  int nameSum = 0;

private:
  int m_room = 0;  // bytes the buffer holds besides the terminator
};

// The sort comparison of named entries: names byte by byte as unsigned
// characters (-1, 0, 1); an entry without a name compares equal to any.
int CompareEntryNames(NxListEntry *const *a, NxListEntry *const *b);

class NxNamedList : public NxList {
public:
  NxList *Clone() const override;
  int Append(uintptr_t data) override;
  int Prepend(uintptr_t data) override;
  int MoveBefore(uintptr_t data) override;
  int MoveAfter(uintptr_t data) override;
  int InsertBefore(uintptr_t data) override;
  int InsertAfter(uintptr_t data) override;

  // The cursor entry's name (the cursor first goes to data when given); null
  // without a cursor or a name.
  virtual const char *CurrentName(uintptr_t data = 0);
  // Replaces the cursor entry's name (null removes it). 1 when set.
  virtual int SetCurrentName(const char *name, uintptr_t data = 0);
  // 1 when every entry has a name (also for an empty list).
  virtual int AllNamed() const;
  // The first name, from the front, that a later entry repeats; null when none.
  virtual const char *FindDuplicateName() const;
  virtual void SortByName(bool ignoreCase);
  // Null name: 0. The cursor entry first, then from the front (byte-wise);
  // found: cursor on it, its data returned.
  virtual uintptr_t FindByName(const char *name);
  virtual bool Contains(uintptr_t data);
  virtual int AppendNamed(const char *name, uintptr_t data);
  virtual int PrependNamed(const char *name, uintptr_t data);
  // Move the entry with the name next to the cursor entry as MoveBefore and
  // MoveAfter do; otherwise the cursor stays where it was. 1 when moved.
  virtual int MoveBeforeNamed(const char *name);
  virtual int MoveAfterNamed(const char *name);
  // 0 without a cursor.
  virtual int InsertNamedBefore(const char *name, uintptr_t data);
  virtual int InsertNamedAfter(const char *name, uintptr_t data);
  // Lines on the standard output, for finding faults by hand.
  virtual int Dump();
  virtual void DumpCurrent(uintptr_t data = 0);
  virtual void DumpNext(uintptr_t data = 0);
  virtual void DumpPrev(uintptr_t data = 0);

  // 1-based position of the first entry with the name (a null name: the
  // first entry without one); cursor on it. LIST_NO_ID when there is none.
  int IndexOfName(const char *name);

protected:
  NxListEntry *NewEntry(uintptr_t data) override;
  NxNamedListEntry *NewNamedEntry(const char *name, uintptr_t data);
  // The first entry with the name, without touching the cursor.
  NxNamedListEntry *EntryNamed(const char *name) const;
};

class NxStringBuffer {
public:
  explicit NxStringBuffer(const char *text = nullptr);
  virtual ~NxStringBuffer();
  NxStringBuffer(const NxStringBuffer &) = delete;
  NxStringBuffer &operator=(const NxStringBuffer &) = delete;

  // "%.4lf" without trailing zeros (and point) inside the 32-bit range,
  // "%15.9le" outside it and for a value that is not a number.
  virtual NxStringBuffer &AppendDouble(double value);
  // Signed decimal of the 32-bit value: an unsigned value above 2147483647
  // comes out negative.
  virtual NxStringBuffer &AppendLong(long value);
  virtual NxStringBuffer &AppendLong(unsigned long value);
  virtual NxStringBuffer &AppendInt(int value);
  virtual NxStringBuffer &AppendInt(unsigned value);
  // Character 1 empties the buffer (keeping its room); any other is appended.
  virtual NxStringBuffer &AppendChar(char c);
  virtual NxStringBuffer &AppendText(const char *text);
  // The text, "" when nothing was stored.
  virtual const char *Text() const;

  int SetCase(bool upper);
  // The character at position, 0 outside the text.
  char CharAt(int position) const;
  int Truncate(int newLength);
  // Character 0 truncates at position.
  int SetCharAt(int position, char c);
  // The index of c's first occurrence, the terminator included (so
  // FindChar(0) is the length); LIST_NO_ID when absent or without text.
  int FindChar(char c) const;
  char LastChar() const;
  // Replaces the last character; 0 shortens the text by one.
  void SetLastChar(char c);

  int Length() const { return m_length; }
  int Capacity() const { return m_capacity; }

private:
  char *m_text = nullptr;
  int m_length = 0;
  int m_capacity = 0;
};

// Data exchange checks (nothing while loading). A failure shows its message
// (warning icon) and fails the exchange.
// A name for a new object: not empty, and free (case ignored) among the
// store's network objects, users, services, address-translation services
// and address-translation network objects. option is not used.
void DDV_ObjectName(CDataExchange *dx, CString &name, int option);
// Digits with '<', '>' or '-' between them, the leading number 0 to 65535;
// empty fails unless optional.
void DDV_PortNumber(CDataExchange *dx, CString &text, int optional);
// Four non-empty groups of decimal digits, each below 256, separated by
// '.', nothing else; empty fails unless optional.
void DDV_IpAddress(CDataExchange *dx, CString &text, int optional);
