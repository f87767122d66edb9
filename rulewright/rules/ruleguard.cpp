#include "rules/ruleguard.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxgroupobj.h"
#include "common/nxiftarget.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "rules/addobjdlg.h"
#include "rules/model/nxrule.h"
#include "rules/model/rulebase.h"
#include "rules/model/rulecell.h"
#include "rules/model/ruletab.h"
#include "rules/objrefs.h"
#include "rules/res/rwanswerres.h"
#include "rules/rulesview.h"

namespace {

// Deeper nesting of groups than this is not followed (a group read from a
// file may name itself through others).
constexpr int kGroupDepth = 32;

// An object as a cell names it: its category and name, so that a service
// and a host of one name stay apart. Its name is what follows the '/'.
std::string KeyOf(CNxObject *object)
{
  char category[2 * sizeof(void *) + 4];
  std::snprintf(category, sizeof category, "%p", static_cast<void *>(object->GetCategory()));
  // An interface target has no name of its own: it is its gateway's
  // interface in one direction, as the cell shows it.
  if (auto *target = dynamic_cast<CInterfaceTargetObj *>(object)) {
    CNxObject *gateway = target->GetGateway();
    std::string shown = gateway && gateway->GetName() ? gateway->GetName() : "";
    const std::string interface = target->GetInterfaceName().GetString();
    if (shown != interface)
      shown += "." + interface;
    return std::string(category) + "/" + shown;
  }
  const char *name = object->GetName();
  return std::string(category) + "/" + (name ? name : "");
}

std::string NameOf(const std::string &key) { return key.substr(key.find('/') + 1); }

// Each group's members, nested groups expanded, sorted: read once per look
// at the rules, however many cells name the group.
using GroupLeaves = std::unordered_map<std::string, std::vector<std::string>>;

// A look at the rules: the groups' members, and the object each name read
// was (the first of that name), so that a rename followed later renames
// only what named that object.
struct Look {
  GroupLeaves groups;
  std::unordered_map<std::string, const CNxObject *> objects;
  const std::string &Named(CNxObject *object)
  {
    std::string key = KeyOf(object);
    return objects.emplace(std::move(key), object).first->first;
  }
};

const std::vector<std::string> &LeavesOf(CNxGroupObj *group, Look &look, int depth)
{
  GroupLeaves &memo = look.groups;
  const std::string key = look.Named(group);
  auto found = memo.find(key);
  if (found != memo.end())
    return found->second;
  // Entered before its members are read: a group that names itself through
  // others reads as what was found of it so far.
  memo[key];
  std::vector<std::string> gathered;
  CObList &members = group->GetMembers();
  for (POSITION pos = members.GetHeadPosition(); pos;) {
    auto *member = static_cast<CNxObject *>(members.GetNext(pos));
    if (!member)
      continue;
    auto *inner = dynamic_cast<CNxGroupObj *>(member);
    if (inner && depth < kGroupDepth) {
      const std::vector<std::string> &more = LeavesOf(inner, look, depth + 1);
      gathered.insert(gathered.end(), more.begin(), more.end());
    } else {
      gathered.push_back(look.Named(member));
    }
  }
  std::sort(gathered.begin(), gathered.end());
  gathered.erase(std::unique(gathered.begin(), gathered.end()), gathered.end());
  // memo may have grown meanwhile; its entries stay where they are.
  memo[key] = std::move(gathered);
  return memo[key];
}

bool IsTranslated(RuleCellRole role)
{
  return role == RULECELL_TRANSLATED_SOURCE || role == RULECELL_TRANSLATED_DESTINATION ||
         role == RULECELL_TRANSLATED_SERVICE;
}

// What a cell chooses: its elements, whether it leaves them out, whether
// it reads everything (empty, or naming Any, or All of the modules).
struct CellSeen {
  RuleCellRole role = RULECELL_NONE;
  bool negate = false;
  bool everything = false;
  std::vector<std::string> elements;  // in the cell's order
  std::vector<std::string> groups;    // the elements that are groups
};

CellSeen SeeCell(CRuleCell *cell, RuleCellRole role, Look &look)
{
  CellSeen seen;
  seen.role = role;
  seen.negate = cell->IsNegate() != 0;
  for (int i = 0; i < cell->GetCount(); ++i) {
    CNxObject *object = cell->GetAt(i);
    if (!object)
      continue;
    const std::string name = NameOf(KeyOf(object));
    if (!IsTranslated(role) && (name == "Any" || (role == RULECELL_INSTALL_ON && name == "All")))
      seen.everything = true;
    seen.elements.push_back(look.Named(object));
    if (auto *group = dynamic_cast<CNxGroupObj *>(object)) {
      LeavesOf(group, look, 0);
      seen.groups.push_back(seen.elements.back());
    }
  }
  seen.everything = seen.everything || seen.elements.empty();
  return seen;
}

// The rules a look reads: the person's own. The editor's own rules (made
// from objects, implied, global) follow from what made them.
bool Judged(CNxRuleGeneral *rule)
{
  if (!rule || rule->IsImplied() || rule->IsGlobalRule() || rule->IsPlaceHolder())
    return false;
  auto *translation = dynamic_cast<CNxRuleAdTr *>(rule);
  return !translation || !translation->IsAutomatic();
}

std::vector<CellSeen> SeeRule(CNxRuleGeneral *rule, Look &look)
{
  std::vector<CellSeen> cells(size_t(rule->GetCellCount()));
  for (int i = 0; i < rule->GetCellCount(); ++i) {
    const RuleCellRole role = rule->CellRole(i);
    if (role != RULECELL_NONE && rule->GetCell(i))
      cells[size_t(i)] = SeeCell(rule->GetCell(i), role, look);
  }
  return cells;
}

// The sorted members a cell's elements take in, groups expanded.
std::vector<std::string> TakenIn(const CellSeen &cell, const GroupLeaves &memo)
{
  std::vector<std::string> keys;
  for (const std::string &element : cell.elements) {
    auto group = std::find(cell.groups.begin(), cell.groups.end(), element) != cell.groups.end()
                     ? memo.find(element)
                     : memo.end();
    if (group != memo.end())
      keys.insert(keys.end(), group->second.begin(), group->second.end());
    else
      keys.push_back(element);
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

// What of a that b lacks, by name.
std::vector<std::string> Beyond(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
  std::vector<std::string> more;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(more));
  return more;
}

CString Joined(const std::vector<std::string> &keys, bool negate)
{
  CString text;
  for (const std::string &key : keys) {
    if (!text.IsEmpty())
      text += ", ";
    if (negate)
      text += "not ";
    text += NameOf(key).c_str();
  }
  return text;
}

CString CellWord(RuleCellRole role) { return RwAnswerText(IDS_RULE_CELL_SOURCE + UINT(role - RULECELL_SOURCE), ""); }

// What a cell that holds nothing reads.
CString EverythingWord(RuleCellRole role)
{
  return RwAnswerText(role == RULECELL_INSTALL_ON ? IDS_RULE_CELL_READS_ALL
                      : IsTranslated(role)        ? IDS_RULE_CELL_READS_ORIGINAL
                                                  : IDS_RULE_CELL_READS_ANY,
                      "");
}

CString Reading(const CellSeen &cell)
{
  return cell.elements.empty() ? EverythingWord(cell.role) : Joined(cell.elements, cell.negate);
}

// Whether the cell now takes in more than it did; its words when it does.
bool Widened(const CellSeen &was, const GroupLeaves &wasMemo, const CellSeen &now, const GroupLeaves &nowMemo,
             CString &words)
{
  if (was.role == RULECELL_NONE)
    return false;
  const CString cell = CellWord(was.role);
  auto readsNow = [&] {
    words = RwAnswerText(IDS_RULE_CELL_WOULD_READ, cell, Reading(now)) + " " +
            RwAnswerText(IDS_RULE_CELL_INSTEAD_OF, Reading(was));
    return true;
  };
  const bool sameElements = was.elements == now.elements;
  if (!was.negate) {
    // A translated cell that held one object and now holds none translates
    // no more: it reads Original, which the person never chose.
    if (was.everything && !IsTranslated(was.role))
      return false;
    if (was.elements.empty())
      return false;
    if (now.negate)
      return false;
    if (now.everything)
      return readsNow();
    const std::vector<std::string> more = Beyond(TakenIn(now, nowMemo), TakenIn(was, wasMemo));
    if (more.empty())
      return false;
    if (!sameElements)
      return readsNow();
    words = RwAnswerText(IDS_RULE_CELL_TAKES_IN_MORE, RwAnswerText(IDS_RULE_CELL_READING, cell, Reading(now)),
                         Joined(more, false));
    return true;
  }
  if (!now.negate || now.everything)
    return readsNow();
  const std::vector<std::string> less = Beyond(TakenIn(was, wasMemo), TakenIn(now, nowMemo));
  if (less.empty())
    return false;
  if (!sameElements)
    return readsNow();
  words = RwAnswerText(IDS_RULE_CELL_LEAVES_OUT_LESS, RwAnswerText(IDS_RULE_CELL_READING, cell, Reading(now)),
                       Joined(less, false));
  return true;
}

// The words of the rules the guards left out, for the box that tells of
// the late outcome.
std::vector<CString> &RulesLeftOut()
{
  static std::vector<CString> left;
  return left;
}

CString TabWords(CRuleBase *base, int tab, bool shown)
{
  CString title;
  if (!AfxLoadString(base->GetTabTitle(tab), title) || title.IsEmpty())
    title = base->GetName();
  return shown ? title : RwAnswerText(IDS_TAB_IN_RULE_BASE, title, base->GetName());
}

// A rule as the grid shows it: its number in its level, or the path of
// names of a named kind's rule ("Office\Mail").
CString RuleWords(CNxRuleGeneral *rule, int row, const CString &path)
{
  const CString name = rule->RuleName();
  if (name.IsEmpty())
    return CString(std::to_string(row + 1).c_str());
  return path.IsEmpty() ? name : path + "\\" + name;
}

}  // namespace

struct CRwRuleMeaningGuard::Seen {
  struct Rule {
    WORD id;
    std::vector<CellSeen> cells;
  };
  std::unordered_map<const CNxRuleGeneral *, Rule> rules;
  Look look;
};

namespace {

// Every rule of every level of a tab: visit(rule, row, level, path of the
// named rules above it).
template <class Visit>
void EachRule(CRuleBaseTab *level, const CString &path, int depth, Visit &&visit)
{
  for (int row = 0; level && row < level->GetRuleCount(); ++row)
    if (CNxRuleGeneral *rule = level->GetRule(row)) {
      visit(rule, row, level, path);
      if (CRuleBaseTab *under = rule->SubRuleLevel(); under && depth < kGroupDepth)
        EachRule(under, RuleWords(rule, row, path), depth + 1, visit);
    }
}

// The rule bases the person edits: a revert copy ("_Active") is what was
// installed, kept as it was for a revert, and follows a removal as it
// always has.
template <class Visit>
void EachTab(CRuleBaseSource *source, Visit &&visit)
{
  for (int kind = 0; source && kind < 3; ++kind)
    for (int i = 0; i < source->GetRuleBaseCount(kind); ++i)
      if (CRuleBase *base = source->GetRuleBaseAt(kind, i); base && strcasecmp(base->GetName(), "_Active") != 0)
        for (int t = 0; t < base->GetTabCount(); ++t)
          visit(kind, base, t);
}

}  // namespace

CRwRuleMeaningGuard::CRwRuleMeaningGuard(CRuleBaseSource *source)
    : m_source(source), m_before(std::make_unique<Seen>())
{
  EachTab(source, [this](int, CRuleBase *base, int t) {
    EachRule(base->GetTab(t), CString(), 0, [this](CNxRuleGeneral *rule, int, CRuleBaseTab *, const CString &) {
      if (Judged(rule) && !rule->IsDisabled())
        m_before->rules[rule] = Seen::Rule{rule->GetRuleId(), SeeRule(rule, m_before->look)};
    });
  });
}

CRwRuleMeaningGuard::~CRwRuleMeaningGuard() = default;

namespace {

// The rules of a level and every level under them, for the box: each
// goes with the rule above it.
void NoteGoingWith(CRuleBaseTab *level, const CString &path, const CString &head, const CString &tab,
                   std::vector<CString> &lines, int depth)
{
  EachRule(level, path, depth, [&](CNxRuleGeneral *rule, int row, CRuleBaseTab *, const CString &above) {
    lines.push_back(RwAnswerText(IDS_RULE_OF_TAB, RuleWords(rule, row, above), tab) + ": " +
                    RwAnswerText(IDS_RULE_LEFT_OUT_WITH, head));
  });
}

}  // namespace

int CRwRuleMeaningGuard::LeaveOutWidened()
{
  const std::vector<CNxRulesView *> grids = RwRulesDocGrids();
  CRwCurrentRulesKept kept(grids);
  Look now;
  int leftOut = 0;
  bool changed[3] = {}, shownChanged[3] = {};
  EachTab(m_source, [&](int kind, CRuleBase *base, int t) {
    const bool shown = base == m_source->GetSelectedRuleBase(kind);
    const CString tab = TabWords(base, t, shown);
    // Level by level, each rule judged before it or its level changes:
    // the rows to leave out go once the level has been read, from the last.
    std::vector<std::pair<CRuleBaseTab *, std::vector<int>>> going;
    std::vector<CString> lines;
    std::unordered_set<const CNxRuleGeneral *> under;  // rules going with one above
    auto visit = [&](CNxRuleGeneral *rule, int row, CRuleBaseTab *level, const CString &path) {
      if (under.count(rule))
        return;
      auto was = m_before->rules.find(rule);
      if (was == m_before->rules.end() || was->second.id != rule->GetRuleId() || !Judged(rule) ||
          rule->IsDisabled())
        return;
      const std::vector<CellSeen> cells = SeeRule(rule, now);
      CString words;
      for (size_t i = 0; i < cells.size() && i < was->second.cells.size(); ++i)
        if (Widened(was->second.cells[i], m_before->look.groups, cells[i], now.groups, words))
          break;
      if (words.IsEmpty())
        return;
      const CString name = RuleWords(rule, row, path);
      CString line = RwAnswerText(IDS_RULE_OF_TAB, name, tab);
      if (!rule->GetComment().IsEmpty())
        line += " (" + rule->GetComment() + ")";
      lines.push_back(line + ": " + words);
      if (CRuleBaseTab *sub = rule->SubRuleLevel()) {
        NoteGoingWith(sub, name, name, tab, lines, 1);
        EachRule(sub, name, 1, [&under](CNxRuleGeneral *inner, int, CRuleBaseTab *, const CString &) {
          under.insert(inner);
        });
      }
      if (going.empty() || going.back().first != level)
        going.emplace_back(level, std::vector<int>());
      going.back().second.push_back(row);
    };
    EachRule(base->GetTab(t), CString(), 0, visit);
    // The deepest levels first: a level goes with its rule, never before.
    for (auto level = going.rbegin(); level != going.rend(); ++level)
      for (auto row = level->second.rbegin(); row != level->second.rend(); ++row) {
        level->first->DeleteRule(*row);
        ++leftOut;
        changed[kind] = true;
        shownChanged[kind] = shownChanged[kind] || shown;
      }
    RulesLeftOut().insert(RulesLeftOut().end(), lines.begin(), lines.end());
  });
  for (int kind = 0; kind < 3; ++kind) {
    if (changed[kind])
      m_source->SetKindModified(kind);
    if (shownChanged[kind])
      m_source->SelectedRulesChanged(kind);
  }
  return leftOut;
}

namespace {

// A name as a rename of oldKey's object to newKey reads it: the object
// itself, or a name made of it (a user group's access "ops@Any", or one
// given at it).
std::string Renamed(const std::string &key, const std::string &oldKey, const std::string &newKey)
{
  if (key == oldKey)
    return newKey;
  const std::string name = NameOf(key), oldName = NameOf(oldKey), newName = NameOf(newKey);
  const std::string head = key.substr(0, key.size() - name.size());
  if (name.size() > oldName.size() && name.compare(0, oldName.size() + 1, oldName + "@") == 0)
    return head + newName + name.substr(oldName.size());
  if (name.size() > oldName.size() &&
      name.compare(name.size() - oldName.size() - 1, std::string::npos, "@" + oldName) == 0)
    return head + name.substr(0, name.size() - oldName.size()) + newName;
  return key;
}

}  // namespace

void CRwRuleMeaningGuard::FollowRename(CNxObject *object, const char *oldName)
{
  if (!object || !oldName || !object->GetName() || strcmp(oldName, object->GetName()) == 0)
    return;
  const std::string newKey = KeyOf(object);
  const std::string oldKey = newKey.substr(0, newKey.find('/') + 1) + oldName;
  Look &look = m_before->look;
  // What was read under the old name was another object (one put back
  // beside the renamed one, which keeps the name): it is not renamed.
  if (auto seen = look.objects.find(oldKey); seen != look.objects.end() && seen->second != object)
    return;
  auto rename = [&](std::vector<std::string> &keys, bool sorted) {
    for (std::string &key : keys)
      key = Renamed(key, oldKey, newKey);
    if (sorted) {
      std::sort(keys.begin(), keys.end());
      keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    }
  };
  for (auto &[rule, seen] : m_before->rules)
    for (CellSeen &cell : seen.cells) {
      rename(cell.elements, false);
      rename(cell.groups, false);
    }
  GroupLeaves groups;
  for (auto &[key, leaves] : look.groups) {
    rename(leaves, true);
    groups[Renamed(key, oldKey, newKey)] = std::move(leaves);
  }
  look.groups.swap(groups);
  std::unordered_map<std::string, const CNxObject *> objects;
  for (const auto &[key, seen] : look.objects)
    objects.emplace(Renamed(key, oldKey, newKey), seen);
  look.objects.swap(objects);
}

namespace {

// The outermost guard standing (its change under way), and how many stand.
CRwRuleMeaningGuard *&StandingGuard()
{
  static CRwRuleMeaningGuard *guard = nullptr;
  return guard;
}

int &GuardsStanding()
{
  static int standing = 0;
  return standing;
}

}  // namespace

int RwChangeRulesGuarded(const std::function<void()> &change)
{
  if (GuardsStanding() > 0) {
    change();
    return 0;
  }
  CRwRuleMeaningGuard guard(RwGetRuleBaseSource());
  ++GuardsStanding();
  StandingGuard() = &guard;
  change();
  StandingGuard() = nullptr;
  --GuardsStanding();
  return guard.LeaveOutWidened();
}

void RwGuardFollowsRename(CNxObject *object, const char *oldName)
{
  if (CRwRuleMeaningGuard *guard = StandingGuard())
    guard->FollowRename(object, oldName);
}

void RwTellRulesLeftOutBy(const CString &headline)
{
  if (GuardsStanding() > 0 || RulesLeftOut().empty())
    return;
  const CString leftOut = RwTakeRulesLeftOutText();
  // The rules behind the box show what it says.
  RwRedrawRuleGrids();
  AfxMessageBox(headline + leftOut, MB_OK | MB_ICONWARNING);
}

CString RwTakeRulesLeftOutText()
{
  std::vector<CString> left;
  left.swap(RulesLeftOut());
  if (left.empty())
    return CString();
  CString lines;
  for (const CString &line : left)
    lines += "\n" + line;
  return "\n\n" + RwAnswerText(IDS_RULES_LEFT_OUT_BY_TAKE_BACK, lines);
}
