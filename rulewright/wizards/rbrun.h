// The rule-base wizard's run over a template's question tree: one page at a
// time, into the Yes and No lists as answered, backward through everything
// answered, loops repeated on demand, the object wizards of what the final
// answers name; at the end the users the answers create and the template's
// rule base without the rules of the answers not given.
#pragma once

#include <unordered_set>
#include <vector>

#include "wizards/rbpages.h"
#include "wizards/rbquestion.h"

class CNxObject;
class CNxAutoRuleBases;
class CNxRulesDoc;
class CRuleBase;
class CRuleWizardNode;

// What shows the run's pages and runs the object wizards (tests script it).
class CRuleWizardRunner {
public:
  virtual ~CRuleWizardRunner() = default;
  // The page alone in its own sheet: RBWIZ_NEXT, RBWIZ_BACK or RBWIZ_CANCEL.
  virtual int ShowPage(CNxWizardPage *page, const int &backFlag, const char *title, bool finishLabel, bool chained,
                       NxSet *working);
  // The object's wizard, as RunObjectWizard runs it.
  virtual int ObjectWizard(CNxObject *object, const char *finishText, const char *kind, int *back,
                           CNxAutoRuleBases *ruleBases, int withHomePage, int mode);
};

// Whether the editor's connection to its server went.
bool RwWizardConnectionGone();

class CRuleWizardRun {
public:
  CRuleWizardRun(CRuleWizardRunner &runner, NxSet *variables, CNxAutoRuleBases *ruleBases)
      : m_runner(runner), m_variables(variables), m_ruleBases(ruleBases), m_goneAtStart(RwWizardConnectionGone())
  {
  }
  // The list from `start` (its first node forward; going backward, the node
  // to start at) in a direction (RBWIZ_NEXT forward, RBWIZ_BACK backward).
  int Walk(CRuleWizardNode *start, int direction);
  int Visit(CRuleWizardNode *node, int direction);
  // The objects whose wizards the run showed, in the order first shown.
  const std::vector<CNxObject *> &ObjectsRun() const { return m_objectsRun; }
  // The steps of one question.
  int RunQuestionPages(CRuleWizardNode *node, int direction);
  // Whether the run stopped because the connection to the server went
  // while it ran: no page came after it. A run begun without one (a local
  // policy, or the work held here after an earlier close) runs as local.
  bool Cut() const { return m_cut; }
  // The object whose saves the server did not answer while the run waited
  // for them ("": none): the run stopped there, no page came after it.
  const CString &Unanswered() const { return m_unanswered; }
  // Whether the connection went since the run began.
  bool WentSinceStart() const { return !m_goneAtStart && RwWizardConnectionGone(); }

private:
  // Whether the connection went, which ends the run: nothing more is asked
  // of the person that could not be sent.
  bool StopsForTheClose();
  int AskQuestion(CRuleWizardNode *node);
  int AskLoop(CRuleWizardNode *node);
  int ShowOptions(CRuleWizardNode *node);
  int RunObjects(CRuleWizardNode *node, int direction, bool showedPage);

  CRuleWizardRunner &m_runner;
  NxSet *m_variables;
  CNxAutoRuleBases *m_ruleBases;
  std::vector<CNxObject *> m_objectsRun;
  std::unordered_set<CNxObject *> m_seen;
  bool m_goneAtStart;
  bool m_cut = false;
  CString m_unanswered;
};

// After the walk: the users the chosen answers create, and the rules of the
// answers not given taken out of the rule base.
void CreateAnswerUsers(CRuleWizardNode *top);
// The rule descriptions (`rule_type`, `rule_wiznum`) of the answers not
// given, each once; a rule that a given answer also names is kept. A node
// whose condition is false counts as answered No.
std::vector<NxSet *> RulesNotGiven(CRuleWizardNode *top, NxSet *variables);
void RemoveRulesNotGiven(CRuleWizardNode *top, NxSet *variables, CRuleBase *ruleBase);

// The store's discard of the template objects (DiscardWizardObjects) for the
// document: a discarded object also leaves its security rules, and a rule
// that named it alone in a cell goes with it (the empty cell would read Any
// and widen the rule beyond what the template meant).
void DiscardTemplateObjects(CNxRulesDoc *doc, int alsoSaved, NxSet *keep);

// The whole run over a wizard template for the document: the new rule base,
// or null when cancelled or the template gave none. `imported` gives the
// names under which the import made the template objects whose names were
// taken: the answers and the template's rules mean those objects.
CRuleBase *RunRuleBaseWizard(CNxRulesDoc *doc, NxSet *templateSet, int remember, CRuleWizardRunner &runner,
                             const CImportedNames *imported = nullptr);
