// The one way the object managers and the rule cells open an object's
// property sheet: read-only objects (marked so, or global objects outside
// global mode) open with no write permission, so that every page shows but
// nothing can be changed.
#pragma once

#include <string>

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/cstring.h"
#include "rules/changeincopy.h"
#include "rules/marksbefore.h"
#include "rules/objrefs.h"

class CNxObject;
class CNxObjectCategory;
class CObjectChangeSend;
class CRefusableEdit;
class CWnd;
class NxSet;

// Runs the object's Edit; *result gets its answer (0 a shown attribute
// changed, 1 OK, 2 Cancel, 3 and 4 address-translation settings changed).
// In wizard mode the object's wizard runs instead (without its home page),
// when its type has one; the caller has taken the object out of its
// category and cleared its wizard mark.
void EditObject(CNxObject *object, CWnd *owner, int *result, int wizardMode = 0);
// How an object edited from inside another dialog (a part of a rule cell's
// compound value) is saved after OK.
enum : int {
  // Its category and the store are marked modified.
  RW_INNER_MARK_STORE = 0x1,
  // A user group's changed flag is set (no category or store flag).
  RW_INNER_MARK_GROUP = 0x2,
};
// Edits an object from inside another dialog: fetches its details (-1 when
// that fails: nothing is opened), takes it out of its category, gives it
// `#oldname` (a reference to itself, so the server can follow a rename),
// opens it through EditObject, and unless the answer is Cancel (2) saves it
// on the server (a refusal opens it again, see CRefusableEdit) and marks it
// as `marks` says. `#oldname` goes again and the
// object is put back into its category under its name now; a kept edit is
// then followed (RwFollowKeptEdit). Returns the EditObject answer.
int RwEditInnerObject(CNxObject *object, CWnd *owner, int marks);
// After an edit of object was kept and its save taken (oldName: its name
// before, null for a new object), once it is back in its category: a
// user's groups list it, and a user group is named in its users' `groups`,
// as the edit left the other side (NxFollowMembership). Anything changed
// marks the store's objects modified. Against a server, the reads and
// updates go as parts of one change (CRwChange) whose first part is the
// object's own save: refused at any part, every part the server took goes
// back, the last first, the save with it (before: the object's set before
// the edit; a new object leaves the server, and the caller then drops it
// here), in one box: false then. Cut or unanswered, what went through is
// told and the rest is not known. A save whose answer has not come yet is
// followed so once the late answer says the server took it.
bool RwFollowUserGroupMembership(CNxObject *object, const char *oldName, NxSet *before = nullptr);
// What follows every kept edit of an existing object, whichever window
// opened it (an object manager, a rule cell, an object inside another
// dialog), once the object is saved and back in category: when it was
// renamed from oldName, the other objects that named it by that name name it
// anew (RenameObjectReferences, saved after the object, so that they name one
// the server has); then its user-group membership follows the edit. Both go
// as parts of one change whose first part is the edit's own save, as
// RwFollowUserGroupMembership says (one box for the whole edit). False when
// refused at one of them: the whole edit was then taken back.
bool RwFollowKeptEdit(CNxObject *object, CNxObjectCategory *category, const char *oldName,
                      NxSet *before = nullptr);
// Whether the editor may not change the object.
int IsObjectReadOnly(CNxObject *object);
// What an OK gives another object than its own, on its way to it (a
// peer's side of a pre-shared secret pair, sent after the secret): for its
// life, a part of the innermost edit that stands, whose place in the lost
// connection's copy shows the object with set (one reference taken), as
// given. Without an edit standing nothing can be given, and it shows
// nothing.
class CRwGivenOnItsWay {
public:
  CRwGivenOnItsWay(CNxObject *object, NxSet *set);
  ~CRwGivenOnItsWay();
  CRwGivenOnItsWay(const CRwGivenOnItsWay &) = delete;
  CRwGivenOnItsWay &operator=(const CRwGivenOnItsWay &) = delete;

private:
  CRefusableEdit *m_edit;
};

// An object's edit whose OK the server may refuse (a manager's New or Edit,
// a rule cell's Edit). Refused, the object is as it was and the edit stays
// open: its sheet opens again over what the person typed, to be given again
// or cancelled; cancelled, nothing of it stays, the store's unsaved marks
// included. It stands as a change (CRwStandingChange) for its life: given
// once its sheet's OK is pressed or its save sent, and the copy holds its
// object, back in its category, as the person gave it.
class CRefusableEdit : public CRwStandingChange {
public:
  // Taken before the edit: the object as it is, and the marks.
  // A new object's edit (isNew) is not the person's work until its OK is
  // given: the lost connection's copy leaves it out while its sheet is open.
  explicit CRefusableEdit(CNxObject *object, bool isNew = false);
  ~CRefusableEdit() override;
  bool Given() const override;
  void PlaceInCopy(CRwChangesInCopy &copy) override;
  // After EditObject answered result: unless it is 2, the object goes to
  // the server, in a run that stays open for what follows the edit (End).
  // While the server refuses it the sheet opens again (reopen false: a
  // wizard's run, which is not run again, ends as cancelled). Returns the
  // last answer: 2 when the person cancelled. An object whose removal the
  // server took while its sheet stood (RwRemovedByTheServer) is not sent:
  // a box says so, and the answer is 2, as refused.
  int Save(CWnd *owner, int result, bool reopen = true);
  // Whether a save was refused (by the server, or by the editor for an
  // object the server removed): the caller puts the edit back.
  bool WasRefused() const { return m_refused; }
  // The object's set as it was before the edit (null after PutBack).
  NxSet *Before() const { return m_before; }
  // The object and the marks as they were (after a refusal and Cancel), and
  // whatever its OKs did beyond the object taken back, the last first.
  void PutBack();
  // What an OK does beyond its object (rules following a renamed
  // interface, peers' shared secrets): how to take it back, given to the
  // innermost edit that stands, and run by its PutBack. Without an edit
  // standing nothing can refuse the OK, and it is dropped.
  static void TakeBackOnCancel(std::function<void()> takeBack);
  // A part of the OK's work that the server refused (a peer's update), told
  // in its own box: the OK is refused as a whole, its object not sent, and
  // the sheet opens again. False when no edit stands to open it again.
  static bool RefuseOk();
  // Ends the run of the save taken or left unanswered.
  void End();
  // The innermost edit of object that stands (null: none).
  static CRefusableEdit *Innermost(CNxObject *object);
  // The name the server holds object under, for the `old-name` its sheet
  // sends: once a save of the edit was refused (its sheet open again over
  // the name typed, which the server does not have), the name before the
  // edit; else its name now.
  static CString NameOnServer(CNxObject *object, const char *now);
  // Whether the object's save went and the server answered that it took it.
  bool SaveTaken() const;
  // A key renamed by this edit is saved under its new SPI alone: the entry
  // under its former SPI is left for the rename's change to remove, as a
  // part of its own, once the server took the store (its answer may come
  // late). Empty: none left.
  const std::string &KeyEntryLeft() const { return m_keyEntryLeft; }
  // The marks as they were before the edit.
  void MarksBefore(int *categoryWas, int *objectsWere, int *policyWas, CRwRuleMarks *rulesWere) const;
  // The copy an editor of object made to work on (RwCopyObjectSet), told to
  // the innermost edit of that object that stands: from the press of its
  // OK until the object takes the copy over, what the person gave is there
  // (a key's OK checks it with the server first, a gateway's OK sends its
  // peers' secrets first), and the lost connection's copy keeps that.
  static void NoteWorkingCopy(CNxObject *object, NxSet *copy);
  // The editor itself refused the OK given to the innermost edit of object
  // (a rename that what names the object forbids), and aborts it: the edit
  // is not given, and its working copy is no longer what the person gave.
  static void OkRefusedByTheEditor(CNxObject *object);
  // What follows the innermost edit of object once the server took its
  // save, when its answer has not come yet (see
  // CObjectChangeSend::ThenWhenTaken). False when no such save stands.
  static bool ThenWhenSaveTaken(CNxObject *object, std::function<void()> then);
  // ... and what it gave here, taken back once the late answer says the
  // server refused the save (see CObjectChangeSend::TakeBackWhenRefused).
  static bool TakeBackWhenSaveRefused(CNxObject *object, std::function<std::vector<CString>()> takeBack);

private:
  // The save of the innermost edit of object whose answer has not come
  // (null: none stands).
  static CObjectChangeSend *SaveUnderWay(CNxObject *object);
  CNxObject *m_object;
  CNxObjectCategory *m_category;
  NxSet *m_before;
  int m_objectsWere, m_policyWas, m_categoryWas;
  CRwRuleMarks m_rulesWere;
  // Every mark as it was, for a take-back of the whole edit its late
  // answer runs.
  CRwMarksBefore m_marksWere;
  std::unique_ptr<CObjectChangeSend> m_send;
  std::vector<std::function<void()>> m_takeBacks;
  // The editor's working copy (one reference), until its editor returns.
  NxSet *m_working = nullptr;
  void DropWorkingCopy();
  bool m_sent = true;
  std::string m_keyEntryLeft;
  bool m_refused = false;
  bool m_okRefused = false;
  bool m_new = false;
  // The modal depth the edit began at: its sheet runs one deeper. The
  // sheet's OK pressed gives the edit, before any request of it goes.
  int m_depth = 0;
  bool m_pressed = false;
  bool m_ending = false;
  // Whether the person gave the edit: its OK pressed, or its change sent.
  bool Pressed() const { return m_pressed || m_send; }
  // What its OK gives other objects on their way to them: each object, the
  // set it shows in the copy, and the part that gave it.
  struct OnItsWay {
    CNxObject *object;
    NxSet *set;
    const CRwGivenOnItsWay *part;
  };
  std::vector<OnItsWay> m_onItsWay;
  friend struct RwEditOkWatch;
  friend class CRwGivenOnItsWay;
};
