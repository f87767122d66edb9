// The guard of the rules' meaning over a late outcome that changes the rule
// bases (a take-back that takes an object out of the editor or puts an
// object's set back, a group's members or a name among it, a removal the
// server answered late): what each rule takes in is read before the change
// and again after it, and a rule that would take in more, or install on
// more, than the person last saw is left out, never left widened without
// a word. The take-back's and the late removal's box names each rule that
// went (RwTakeRulesLeftOutText).
#pragma once

#include <functional>
#include <memory>

#include "platform/core/cstring.h"

class CNxObject;
class CRuleBaseSource;

class CRwRuleMeaningGuard {
public:
  // Reads what every rule of source means now: each cell that chooses the
  // traffic or the modules with its negation, the groups it names expanded
  // to their members (nested too), a user group's access as its own value.
  explicit CRwRuleMeaningGuard(CRuleBaseSource *source);
  ~CRwRuleMeaningGuard();
  CRwRuleMeaningGuard(const CRwRuleMeaningGuard &) = delete;
  CRwRuleMeaningGuard &operator=(const CRwRuleMeaningGuard &) = delete;

  // After the change: each rule read before that now takes in more (a
  // positive cell reading Any, All or Original, or taking in a member it
  // did not; a negated cell leaving out less) is left out, with the rules
  // under it (a bandwidth rule's sub-rules), and noted with its tab in the
  // words of its cell. A disabled rule takes in nothing and stays as it
  // is, disabled; the rules the editor makes itself (the automatic
  // translation rules, the implied and global ones) are not the person's
  // and are not judged. The number of rules left out.
  int LeaveOutWidened();

  // object was renamed from oldName during the change (a rename taken
  // back, its referrers named as before): a rename changes what no rule
  // takes in, so what was read before names it anew too.
  void FollowRename(CNxObject *object, const char *oldName);

private:
  struct Seen;
  CRuleBaseSource *m_source;
  std::unique_ptr<Seen> m_before;
};

// Runs change, which changes the rule bases of the editor's source, under
// a guard: what every late outcome that changes the rules goes through.
// Inside another guard's change it runs change alone: the outer guard
// compares from where its whole change began (a late removal whose groups
// followed before the object went). The number of rules left out.
int RwChangeRulesGuarded(const std::function<void()> &change);

// Said by what follows a rename into the rules (RenameObjectReferences):
// the guard standing, if one does, reads object under its new name.
void RwGuardFollowsRename(CNxObject *object, const char *oldName);

// After a late removal the server made (headline: its words, which the
// status bar says too), a box names the rules its guard left out; none
// when it left none out, or while a guard still stands (the outermost
// guard's change tells once it has judged).
void RwTellRulesLeftOutBy(const CString &headline);

// The words of the rules the guards since the last call left out ("\n\n"
// and a sentence naming each), and the note emptied; empty when none was.
CString RwTakeRulesLeftOutText();
