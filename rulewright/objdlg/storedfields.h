// The fields of a page as they were stored. When a page first loads, it
// notes what each of its controls shows and what the keys it writes from
// them held (or that the set lacked them); at each save, a key whose
// controls still show what they showed is put back as it was stored. So an
// OK that leaves a field alone writes it as stored, byte for byte: a key the
// set was stored without stays out (not written with the page's default), a
// word read without regard to case keeps its own case.
#pragma once

#include <string>
#include <vector>

#include "nxset/nxset.h"

class CWnd;

// One field: the controls a person changes it with (0 ends the list) and the
// keys the page writes from them (null ends the list).
struct RwStoredField {
  int controls[4];
  const char *keys[4];
};

class CRwStoredFields {
public:
  CRwStoredFields() = default;
  ~CRwStoredFields();
  CRwStoredFields(const CRwStoredFields &) = delete;
  CRwStoredFields &operator=(const CRwStoredFields &) = delete;

  // After the page's first load: what the controls show, what the keys hold.
  // Later loads (the page shown again, a reload after a change) note nothing.
  void Note(CWnd *page, NxSet *set, const RwStoredField *fields, int count);
  // After the page's save: each field left as it was shown is put back.
  void PutBack(CWnd *page, NxSet *set);

private:
  struct Key {
    NxAtom key;
    NxSet *stored = nullptr;  // a copy; null when the set lacked the key
  };
  struct Noted {
    std::vector<int> controls;
    std::vector<std::string> shown;
    std::vector<Key> keys;
  };
  static std::string Shown(CWnd *page, int control);
  bool m_noted = false;
  std::vector<Noted> m_fields;
};
