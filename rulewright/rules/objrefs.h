// The where-used scan, the removal of an object's references and the test
// whether an edit changed an object's automatic address translation: which rule
// bases, groups and other objects use an object, asked before it is removed
// or renamed, and the stripping of those uses once it is removed.
//
// The rule bases come from the source the editor installs (the rules
// document); without one, from the view a caller names.
#pragma once

#include <functional>
#include <string>

#include "platform/core/cstring.h"

class NxSet;
class CNxObject;
class CNxObjectCategory;
class CRuleBase;
class CRwChangesInCopy;
struct CRuntimeClass;

// Flag word of the scan.
enum : unsigned {
  NXREF_RULE = 0x2,          // used in a rule (0x3: in its kind's selected rule base)
  NXREF_SELECTED = 0x1,
  NXREF_GROUP = 0x4,         // a member of a group of its category
  NXREF_ONLY_TARGET = 0x8,   // alone in an Install On cell
  NXREF_COMPOUND = 0x10,     // inside a compound service of a rule
  NXREF_OBJECT = 0x20,       // another object refers to it
  NXREF_RADIUS_USER = 0x40,  // a user names it as RADIUS server
  NXREF_TACACS_USER = 0x80,  // a user names it as TACACS server
  NXREF_EXTERNAL_GROUP = 0x100,  // an external user group names it as account unit
  // Another object holds a reference to it that none of the checks above
  // names (an interface's valid addresses, a key manager, a certificate's
  // authority, ...): its removal is refused as for NXREF_OBJECT, while a
  // rename is followed into it.
  NXREF_OTHER = 0x200,
};

// The rule bases of the three kinds (0 security, 1 bandwidth, 2
// compression), revert copies included.
class CRuleBaseSource {
public:
  virtual ~CRuleBaseSource() = default;
  virtual int GetRuleBaseCount(int kind) = 0;
  virtual CRuleBase *GetRuleBaseAt(int kind, int index) = 0;
  virtual CRuleBase *GetSelectedRuleBase(int kind) = 0;
  // Something of the kind's rule bases changed.
  virtual void SetKindModified(int) {}
  // Whether the kind's rule bases hold unsaved work, and that mark put back
  // as it was (a change taken back whole).
  virtual int IsKindModified(int) { return 0; }
  virtual void PutKindModified(int, int) {}
  // The rules of the kind's selected rule base changed under the grids that
  // show it: each row is laid out and painted again.
  virtual void SelectedRulesChanged(int) {}
};

// Installs the editor's source (null: none). The caller keeps it.
void RwSetRuleBaseSource(CRuleBaseSource *source);
CRuleBaseSource *RwGetRuleBaseSource();

// The rule kinds' unsaved marks when an edit or a change began. A kept
// edit marks the rules (they name its object, and a key's rename follows
// into them); a change taken back whole leaves the rules as they were, and
// so puts their marks back. A take-back a late answer runs leaves them: the
// person may have changed the rules meanwhile.
class CRwRuleMarks {
public:
  CRwRuleMarks();
  void PutBack() const;

private:
  int m_was[3] = {};
  bool m_taken = false;
};

// Scans rules (revert copies, named "_Active", only with includeRevertCopies),
// groups of category and the referring objects: the checks by the object's
// kind, and every reference {type refobj, refname "#_NAME"} that an object
// of the named categories (the object tables, users, keys) stores at any
// depth, and that an element a rule cell owns holds. With result, adds
// "rulebase" and "object" entries to it (every referring object once). In
// rename mode the references under the object's "#oldname" count too.
unsigned FindObjectReferences(CRuleBaseSource *source, CNxObject *object, CNxObjectCategory *category,
                              int includeRevertCopies, NxSet *result, int renameMode);

// The security rules whose action names the object called name where the
// use needs the object to hold need (a peer gateway must run its action's
// encryption scheme: need is the scheme's key manager), revert copies
// aside: NXREF_RULE (0x3 in the selected rule base), 0 for none. With
// result, adds its "rulebase" entries.
unsigned FindActionUsesNeeding(CRuleBaseSource *source, const char *name, const char *need, NxSet *result);

// What FindObjectReferences(source, object, category, 1, nullptr, 0) gives,
// from flagsWithout, what the same call with includeRevertCopies 0 gave
// (with or without a result): only the rule bases are scanned again, since
// what the groups and referring objects give does not depend on them.
unsigned FindObjectReferencesWithRevertCopies(CRuleBaseSource *source, CNxObject *object, unsigned flagsWithout);

// After object of category was renamed from oldName: the other objects that named it
// by that name name it by its new one: every reference an object of the
// named categories stores (each changed object saved, against a server sent
// again), the plain names the servers, clusters and logical servers give a
// network object, the user groups of a user or group, the elements the rule
// cells of every rule base own, and the manual IPsec rules of an SPI key.
// An object the editor may not change (read-only) is left as it is. Gives
// the number of objects and rules changed.
// refused (when given): the name of the first referrer whose save the
// server refused (left empty when none was).
// send (when given) sends each referrer instead, as a part of the change
// the rename is: before is the referrer's set as it was, send() its save;
// false from it stops the following there (nothing after it is renamed or
// sent: the change is being taken back, or ends where the close cut it).
using RwReferrerSend = std::function<bool(CNxObject *referrer, NxSet *before, const std::function<bool()> &send)>;
int RenameObjectReferences(CNxObject *object, CNxObjectCategory *category, const char *oldName,
                           std::string *refused = nullptr, const RwReferrerSend &send = nullptr);

// For the lost connection's copy of an edit that renames object from
// oldName and whose referrers have not followed yet: each object that still
// names it by oldName shows a set that names it anew, as the rename gives it.
void RwShowRenameFollowed(CRwChangesInCopy &copy, CNxObject *object, const char *oldName);

// After RenameObjectReferences: the flags (NXREF_OBJECT, NXREF_OTHER and the
// user bits) of the objects that still name the object by oldName, which
// the rename could not follow. 0 when every reference followed.
unsigned FindUnfollowedReferences(CNxObject *object, const char *oldName);

// The warning shown when a rename left references behind (default 233):
// the editors of a kind of object with a message of its own install it at
// start-up. The message lives in a string table installed by then.
void RwSetUnfollowedRenameMessage(const CRuntimeClass *cls, unsigned messageId);
unsigned RwUnfollowedRenameMessage(CNxObject *object);

// 1 when the automatic address translation must be rebuilt after the set
// changed from oldSet to newSet.
int AdtrSettingsDiffer(NxSet *oldSet, NxSet *newSet);

// Tells the administrator that a rename is refused because of the uses in
// result (the Remove Object dialog with the message, renamed caption). With
// object and usesMessageId, the message names the uses of the object that
// refuse it (usesMessageId's %1: "partner-gw's IP pool for Farlink
// clients", several joined), messageId standing when none is named.
void RwShowRenameRefusal(NxSet *result, unsigned messageId, CNxObject *object = nullptr,
                         unsigned usesMessageId = 0);
// The text of that refusal.
CString RwRenameRefusalText(CNxObject *object, unsigned messageId, unsigned usesMessageId);

// Strips the object from the rules (what & 2), from the groups of category
// (what & 4), from the store's held copies and from the users that name it
// as their RADIUS or TACACS server. Never asks. A selected rule base that
// lost it is told to the source (SelectedRulesChanged), whichever window
// asked for the removal, so that no grid goes on showing the object.
void RemoveObjectReferences(CRuleBaseSource *source, CNxObject *object, CNxObjectCategory *category, unsigned what);

// A user's set (user) leaves the object named name, once its removal is
// taken: as its RADIUS or TACACS server, and from its lists of plain names
// (a removed user group leaves its users' groups). Whether anything went.
bool RwUserLeavesObject(NxSet *user, const char *name);
