/*
 * Builds a linked tree of nodes from a template's question list and supplies the operations that a
 * run performs on it. BuildList and BuildNode call each other to go down the nested lists; a node
 * owns its two sub-lists and the siblings after it, and holds one reference on each set it keeps,
 * so deleting the first node frees the whole list. During the run, conditions are tested against
 * the variable set and answers change it through ApplyAssignments. A loop's generator stays in the
 * list as the pattern: ExpandLoop puts a copy of it behind the current round, and StopLoop marks
 * later rounds as discarded without unlinking them.
 */
#include "wizards/rbquestion.h"

#include <strings.h>

#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "common/nxquery.h"
#include "nxset/nxset.h"
#include "nxu/error.h"
#include "platform/core/apphooks.h"

namespace {

// Templates are data: a list nested deeper than this is not built (its
// question gets no sub-list) rather than running the stack out.
constexpr int kMaxDepth = 64;

NxAtom Key(const char *text) { return NxAtom(text); }

CString Text(NxSet *set, const char *key)
{
  const char *t = GetAttrString(set, Key(key));
  return CString(t ? t : "");
}

// An absent key is no match, so each flag read this way has its off value when the template leaves
// it out.
bool TextIs(NxSet *set, const char *key, const char *word)
{
  const char *t = GetAttrString(set, Key(key));
  return t && strcasecmp(t, word) == 0;
}

bool StartsWith(const char *text, const char *prefix)
{
  return text && strncmp(text, prefix, strlen(prefix)) == 0;
}

// Takes the reference that the node's destructor or ReleaseAnswer gives back.
NxSet *Keep(NxSet *set) { return nxset_addref(set); }

// Fills the answer's three vectors side by side: one index means the same object in each of them.
void ReadAnswer(NxSet *result, CRuleWizardAnswer &answer, CNxObjectStore *store, const CImportedNames *imported)
{
  if (!result)
    return;
  if (NxSet *objects = result->Find(Key("objects"))) {
    int taken = 0;
    for (int i = 0; i < objects->Count(); ++i) {
      if (!objects->KeyAt(i).IsEmpty())
        continue;
      NxSet *entry = objects->ValueAt(i);
      // The limit counts the entries seen, not the objects found: of 16 entries with 2 unknown
      // names 14 objects remain, and a 17th entry is still ignored.
      if (taken == kRuleWizardMaxObjects) {
        error_log_print(0, 0, "rule-base wizard: objects past the %d-th of one answer are ignored (%s)",
                        kRuleWizardMaxObjects, GetAttrString(entry, Key("object")));
        continue;
      }
      ++taken;
      // A name the store does not know has no wizard to run: the entry is skipped.
      const char *name = GetAttrString(entry, Key("object"));
      // Must precede the lookup, because the template's own name may belong to another object in
      // the store.
      if (imported && name) {
        auto renamed = imported->find(name);
        if (renamed != imported->end())
          name = renamed->second.c_str();
      }
      CNxObject *object = store && name && *name ? store->FindObject(name) : nullptr;
      if (!object)
        continue;
      answer.objects.push_back(object);
      answer.wizards.push_back(Text(entry, "wizard"));
      // Only an explicit false drops the home page; a missing entry keeps it.
      answer.homePage.push_back(TextIs(entry, "general_page", "false") ? 0 : 1);
    }
  }
  answer.rules = Keep(result->Find(Key("rules")));
  answer.users = Keep(result->Find(Key("users")));
}

CRuleWizardNode *BuildList(NxSet *list, CRuleWizardNode *parent, int depth, const CImportedNames *imported);

CRuleWizardNode *BuildNode(NxSet *q, CRuleWizardNode *parent, int depth, bool finishLabel,
                           const CImportedNames *imported)
{
  auto *node = new CRuleWizardNode;
  node->m_question = Text(q, "question");
  node->m_message = Text(q, "message");
  node->m_caption = Text(q, "caption");
  node->m_yesLabel = Text(q, "yes_value");
  node->m_noLabel = Text(q, "no_value");
  node->m_loopQuery = Text(q, "loop_query");
  node->m_defaultNo = TextIs(q, "default_val", "no") ? 1 : 0;
  node->m_final = TextIs(q, "final", "true") ? 1 : 0;
  node->m_finishLabel = finishLabel ? 1 : 0;
  node->m_loopState = TextIs(q, "loop_gen", "true") ? RWLOOP_GENERATOR : RWLOOP_NONE;
  node->m_parent = parent;
  node->m_assignments = Keep(q->Find(Key("globalset")));
  node->m_condition = Keep(q->Find(Key("condition")));
  NxSet *values = q->Find(Key("flow_vals"));
  node->m_optionValues = Keep(values ? values : q);
  node->m_flowKind = TextIs(q, "flow_type", "checkbox") ? 1 : TextIs(q, "flow_type", "radiobutton") ? 2 : 0;
  // The keys yesvalue and novalue have two meanings: further questions in a branching node, the
  // description of objects, rules and users in a final one.
  if (!node->m_final) {
    if (depth < kMaxDepth) {
      node->m_yesList = BuildList(q->Find(Key("yesvalue")), node, depth + 1, imported);
      node->m_noList = BuildList(q->Find(Key("novalue")), node, depth + 1, imported);
    }
  } else {
    CNxObjectStore *store = GetObjectStore();
    ReadAnswer(q->Find(Key("yesvalue")), node->m_yes, store, imported);
    ReadAnswer(q->Find(Key("novalue")), node->m_no, store, imported);
  }
  return node;
}

// Entries with a key are settings of the list and make no node. The caller owns the returned list.
CRuleWizardNode *BuildList(NxSet *list, CRuleWizardNode *parent, int depth, const CImportedNames *imported)
{
  if (!list)
    return nullptr;
  CRuleWizardNode *first = nullptr, *last = nullptr;
  bool finish = false;
  for (int i = 0; i < list->Count(); ++i) {
    if (!list->KeyAt(i).IsEmpty())
      continue;
    NxSet *q = list->ValueAt(i);
    // From the first question with final_control on, the nodes of this list carry the finish
    // label: with A, B and C and the key in B, that is B and C. Each sub-list starts again without
    // it.
    if (q->Find(Key("final_control")))
      finish = true;
    CRuleWizardNode *node = BuildNode(q, parent, depth, finish, imported);
    node->m_prev = last;
    (last ? last->m_next : first) = node;
    last = node;
  }
  // Marks where a backward walk enters the list; a final last node goes unmarked, and
  // BackwardStart then falls back to it.
  if (last && !last->m_final)
    last->m_listEnd = 1;
  return first;
}

// 1: the walk stops here.
int MarkIn(CRuleWizardNode *first)
{
  for (CRuleWizardNode *n = first; n; n = n->m_next) {
    // A generator shows no page itself and its rounds do not exist yet, so it holds the mark until
    // ExpandLoop hands it to the first round.
    if (n->HasText() || n->m_loopState == RWLOOP_GENERATOR) {
      n->m_firstPage = 1;
      return 1;
    }
    if (n->m_final) {
      // Its first object wizard is the run's first page: the mark keeps
      // that wizard from offering Back.
      if (!n->Answer(n->DefaultAnswer()).objects.empty()) {
        n->m_firstPage = 1;
        return 1;
      }
      continue;
    }
    // A question without text is passed silently with its default answer, so the first page may
    // lie in that answer's sub-list. If nothing shows there, the search goes on with the next
    // sibling.
    if (MarkIn(n->SubList(n->DefaultAnswer())))
      return 1;
  }
  return 0;
}

void ReleaseAnswer(CRuleWizardAnswer &a)
{
  nxset_release(a.rules);
  nxset_release(a.users);
  a.rules = a.users = nullptr;
}

CRuleWizardNode *CloneNode(CRuleWizardNode *src, CRuleWizardNode *parent, int index);

CRuleWizardNode *CloneList(CRuleWizardNode *first, CRuleWizardNode *parent, int index)
{
  CRuleWizardNode *head = nullptr, *last = nullptr;
  for (CRuleWizardNode *n = first; n; n = n->m_next) {
    CRuleWizardNode *copy = CloneNode(n, parent, index);
    copy->m_prev = last;
    (last ? last->m_next : head) = copy;
    last = copy;
  }
  return head;
}

// Gives the round its own objects, named after the originals and the round: host becomes host2 in
// round 2, or host2-1 if the policy already has a host2 of its own.
void CloneAnswer(const CRuleWizardAnswer &from, CRuleWizardAnswer &to, int index, CNxObjectStore *store)
{
  for (size_t i = 0; i < from.objects.size(); ++i) {
    CNxObject *object = from.objects[i];
    CString base, name;
    base.Format("%s%d", object->GetName(), index);
    // A round made again in this run takes its object back; an object of
    // the policy that happens to bear the name is no template's to edit, so
    // the round's copy takes the next name free of such objects instead.
    CNxObject *instance = nullptr;
    for (int n = 0; n < 10000; ++n) {
      if (n == 0)
        name = base;
      else
        name.Format("%s-%d", base.GetString(), n);
      instance = store ? store->FindObject(name) : nullptr;
      // Stops at a free name, or at an object with a wizard flag, which is taken back instead of
      // copied again.
      if (!instance || (instance->GetFlags() & (NXOBJ_WIZARD | NXOBJ_WIZARD_SAVED)))
        break;
      instance = nullptr;
    }
    if (!instance)
      instance = object->CopyAs(name, 0, 1, 0);
    // An object that could not be copied is left out of the vectors altogether, which keeps their
    // indexes matched.
    if (!instance)
      continue;
    to.objects.push_back(instance);
    to.wizards.push_back(from.wizards[i]);
    to.homePage.push_back(from.homePage[i]);
  }
  to.rules = Keep(from.rules);
}

// Copies the question with its present answer but neither the first-page mark nor m_askedByLoop;
// those depend on the place in the run and are set by whoever made the round. The sets are shared
// by reference, while sub-lists and answer objects are made anew for the round.
CRuleWizardNode *CloneNode(CRuleWizardNode *src, CRuleWizardNode *parent, int index)
{
  auto *node = new CRuleWizardNode;
  node->m_flowKind = src->m_flowKind;
  node->m_question = src->m_question;
  node->m_message = src->m_message;
  node->m_caption = src->m_caption;
  node->m_yesLabel = src->m_yesLabel;
  node->m_noLabel = src->m_noLabel;
  node->m_loopQuery = src->m_loopQuery;
  node->m_defaultNo = src->m_defaultNo;
  node->m_final = src->m_final;
  node->m_answer = src->m_answer;
  node->m_listEnd = src->m_listEnd;
  node->m_finishLabel = src->m_finishLabel;
  node->m_loopState = src->m_loopState;
  node->m_loopAnswer = src->m_loopAnswer;
  node->m_parent = parent;
  node->m_assignments = Keep(src->m_assignments);
  node->m_condition = Keep(src->m_condition);
  node->m_optionValues = Keep(src->m_optionValues);
  if (!src->m_final) {
    node->m_yesList = CloneList(src->m_yesList, node, index);
    node->m_noList = CloneList(src->m_noList, node, index);
  } else {
    CNxObjectStore *store = GetObjectStore();
    CloneAnswer(src->m_yes, node->m_yes, index, store);
    CloneAnswer(src->m_no, node->m_no, index, store);
  }
  return node;
}

// Takes back what an assignment may have set. A value beginning with true or fals is a flag, and
// its variable goes entirely; any other value is treated as a list, from which just the elements
// it names are removed.
void UndoVariable(NxSet *variables, const NxAtom &key, NxSet *value)
{
  const char *text = value->Name().Text();
  if (StartsWith(text, "true") || StartsWith(text, "fals")) {
    // A set can hold several entries under one key, so removal repeats until it reports that none
    // was left.
    while (variables->Remove(key) == 0) {
    }
    return;
  }
  NxSet *list = variables->Find(key);
  if (!list)
    return;
  for (int i = 0; i < value->Count(); ++i)
    NxRemoveListElementsNamed(list, value->ValueAt(i)->Name().Text());
}

}  // namespace

CRuleWizardNode::~CRuleWizardNode()
{
  FreeQuestionTree(m_yesList);
  FreeQuestionTree(m_noList);
  ReleaseAnswer(m_yes);
  ReleaseAnswer(m_no);
  nxset_release(m_assignments);
  nxset_release(m_condition);
  nxset_release(m_optionValues);
  // The siblings go one by one here, not by recursion: a long list or many
  // loop instances must not run the stack out.
  CRuleWizardNode *n = m_next;
  m_next = nullptr;
  while (n) {
    CRuleWizardNode *next = n->m_next;
    // Unlinked before the delete, or its destructor would free the remaining siblings and leave
    // next dangling.
    n->m_next = nullptr;
    delete n;
    n = next;
  }
}

bool CRuleWizardNode::Brings(int answer) const
{
  if (!m_final)
    return SubList(answer) != nullptr;
  return !(answer == 0 ? m_yes : m_no).objects.empty();
}

bool CRuleWizardNode::EndsLoopUnasked() const
{
  bool round = m_loopState == RWLOOP_INSTANCE || m_loopState == RWLOOP_LAST;
  return round && ChosenAnswer() == 1 && !Brings(1);
}

bool CRuleWizardNode::LeadsOn(int answer) const
{
  if (Brings(answer))
    return true;
  // A round's question is followed by the loop's, unless No ends the loop.
  if (m_loopState != RWLOOP_NONE)
    return answer == 0;
  return false;
}

CRuleWizardNode *BuildQuestionTree(NxSet *list, const CImportedNames *imported)
{
  return BuildList(list, nullptr, 0, imported);
}

void FreeQuestionTree(CRuleWizardNode *first) { delete first; }

void MarkFirstPage(CRuleWizardNode *top) { MarkIn(top); }

// Copies to the end of the list, so a caller that wants a single node must cut its m_next first,
// as ExpandLoop does.
CRuleWizardNode *CloneQuestionList(CRuleWizardNode *first, int index)
{
  return CloneList(first, first ? first->m_parent : nullptr, index);
}

bool EvaluateCondition(NxSet *variables, NxSet *condition)
{
  // A missing condition, or one that is not a query, does not hold the question back; neither does
  // an empty query below.
  if (!condition || !TextIs(condition, "type", "query"))
    return true;
  const char *text = GetAttrString(condition, Key("query"));
  if (!text || !*text)
    return true;
  CNxQuery query(text);
  int truth = 1;
  // A query that does not parse cannot decide: the question stays.
  if (!query.Evaluate(variables, truth))
    return true;
  return truth != 0;
}

void ApplyAssignments(CRuleWizardNode *node, NxSet *variables, bool back)
{
  NxSet *set = node->m_assignments;
  if (!set || !variables)
    return;
  NxSet *yes = set->Find(Key("yesvalue"));
  NxSet *no = set->Find(Key("novalue"));
  // Both sides are undone because the node no longer knows which answer was applied before. If Yes
  // had set web to true and the answer is now No, web is removed before the values of No are set.
  for (NxSet *side : {yes, no})
    if (side)
      for (int i = 0; i < side->Count(); ++i)
        UndoVariable(variables, side->KeyAt(i), side->ValueAt(i));
  // After Back the question counts as not answered, so neither side's values are set.
  if (back)
    return;
  NxSet *chosen = node->m_answer == 0 ? yes : no;
  if (!chosen)
    return;
  for (int i = 0; i < chosen->Count(); ++i)
    SetAttrString(variables, chosen->KeyAt(i), chosen->ValueAt(i)->Name().Text());
}

// Adds a round behind the generator when no round follows it yet, or behind the last round; in
// other places it makes nothing and returns null.
CRuleWizardNode *ExpandLoop(CRuleWizardNode *node)
{
  if (!node)
    return nullptr;
  bool generator = node->m_loopState == RWLOOP_GENERATOR &&
                   (!node->m_next || node->m_next->m_loopState == RWLOOP_NONE);
  if (!generator && node->m_loopState != RWLOOP_LAST)
    return nullptr;
  // Counts the steps back to the generator, which number the new round: from the generator itself
  // k is 0 and the copy is round 1, from round 2 k is 2 and the copy is round 3.
  int k = 0;
  CRuleWizardNode *gen = node;
  while (gen && gen->m_loopState != RWLOOP_GENERATOR) {
    gen = gen->m_prev;
    ++k;
  }
  if (!gen)
    return nullptr;
  // The generator alone (with its sub-lists), not its siblings.
  CRuleWizardNode *after = gen->m_next;
  gen->m_next = nullptr;
  CRuleWizardNode *copy = CloneQuestionList(gen, k + 1);
  // Restored at once, since the siblings hang on this pointer alone while the copy is made.
  gen->m_next = after;
  copy->m_loopState = RWLOOP_LAST;
  // Only the first round can show the run's first page, so later rounds do not inherit the mark.
  if (k == 0)
    copy->m_firstPage = gen->m_firstPage;
  if (node != gen) {
    // A round with one after it asked for more.
    node->m_loopState = RWLOOP_INSTANCE;
    // Remembered as Yes, so that the loop question shows that answer when the user comes back to
    // it.
    node->m_loopAnswer = 0;
  }
  copy->m_loopAnswer = 1;
  // Linked in directly behind the node; discarded rounds from an earlier pass stay in the list
  // after the new one.
  copy->m_prev = node;
  copy->m_next = node->m_next;
  if (node->m_next)
    node->m_next->m_prev = copy;
  node->m_next = copy;
  return copy;
}

// Ends the loop at this round. With rounds 1 to 3 stopped at round 1, that one becomes the last
// and 2 and 3 are discarded: they stay in the list, and the walk passes over them. The first
// sibling that is not a live round ends the marking, so ordinary questions after the loop are
// untouched.
void StopLoop(CRuleWizardNode *node)
{
  if (!node || node->m_loopState == RWLOOP_LAST)
    return;
  node->m_loopState = RWLOOP_LAST;
  for (CRuleWizardNode *n = node->m_next;
       n && (n->m_loopState == RWLOOP_INSTANCE || n->m_loopState == RWLOOP_LAST); n = n->m_next)
    n->m_loopState = RWLOOP_DISCARDED;
}

// An empty list gives null, which Walk answers by returning the direction it was given.
CRuleWizardNode *BackwardStart(CRuleWizardNode *first)
{
  CRuleWizardNode *last = first;
  for (CRuleWizardNode *n = first; n; n = n->m_next) {
    if (n->m_listEnd)
      return n;
    last = n;
  }
  return last;
}
