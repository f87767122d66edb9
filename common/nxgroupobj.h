// Groups: a named collection of objects of one category. The set lists the
// members as list elements named after them; in memory the group keeps the
// member objects (owned by the category) in a list.
#pragma once

#include "common/nxbaseobj.h"

class CNxGroupObj : public CNxObject {
  DECLARE_DYNCREATE(CNxGroupObj)
public:
  CNxGroupObj() = default;
  explicit CNxGroupObj(const char *queryText) : m_queryText(queryText), m_hasQuery(queryText != nullptr) {}
  ~CNxGroupObj() override;

  void OnLoaded() override;
  NX_SYMBOL_MEMBERS
  int SaveToServer() override;

  // Appends, for each list element in order, the object of that exact name
  // in category when found and not yet a member. The list only grows. A
  // name found nowhere is remembered as one the client cannot resolve.
  void ResolveMembers(CNxObjectCategory *category);
  // Writes the members back as list elements (their own sets), followed by
  // the elements named only by names that could not be resolved: a save
  // keeps what the client could not read, and drops what the user took out
  // or renamed.
  void StoreMembers();
  // Gives the list elements named oldName (a member renamed, or a name kept
  // unresolved) the name newName, in place; the number renamed. The group's
  // set then names the member as it is called now, before any save: a
  // fetch that reads the members from the set again finds it.
  int RenameMemberElements(const char *oldName, const char *newName);
  // StoreMembers in the form of the object tables' files: each member as a
  // list element that holds only its name, which the load resolves again.
  // A member's own set written inside its group would be a second, full
  // copy of it wherever the member is not an earlier sibling of the group.
  void StoreMemberNames();

  // Null when the group has no query.
  const char *GetQueryText() const { return m_hasQuery ? m_queryText.GetString() : nullptr; }
  CObList &GetMembers() { return m_members; }

protected:
  // StoreMembers with each member written as entryOf makes it (null: skipped).
  void WriteMembers(NxSet *(*entryOf)(CNxObject *member));
  // Remembers a list element's name that no object of the category has.
  void NoteUnresolved(const char *name) { m_unresolved.SetAt(name, nullptr); }

  CString m_queryText;
  bool m_hasQuery = false;
  CObList m_members{10};
  CMapStringToPtr m_unresolved;
};

// The group of users; the store's "All Users" is one. Its requests
// ("get-user-group", "set-user-group", "delete-user-group") are in nxusrobj.
class CNxUserGroupObj : public CNxGroupObj {
  DECLARE_DYNCREATE(CNxUserGroupObj)
public:
  NX_SYMBOL_MEMBERS
  int RemoveFromServer() override;
  int Fetch() override;
  int SaveToServer() override;

  // Set when the group was edited from a place other than the users
  // manager (a rule's user-access entry) and then saved from there.
  int IsChanged() const { return m_changed; }
  void SetChanged(int changed) { m_changed = changed ? 1 : 0; }

  // The members its dialog opened with (NxTakeNamingUsers notes them), so
  // that what follows its OK is what the dialog changed. Taking the note
  // gives whether there was one, and ends it.
  void NoteOpenedMembers()
  {
    m_opened.RemoveAll();
    for (POSITION pos = m_members.GetHeadPosition(); pos;)
      m_opened.AddTail(m_members.GetNext(pos));
    m_hasOpened = true;
  }
  // Whether the note stands and lists object: a dialog opened with it
  // among the members, and what follows its OK has not taken the note yet.
  bool OpenedWith(CObject *object) const { return m_hasOpened && m_opened.Find(object) != nullptr; }
  bool TakeOpenedMembers(CObList &members)
  {
    members.RemoveAll();
    for (POSITION pos = m_opened.GetHeadPosition(); pos;)
      members.AddTail(m_opened.GetNext(pos));
    bool had = m_hasOpened;
    m_opened.RemoveAll();
    m_hasOpened = false;
    return had;
  }

private:
  int m_changed = 0;
  CObList m_opened{10};
  bool m_hasOpened = false;
};
