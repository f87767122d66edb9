// Every change the person gave whose requests are under way stands in one
// list while it lives: a removal and the groups that follow it (CRwChange),
// an object's edit from its sheet's OK until its save is answered
// (CRefusableEdit, with what its OK gives other objects on their way
// there), a manager's send (CObjectChangeSend). The lost connection's
// copy and an end signal's copy ask this list, and only it: what is given
// counts as unsaved work (the server may never have taken it), and the
// copy holds each change's objects as the person gave them. The close's
// boxes ask it too, for what the close cut.
#pragma once

#include <vector>

#include "platform/core/cstring.h"

class CNxGroupObj;
class CNxObject;
class CNxObjectCategory;
class NxSet;
class CRwChangesInCopy;

class CRwStandingChange {
public:
  // Stands from here until its end (or its life's).
  CRwStandingChange();
  virtual ~CRwStandingChange();
  CRwStandingChange(const CRwStandingChange &) = delete;
  CRwStandingChange &operator=(const CRwStandingChange &) = delete;
  // Whether the person gave it (its OK pressed, or its requests sent) and
  // it has not ended: unsaved work the server may never have taken.
  virtual bool Given() const { return m_standing; }
  // Ends it before its life does (once): it is no longer given work.
  void EndStanding() { m_standing = false; }
  // For the copy's life: its objects as the person gave them (put back
  // into their categories and tables, or showing the set given).
  virtual void PlaceInCopy(CRwChangesInCopy &) {}
  // The removal the server took that a copy written now does not hold
  // (the copy holds the object and what names it as before; "": none).
  virtual CString RemovalNotInCopy() const { return CString(); }
  // The close cut it: what it had sent is told now, once, among the
  // close's own boxes (before the program ends).
  virtual void TellCutByTheClose() {}

  // The changes standing, in the order they began (one begun inside
  // another comes after it: the innermost is last).
  static const std::vector<CRwStandingChange *> &Standing();
  // Whether any standing change is given (asks only).
  static bool AnyGiven();
  // Each standing change the close cut tells it, the innermost first.
  static void TellAllCutByTheClose();

private:
  bool m_standing = true;
};

// group lists members, in their order, in place of what it listed.
void RwListMembers(CNxGroupObj *group, const std::vector<CNxObject *> &members);

// For its life the store holds every standing change's objects as given
// (the lost connection's copy and an end signal's are written meanwhile);
// then it leaves the store as the editing code had it.
class CRwChangesInCopy {
public:
  CRwChangesInCopy();
  ~CRwChangesInCopy();
  CRwChangesInCopy(const CRwChangesInCopy &) = delete;
  CRwChangesInCopy &operator=(const CRwChangesInCopy &) = delete;
  // object, out of its category for its edit, put back into it under its
  // name and (when its set is in none) into its table; given: marked
  // unsaved, as a kept edit is.
  void PutBack(CNxObject *object, bool given);
  // object shows set (a copy of it) until this ends.
  void Show(CNxObject *object, NxSet *set);
  // group lists members, in their order, until this ends: a group is
  // written from its list of members, not from its set.
  void ShowMembers(CNxGroupObj *group, const std::vector<CNxObject *> &members);

private:
  struct Taken {
    CNxObject *object;
    CNxObjectCategory *category;
    CString key;   // the name it was put into its category under; empty when it was there
    NxSet *table;  // the table it was put into; null when it was there
    int categoryWas;
  };
  std::vector<Taken> m_taken;
  // The objects that show another set for the copy's sake, with what they
  // held before (one reference each).
  std::vector<std::pair<CNxObject *, NxSet *>> m_shown;
  // The groups that list other members for the copy's sake, with the list
  // they had.
  std::vector<std::pair<CNxGroupObj *, std::vector<CNxObject *>>> m_listed;
  int m_objectsWere = 0, m_policyWas = 0;
};
