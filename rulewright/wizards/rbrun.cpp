#include "wizards/rbrun.h"

#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxedwizard.h"
#include "common/nxgroupobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "common/nxusrobj.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "rules/model/nxrule.h"
#include "rules/model/rulebase.h"
#include "rules/model/rulecell.h"
#include "rules/model/ruletab.h"
#include "rules/objectchange.h"
#include "rules/res/rwanswerres.h"
#include "rules/editorhost.h"
#include "rules/rulesdoc.h"
#include "rules/unanswered.h"
#include "wizards/rborderfile.h"
#include "wizards/rbquestion.h"
#include "wizards/res/rwwizres.h"
#include "wizards/wizactions.h"

int CRuleWizardRunner::ShowPage(CNxWizardPage *page, const int &backFlag, const char *title, bool finishLabel,
                                bool chained, NxSet *working)
{
  return ShowRuleWizardPage(page, backFlag, title, finishLabel, chained, working);
}

int CRuleWizardRunner::ObjectWizard(CNxObject *object, const char *finishText, const char *kind, int *back,
                                    CNxAutoRuleBases *ruleBases, int withHomePage, int mode)
{
  return RwRunObjectWizard(object, finishText, kind, back, ruleBases, withHomePage, mode);
}

// ---------------------------------------------------------------- the walk

bool RwWizardConnectionGone()
{
  CNxSession *session = GetSession();
  CEditorHost *host = RwGetEditorHost();
  return (session && session->IsClosed()) || (host && host->IsServerDisconnected());
}

bool CRuleWizardRun::StopsForTheClose()
{
  m_cut = m_cut || WentSinceStart();
  return m_cut;
}

namespace {

// One more round, asked for by a Yes to the loop question after `node`.
void ExpandByLoopQuestion(CRuleWizardNode *node)
{
  if (CRuleWizardNode *round = ExpandLoop(node)) {
    round->m_answer = 0;
    round->m_askedByLoop = 1;
  }
}

}  // namespace

int CRuleWizardRun::Walk(CRuleWizardNode *start, int direction)
{
  CRuleWizardNode *n = start;
  if (!n)
    return direction;
  for (;;) {
    int r = Visit(n, direction);
    if (r == RBWIZ_CANCEL)
      return r;
    if (r == RBWIZ_NEXT) {
      if (!n->m_next)
        return RBWIZ_NEXT;
      n = n->m_next;
    } else {
      if (!n->m_prev)
        return RBWIZ_BACK;
      n = n->m_prev;
    }
    direction = r;
  }
}

int CRuleWizardRun::Visit(CRuleWizardNode *node, int direction)
{
  if (node->m_loopState == RWLOOP_GENERATOR) {
    if (direction != RBWIZ_NEXT)
      return RBWIZ_BACK;
    ExpandLoop(node);
    return RBWIZ_NEXT;
  }
  if (node->m_loopState == RWLOOP_DISCARDED || !EvaluateCondition(m_variables, node->m_condition))
    return direction;
  if (!node->m_final)
    return RunQuestionPages(node, direction);
  int r = node->IsOptionNode() ? ShowOptions(node) : RunQuestionPages(node, direction);
  ApplyAssignments(node, m_variables, r == RBWIZ_BACK);
  return r;
}

int CRuleWizardRun::AskQuestion(CRuleWizardNode *node)
{
  CWizardQueryReportPage page(node->m_question, node->m_message, "", node->m_yesLabel, node->m_noLabel);
  // Unanswered, the page offers the template's default answer.
  page.m_answer = node->ChosenAnswer();
  page.m_labelPerAnswer = 1;
  for (int answer : {0, 1})
    page.m_endsRun[answer] = node->m_finishLabel && !node->LeadsOn(answer);
  if (StopsForTheClose())
    return RBWIZ_CANCEL;
  int r = m_runner.ShowPage(&page, page.m_back, node->m_caption, page.m_endsRun[page.m_answer], !node->m_firstPage,
                            nullptr);
  if (r == RBWIZ_CANCEL)
    return r;
  node->m_answer = page.m_answer;
  if (!node->m_final)
    ApplyAssignments(node, m_variables, r == RBWIZ_BACK);
  return r;
}

int CRuleWizardRun::AskLoop(CRuleWizardNode *node)
{
  CWizardQueryReportPage page(node->m_loopQuery, "", "", "", "");
  page.m_answer = node->m_loopAnswer;
  // Yes makes one more round of the loop's pages.
  page.m_labelPerAnswer = 1;
  page.m_endsRun[0] = false;
  page.m_endsRun[1] = node->m_finishLabel != 0;
  if (StopsForTheClose())
    return RBWIZ_CANCEL;
  int r = m_runner.ShowPage(&page, page.m_back, node->m_caption, page.m_endsRun[page.m_answer], true, nullptr);
  if (r != RBWIZ_CANCEL)
    node->m_loopAnswer = page.m_answer;
  return r;
}

int CRuleWizardRun::ShowOptions(CRuleWizardNode *node)
{
  CWizardFlowControlPage page(node->m_question, node->m_message, "", m_variables);
  page.m_radio = node->m_flowKind == 2 ? 1 : 0;
  if (StopsForTheClose())
    return RBWIZ_CANCEL;
  return m_runner.ShowPage(&page, page.m_back, node->m_caption, node->m_finishLabel, !node->m_firstPage,
                           node->m_optionValues);
}

int CRuleWizardRun::RunObjects(CRuleWizardNode *node, int direction, bool showedPage)
{
  CRuleWizardAnswer &answer = node->Answer(node->ChosenAnswer());
  int n = int(answer.objects.size());
  int i = direction == RBWIZ_NEXT ? 0 : n - 1;
  int flag = direction == RBWIZ_NEXT ? 0 : 1;
  CString finish;
  AfxLoadString(61738, finish);
  CNxObjectStore *store = GetObjectStore();
  for (;;) {
    if (StopsForTheClose())
      return RBWIZ_CANCEL;
    CNxObject *object = answer.objects[size_t(i)];
    // A stored object (the answers may name one) is kept as it is, so that
    // leaving the run can give it back.
    if (store)
      store->KeepAsideForWizard(object);
    if (!(object->GetFlags() & NXOBJ_WIZARD))
      object->MarkAsWizard();
    if (m_seen.insert(object).second)
      m_objectsRun.push_back(object);
    // The run's very first page offers no Back: the first wizard of a
    // marked question that has no page of its own.
    bool noBack = i == 0 && !showedPage && !node->HasText() && node->m_firstPage;
    int back = flag;
    int r = m_runner.ObjectWizard(object, finish, answer.wizards[size_t(i)], noBack ? nullptr : &back, m_ruleBases,
                                  answer.homePage[size_t(i)], flag ? 0 : 1);
    if (r == 2) {
      if (store)
        store->NoteWizardEnded(object, 0);
      return RBWIZ_CANCEL;
    }
    // Its saves unanswered while the run waited for them: no page comes
    // after it, and no rule base is made of it.
    if (RwWizardSavesUnanswered()) {
      m_unanswered = object->GetName();
      return RBWIZ_CANCEL;
    }
    // A wizard without Back that ran to its end went forward.
    flag = noBack ? 0 : back;
    if (store)
      store->NoteWizardEnded(object, !flag);
    if (flag) {
      if (i == 0)
        return RBWIZ_BACK;
      --i;
    } else if (++i == n) {
      return RBWIZ_NEXT;
    }
  }
}

int CRuleWizardRun::RunQuestionPages(CRuleWizardNode *node, int direction)
{
  enum { F0, F1, F2, F3, B0, B1, B2, B3 };
  bool instance = node->m_loopState == RWLOOP_INSTANCE || node->m_loopState == RWLOOP_LAST;
  int step = direction == RBWIZ_NEXT ? F0 : instance ? B3 : B2;
  bool showedPage = false;
  for (;;) {
    int r;
    switch (step) {
    case F0:
    case B1:
      if (node->m_askedByLoop && node->m_answer == 0 && node->Brings(0)) {
        step = step == F0 ? F1 : B0;
        break;
      }
      if (!node->HasText()) {
        if (step == B1)
          node->m_answer = node->DefaultAnswer();
        step = step == F0 ? F1 : B0;
        break;
      }
      showedPage = true;
      r = AskQuestion(node);
      if (r == RBWIZ_CANCEL)
        return r;
      step = r == RBWIZ_BACK ? (step == F0 ? -1 : B0) : F1;
      if (step == -1)
        return RBWIZ_BACK;
      break;
    case F1:
    case B2: {
      bool forward = step == F1;
      if (node->m_answer < 0)
        node->m_answer = node->DefaultAnswer();
      if (!node->m_final) {
        CRuleWizardNode *list = node->SubList(node->m_answer);
        r = Walk(forward ? list : BackwardStart(list), forward ? RBWIZ_NEXT : RBWIZ_BACK);
      } else if (!node->Answer(node->m_answer).objects.empty()) {
        r = RunObjects(node, forward ? RBWIZ_NEXT : RBWIZ_BACK, showedPage);
      } else {
        step = forward ? F2 : B1;
        break;
      }
      if (r == RBWIZ_CANCEL)
        return r;
      step = r == RBWIZ_NEXT ? F2 : B1;
      break;
    }
    case F2:
      if (node->m_loopState == RWLOOP_NONE)
        return RBWIZ_NEXT;
      if (node->EndsLoopUnasked()) {
        node->m_loopAnswer = 1;
        step = F3;
        break;
      }
      r = AskLoop(node);
      if (r == RBWIZ_CANCEL)
        return r;
      step = r == RBWIZ_BACK ? B2 : F3;
      break;
    case F3:
      if (node->m_loopAnswer == 0)
        ExpandByLoopQuestion(node);
      else
        StopLoop(node);
      return RBWIZ_NEXT;
    case B0:
      return RBWIZ_BACK;
    case B3:
      if (node->m_loopState == RWLOOP_NONE || node->EndsLoopUnasked()) {
        step = B2;
        break;
      }
      r = AskLoop(node);
      if (r == RBWIZ_CANCEL)
        return r;
      if (r == RBWIZ_BACK) {
        if (node->m_loopAnswer == 0)
          ExpandByLoopQuestion(node);
        else
          StopLoop(node);
        step = B2;
      } else {
        step = F3;
      }
      break;
    default:
      return RBWIZ_CANCEL;
    }
  }
}

// ---------------------------------------------------------------- after the walk

namespace {

// False when the users' making is to go no further (one refused, which is
// not made, or the connection cut): none after it is sent. One left
// unanswered: those after it are made here, their saves held until its
// late answer.
bool CreateUsersFrom(NxSet *users, CNxObjectStore *store, CRwMadeObjects &made)
{
  if (!users || !store)
    return true;
  CNxObjectCategory *category = nullptr;
  for (int i = 0; i < users->Count(); ++i) {
    bool group = users->KeyAt(i) == NxAtom("group");
    if (!group && !(users->KeyAt(i) == NxAtom("template")))
      continue;
    NxSet *entry = users->ValueAt(i);
    if (!category)
      category = store->GetUsers(3);
    // A name already taken keeps its object: the stored group or template
    // (its members, its settings) is neither replaced nor sent again.
    if (!category || !entry->Name().Text()[0] || store->FindObject(entry->Name().Text()))
      continue;
    made.Making(category);
    CNxObject *object = group ? static_cast<CNxObject *>(new CNxUserGroupObj) : new CNxUserTemplateObj;
    object->AttachSet(new NxSet(entry->Name()));
    object->InitDefaults();
    object->AssignSet(nxset_copy(entry, -1));
    category->Add(object, nullptr);
    if (NxSet *table = category->GetTable())
      table->Add(NxAtom(""), object->GetSet());
    if (group)
      static_cast<CNxUserGroupObj *>(object)->ResolveMembers(category);
    category->SetModified(1);
    store->SetObjectsModified(1);
    store->SetPolicyModified(1);
    if (!made.Save(object))
      return false;
  }
  return true;
}

bool UsersOfList(CRuleWizardNode *first, CNxObjectStore *store, CRwMadeObjects &made)
{
  for (CRuleWizardNode *n = first; n; n = n->m_next) {
    if (n->m_loopState == RWLOOP_GENERATOR || n->m_loopState == RWLOOP_DISCARDED)
      continue;
    int answer = n->m_answer < 0 ? 1 : n->m_answer;
    if (n->m_final ? !CreateUsersFrom(n->Answer(answer).users, store, made)
                   : !UsersOfList(n->SubList(answer), store, made))
      return false;
  }
  return true;
}

struct RuleChoice {
  std::set<std::string> keep;
  std::vector<NxSet *> drop;  // rule descriptions, not owned
};

std::string RuleKey(NxSet *description)
{
  const char *type = GetAttrString(description, NxAtom("rule_type"));
  const char *number = GetAttrString(description, NxAtom("rule_wiznum"));
  return std::string(type ? type : "") + "/" + (number ? number : "");
}

void Note(NxSet *rules, bool keep, RuleChoice &choice)
{
  for (int i = 0; rules && i < rules->Count(); ++i) {
    if (!rules->KeyAt(i).IsEmpty())
      continue;
    if (keep)
      choice.keep.insert(RuleKey(rules->ValueAt(i)));
    else
      choice.drop.push_back(rules->ValueAt(i));
  }
}

void ChooseRules(CRuleWizardNode *first, bool chosen, NxSet *variables, RuleChoice &choice)
{
  for (CRuleWizardNode *n = first; n; n = n->m_next) {
    if (!EvaluateCondition(variables, n->m_condition))
      n->m_answer = 1;
    // The rounds of a loop share their rules: the rounds given decide, not
    // the generator they were copied from.
    if (chosen && (n->m_loopState == RWLOOP_GENERATOR || n->m_loopState == RWLOOP_DISCARDED))
      continue;
    int answer = n->m_answer == 0 ? 0 : 1;
    if (n->m_final) {
      Note(n->Answer(answer).rules, chosen, choice);
      Note(n->Answer(1 - answer).rules, false, choice);
    } else {
      ChooseRules(n->SubList(answer), chosen, variables, choice);
      ChooseRules(n->SubList(1 - answer), false, variables, choice);
    }
  }
}

// The object wizards rebuild the automatic rules of the document's rule bases.
class DocRuleBases : public CNxAutoRuleBases {
public:
  explicit DocRuleBases(CNxRulesDoc *doc) : m_doc(doc) {}
  void UpdateAutomaticRules() override
  {
    for (int i = 0; m_doc && i < m_doc->GetRuleBaseCount(0); ++i)
      if (CNxRuleBase *base = dynamic_cast<CNxRuleBase *>(m_doc->GetRuleBase(i, 0)))
        base->UpdateAutomaticRules();
  }

private:
  CNxRulesDoc *m_doc;
};

}  // namespace

void CreateAnswerUsers(CRuleWizardNode *top)
{
  // The users are made one by one, as one change: a refusal stops there,
  // and those made before go back, here and on the server, in one box.
  CRwMadeObjects made(RwAnswerText(IDS_COMMAND_NEW, ""));
  UsersOfList(top, GetObjectStore(), made);
  made.End();
}

void DiscardTemplateObjects(CNxRulesDoc *doc, int alsoSaved, NxSet *keep)
{
  CNxObjectStore *store = GetObjectStore();
  if (!store)
    return;
  // The rules that go with an object, to be named: a rule the answers chose
  // must not vanish without a word.
  struct Dropped {
    std::string ruleBase;
    int row;
    std::string comment;
    std::vector<std::string> lacks;
  };
  std::vector<Dropped> dropped;
  store->DiscardWizardObjects(alsoSaved, keep, [doc, &dropped](const std::vector<CNxObject *> &discarded) {
    if (!doc)
      return;
    std::unordered_set<const CNxObject *> gone(discarded.begin(), discarded.end());
    bool changed = false;
    for (int i = 0; i < doc->GetRuleBaseCount(0); ++i) {
      CRuleBase *base = doc->GetRuleBase(i, 0);
      // The copy kept to revert to loses the same rules; one is named.
      bool named = base != doc->GetRevertCopy(0);
      for (int t = 0; base && t < base->GetTabCount(); ++t) {
        CRuleBaseTab *tab = base->GetTab(t);
        // Walked from the last row: each one goes before those of its tab.
        size_t firstOfTab = dropped.size();
        for (int row = tab->GetRuleCount() - 1; row >= 0; --row) {
          CNxRuleGeneral *rule = tab->GetRule(row);
          bool emptied = false;
          std::vector<std::string> lacks;
          for (int c = 0; rule && c < rule->GetCellCount(); ++c) {
            CRuleCell *cell = rule->GetCell(c);
            bool held = false;
            for (int at = cell->GetCount() - 1; at >= 0; --at)
              if (gone.count(cell->GetAt(at))) {
                lacks.insert(lacks.begin(), cell->GetAt(at)->GetName());
                cell->RemoveAt(at);
                held = true;
              }
            emptied = emptied || (held && cell->GetCount() == 0);
            changed = changed || held;
          }
          if (emptied) {
            // Numbered as the grid numbers its rules, from 1, as they stood;
            // the rule base only when it is not the one on show.
            if (named)
              dropped.insert(dropped.begin() + long(firstOfTab),
                             Dropped{base == doc->GetSelected(0) ? std::string() : std::string(base->GetName()),
                                     row + 1, std::string(rule->GetComment()), lacks});
            tab->DeleteRule(row);
          }
        }
      }
    }
    if (changed) {
      doc->MarkAllRulesChanged();
      doc->InvalidateAllViews(0);
    }
  });
  if (dropped.empty())
    return;
  std::string lines;
  for (const Dropped &d : dropped) {
    std::string objects;
    for (const std::string &name : d.lacks)
      if (objects.find("\"" + name + "\"") == std::string::npos)
        objects += (objects.empty() ? "" : ", ") + ("\"" + name + "\"");
    lines += "\n" + (d.ruleBase.empty() ? "Rule " : d.ruleBase + ", rule ") + std::to_string(d.row) +
             (d.comment.empty() ? "" : " (" + d.comment + ")") + ": " + objects;
  }
  CString text;
  AfxFormatString1(text, 61792, lines.c_str());
  AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

std::vector<NxSet *> RulesNotGiven(CRuleWizardNode *top, NxSet *variables)
{
  RuleChoice choice;
  ChooseRules(top, true, variables, choice);
  std::set<std::string> listed;
  std::vector<NxSet *> out;
  for (NxSet *description : choice.drop) {
    std::string key = RuleKey(description);
    if (!choice.keep.count(key) && listed.insert(key).second)
      out.push_back(description);
  }
  return out;
}

void RemoveRulesNotGiven(CRuleWizardNode *top, NxSet *variables, CRuleBase *ruleBase)
{
  auto *base = dynamic_cast<CNxRuleBase *>(ruleBase);
  if (!base)
    return;
  for (NxSet *description : RulesNotGiven(top, variables))
    base->RemoveWizardRule(description);
}

namespace {

// Every answer's objects as the tree was built, in tree order.
void NoteAnswerObjects(CRuleWizardNode *first,
                       std::vector<std::pair<CRuleWizardAnswer *, std::vector<CNxObject *>>> &out)
{
  for (CRuleWizardNode *n = first; n; n = n->m_next) {
    for (int a = 0; a < 2; ++a)
      if (!n->Answer(a).objects.empty())
        out.emplace_back(&n->Answer(a), n->Answer(a).objects);
    NoteAnswerObjects(n->m_yesList, out);
    NoteAnswerObjects(n->m_noList, out);
  }
}

// The template's rules name a template object whose place remembered answers
// gave a stored object: they name the stored object instead. A cell entry is
// the template object's own set (named by reference) or a leaf of its name.
void RenameInRules(NxSet *templateSet, const std::unordered_map<std::string, CNxObject *> &replaced)
{
  if (!templateSet || replaced.empty())
    return;
  // By their names now: a wizard may have renamed them.
  std::unordered_map<std::string, std::string> names;
  for (auto &[from, to] : replaced)
    names.emplace(from, to->GetName());
  const NxAtom ruleBaseKey("rule-base"), ruleKey("rule"), adtrKey("rule_adtr");
  for (int b = 0; b < templateSet->Count(); ++b) {
    if (!(templateSet->KeyAt(b) == ruleBaseKey))
      continue;
    NxSet *base = templateSet->ValueAt(b);
    for (int r = 0; r < base->Count(); ++r) {
      if (!(base->KeyAt(r) == ruleKey) && !(base->KeyAt(r) == adtrKey))
        continue;
      NxSet *rule = base->ValueAt(r);
      for (int c = 0; c < rule->Count(); ++c) {
        NxSet *cell = rule->ValueAt(c);
        bool any = false;
        for (int e = 0; e < cell->Count() && !any; ++e)
          any = cell->KeyAt(e).IsEmpty() && names.count(cell->ValueAt(e)->Name().Text());
        if (!any)
          continue;
        // Rebuilt in order: a set has no way to put a value in a place.
        std::vector<std::pair<NxAtom, NxSet *>> entries;
        for (int e = 0; e < cell->Count(); ++e) {
          NxSet *value = cell->ValueAt(e);
          auto to = cell->KeyAt(e).IsEmpty() ? names.find(value->Name().Text()) : names.end();
          entries.emplace_back(cell->KeyAt(e),
                               to != names.end() ? new NxSet(NxAtom(to->second.c_str())) : nxset_addref(value));
        }
        while (cell->Count() > 0)
          cell->RemoveAt(0);
        for (auto &[key, value] : entries) {
          bool fresh = value->RefCount() == 0;
          cell->Add(key, value);
          if (!fresh)
            nxset_release(value);
        }
      }
    }
  }
}

}  // namespace

CRuleBase *RunRuleBaseWizard(CNxRulesDoc *doc, NxSet *templateSet, int remember, CRuleWizardRunner &runner,
                             const CImportedNames *imported)
{
  NxSet *order = templateSet ? templateSet->Find(NxAtom("wizardorder")) : nullptr;
  CRuleWizardNode *tree = BuildQuestionTree(order, imported);
  // Template object name -> the object that stands in its place: the one the
  // import renamed (the template's name belongs to an object of the policy,
  // which the new rules must not name), or a stored object that the answers
  // put there.
  std::unordered_map<std::string, CNxObject *> replaced;
  CNxObjectStore *store = GetObjectStore();
  if (imported && store)
    for (const auto &[name, given] : *imported)
      if (CNxObject *object = store->FindObject(given.c_str()))
        replaced.emplace(name, object);
  if (remember) {
    std::vector<std::pair<CRuleWizardAnswer *, std::vector<CNxObject *>>> built;
    NoteAnswerObjects(tree, built);
    LoadOrSaveOrderFile(order, tree, RWORDER_READ, nullptr);
    for (auto &[answer, objects] : built)
      for (size_t i = 0; i < objects.size() && i < answer->objects.size(); ++i)
        if (objects[i] && answer->objects[i] && objects[i] != answer->objects[i])
          replaced.emplace(objects[i]->GetName(), answer->objects[i]);
  }
  MarkFirstPage(tree);
  NxSet *variables = nxset_addref(new NxSet(NxAtom("globalset")));
  DocRuleBases ruleBases(doc);
  RwWizardSavesUnanswered();
  CRuleWizardRun run(runner, variables, &ruleBases);
  int r = run.Walk(tree, RBWIZ_NEXT);
  CRuleBase *result = nullptr;
  // The connection went during the run (a save the close cut, or while a
  // page stood), or while the answers' users went: the close's boxes said
  // what its copy holds; the run stops there, and says what is in no copy
  // before anything more is asked. What the run saved stays.
  auto cut = [&] {
    if (doc)
      doc->SetModifiedFlag(0, 0);
    DiscardTemplateObjects(doc, 0, nullptr);
    RwAddWizardResources();
    AfxMessageBox(IDS_WIZ_STOPPED_BY_CLOSE, MB_OK | MB_ICONEXCLAMATION);
  };
  if (run.Cut() || run.WentSinceStart()) {
    cut();
  } else if (!run.Unanswered().IsEmpty()) {
    // What the run saved stays, as after a close; the objects it did not
    // describe go, and so do the answers.
    if (doc)
      doc->SetModifiedFlag(0, 0);
    DiscardTemplateObjects(doc, 0, nullptr);
    RwAddWizardResources();
    CString text;
    AfxFormatString1(text, IDS_WIZ_STOPPED_UNANSWERED, run.Unanswered());
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  } else if (r != RBWIZ_CANCEL) {
    // No step comes back to their wizards: the objects they completed keep
    // none of the pages' texts.
    for (CNxObject *object : run.ObjectsRun())
      if (!(object->GetFlags() & NXOBJ_WIZARD))
        RemoveWizardPageTexts(object->GetSet());
    CreateAnswerUsers(tree);
    if (run.WentSinceStart()) {
      cut();
      FreeQuestionTree(tree);
      nxset_release(variables);
      return nullptr;
    }
    RenameInRules(templateSet, replaced);
    result = doc ? doc->ParseRuleBases(0, templateSet, 1) : nullptr;
    if (result)
      RemoveRulesNotGiven(tree, variables, result);
    if (r == RBWIZ_NEXT && doc) {
      doc->MarkAllRulesChanged();
      LoadOrSaveOrderFile(order, tree, RWORDER_WRITE, &doc->GetOrderFiles());
    }
  } else {
    if (doc)
      doc->SetModifiedFlag(0, 0);
    DiscardTemplateObjects(doc, 1, nullptr);
  }
  FreeQuestionTree(tree);
  nxset_release(variables);
  return result;
}
