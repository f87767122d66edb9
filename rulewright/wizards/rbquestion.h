// The rule-base wizard's question tree: one node per question of a wizard
// template's `wizardorder` list, each either branching into a Yes and a No
// list of further questions or final (naming the objects its answer brings
// in, the template rules it keeps and the users it creates). Also the run's
// variable set helpers: conditions over it and the answers' assignments, and
// the loop operations that copy a question for each round.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/core/cstring.h"

class NxSet;
class CNxObject;

// The most objects one answer names; further entries are ignored.
constexpr int kRuleWizardMaxObjects = 16;

// Loop states of a node.
enum : int {
  RWLOOP_NONE = 0,
  RWLOOP_GENERATOR = 1,
  RWLOOP_INSTANCE = 2,       // an instance with a following instance
  RWLOOP_LAST = 3,           // the last instance
  RWLOOP_DISCARDED = 4,
};

// What one answer of a final question brings in.
struct CRuleWizardAnswer {
  std::vector<CNxObject *> objects;  // the store's objects (not owned)
  std::vector<CString> wizards;      // the wizard kind of each object
  std::vector<int> homePage;         // 0: run the object's wizard without its home page
  NxSet *rules = nullptr;            // `rules` (one reference)
  NxSet *users = nullptr;            // `users` (one reference)
};

class CRuleWizardNode {
public:
  CRuleWizardNode() = default;
  // Frees the Yes list, the No list and every following sibling.
  ~CRuleWizardNode();
  CRuleWizardNode(const CRuleWizardNode &) = delete;
  CRuleWizardNode &operator=(const CRuleWizardNode &) = delete;

  int DefaultAnswer() const { return m_defaultNo ? 1 : 0; }
  // The answer, or the default one while unanswered.
  int ChosenAnswer() const { return m_answer < 0 ? DefaultAnswer() : m_answer; }
  bool HasText() const { return !m_question.IsEmpty() || !m_message.IsEmpty(); }
  bool IsOptionNode() const { return m_flowKind != 0; }
  CRuleWizardAnswer &Answer(int answer) { return answer == 0 ? m_yes : m_no; }
  // The sub-list of an answer (non-final nodes).
  CRuleWizardNode *SubList(int answer) const { return answer == 0 ? m_yesList : m_noList; }
  // Whether the question shows more pages after its own with this answer:
  // the answer's questions, its objects' wizards, or a loop's question.
  bool LeadsOn(int answer) const;
  // Whether the answer brings anything in: its questions or its objects.
  bool Brings(int answer) const;
  // A loop round answered No that brings nothing ends the loop there: asking
  // for another round after "no host" would only ask the same question again,
  // and a person pressing Enter through the defaults would never get out.
  bool EndsLoopUnasked() const;

  int m_flowKind = 0;  // 0 question, 1 check-box option page, 2 radio-button option page
  CString m_question, m_message, m_caption, m_yesLabel, m_noLabel, m_loopQuery;
  int m_defaultNo = 0;
  int m_final = 0;
  int m_answer = -1;     // -1 unanswered, 0 Yes, 1 No (an option node: its bit mask once read back)
  int m_firstPage = 0;   // shows the wizard's first page: no Back
  int m_listEnd = 0;     // the last node of its list, not final
  int m_finishLabel = 0; // the advance button reads "Finish"
  int m_loopState = RWLOOP_NONE;
  // The loop question's answer: 0 one more round, 1 stop. A new round starts
  // at stop, so that taking the defaults ends the loop.
  int m_loopAnswer = 1;
  // A round that a Yes to the loop question made: that Yes asked for it, so
  // the round starts with what its Yes brings, not with its own question
  // again (offered as the template's default, it would end the run there).
  // A round whose Yes brings nothing still asks its question, preset to Yes.
  int m_askedByLoop = 0;
  CRuleWizardNode *m_yesList = nullptr, *m_noList = nullptr;
  CRuleWizardNode *m_next = nullptr, *m_prev = nullptr, *m_parent = nullptr;
  CRuleWizardAnswer m_yes, m_no;
  NxSet *m_assignments = nullptr;  // `globalset` (one reference)
  NxSet *m_condition = nullptr;    // `condition` (one reference)
  NxSet *m_optionValues = nullptr; // `flow_vals` or the question's own set (one reference)
};

// The names the import gave the template objects whose own names another
// object already held, by the names the template uses.
using CImportedNames = std::map<std::string, std::string>;

// The first node of the list built from the set's list entries; null for an
// empty or absent set. An answer's object named in `imported` is the object
// the import made under its new name, never the other object that holds the
// template's name.
CRuleWizardNode *BuildQuestionTree(NxSet *list, const CImportedNames *imported = nullptr);
// Frees a whole list (the first node and everything it holds).
void FreeQuestionTree(CRuleWizardNode *first);
// Marks the node that shows the run's first page (following the default
// answers from the top list); when an object wizard comes first, the final
// question whose answer runs it.
void MarkFirstPage(CRuleWizardNode *top);
// A copy of the siblings from `first` on, for the loop instance `index`.
CRuleWizardNode *CloneQuestionList(CRuleWizardNode *first, int index);
// Whether the question's condition holds over the variable set.
bool EvaluateCondition(NxSet *variables, NxSet *condition);
// The node's assignments after it was answered: both answers' variables
// undone, then (unless it was left by Back) the chosen answer's set.
void ApplyAssignments(CRuleWizardNode *node, NxSet *variables, bool back);

// Loop operations (on a generator or an instance): one more instance after
// the node, or the loop ends at the node (later instances discarded).
// ExpandLoop returns the new instance, or null when none was made.
CRuleWizardNode *ExpandLoop(CRuleWizardNode *node);
void StopLoop(CRuleWizardNode *node);
// The node of the list to start at going backward: the first one with the
// list-end mark, else the last one.
CRuleWizardNode *BackwardStart(CRuleWizardNode *first);
