// While rule bases are made into sets for writing: the sets the writer will
// name by reference (the list elements of the store's definitions). A cell
// holding a store object outside them (the "Any" object, a user group, the
// "All Users" group) gives the object's name instead of its whole set, so
// that every rule file names its objects, whatever the writer knows.
#pragma once

#include <unordered_set>

class NxSet;

class CRuleCellNames {
public:
  // Collects the list elements of definitions' values; open on one thread
  // at a time, for the time the sets are made.
  explicit CRuleCellNames(NxSet *definitions);
  ~CRuleCellNames();
  CRuleCellNames(const CRuleCellNames &) = delete;
  CRuleCellNames &operator=(const CRuleCellNames &) = delete;

  // Whether set is one of the definitions.
  bool Defines(const NxSet *set) const { return m_defined.count(set) != 0; }
  // The one open on this thread, or null.
  static const CRuleCellNames *Current();

private:
  std::unordered_set<const NxSet *> m_defined;
  const CRuleCellNames *m_outer;
};
