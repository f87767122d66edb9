// The where-used scan, the removal of an object's references and the test
// whether an edit changed an object's automatic address translation: which rule
// bases, groups and other objects use an object, asked before it is removed
// or renamed, and the stripping of those uses once it is removed.
//
// The rule bases come from the source the editor installs (the rules
// document); without one, from the view a caller names.
#pragma once

class NxSet;
class CNxObject;
class CNxObjectCategory;
class CRuleBase;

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
  // The rules of the kind's selected rule base changed under the grids that
  // show it: each row is laid out and painted again.
  virtual void SelectedRulesChanged(int) {}
};

// Installs the editor's source (null: none). The caller keeps it.
void RwSetRuleBaseSource(CRuleBaseSource *source);
CRuleBaseSource *RwGetRuleBaseSource();

// Scans rules (revert copies, named "_Active", only with includeRevertCopies),
// groups of category and the referring objects. With result, adds
// "rulebase" and "object" entries to it; without, each check stops at its
// first hit. In rename mode the references under the object's "#oldname"
// count too.
unsigned FindObjectReferences(CRuleBaseSource *source, CNxObject *object, CNxObjectCategory *category,
                              int includeRevertCopies, NxSet *result, int renameMode);

// What FindObjectReferences(source, object, category, 1, nullptr, 0) gives,
// from flagsWithout, what the same call with includeRevertCopies 0 gave
// (with or without a result): only the rule bases are scanned again, since
// what the groups and referring objects give does not depend on them.
unsigned FindObjectReferencesWithRevertCopies(CRuleBaseSource *source, CNxObject *object, unsigned flagsWithout);

// After object of category was renamed from oldName: the other objects that named it
// by that name (the servers' hosts, logical servers, clusters; the user
// groups of a user or group, sent again against a server; the manual IPsec
// rules of an SPI key, in the installed rule bases) name it by its new one.
// Gives the number of objects and rules changed.
int RenameObjectReferences(CNxObject *object, CNxObjectCategory *category, const char *oldName);

// 1 when the automatic address translation must be rebuilt after the set
// changed from oldSet to newSet.
int AdtrSettingsDiffer(NxSet *oldSet, NxSet *newSet);

// Tells the administrator that a rename is refused because of the uses in
// result (the Remove Object dialog with the message, renamed caption).
void RwShowRenameRefusal(NxSet *result, unsigned messageId);

// Strips the object from the rules (what & 2), from the groups of category
// (what & 4), from the store's held copies and from the users that name it
// as their RADIUS or TACACS server. Never asks. A selected rule base that
// lost it is told to the source (SelectedRulesChanged), whichever window
// asked for the removal, so that no grid goes on showing the object.
void RemoveObjectReferences(CRuleBaseSource *source, CNxObject *object, CNxObjectCategory *category, unsigned what);
