/*
 * Decides which tabs a property sheet shows by testing rules against an array of condition values
 * held in the sheet. Pages register with the sheet when given an owner, and the first UpdatePages
 * activates the registered pages, which lets them load their rules. Later updates evaluate the
 * registered pages again and rebuild the tab row only if a result differs from the last one. A
 * rule is a pair of conditions, include and exclude, each an OR of AND terms that the condition
 * owns and copies deeply. Tab rules come from a table of short strings parsed here. Setting a
 * value does not move tabs; UpdatePages must follow.
 */
#include "netobj/hostsheet.h"

#include <cstdarg>
#include <cstdlib>

#include "common/nxobjcategory.h"

// ------------------------------------------------------------ terms

CHostPageTerm::CHostPageTerm()
{
  // 13 is one past the last valid index, so an unset slot can never name a real condition value.
  for (int &slot : m_slots)
    slot = 13;
}

CHostPageTerm::CHostPageTerm(const CHostPageTerm &other) : CObject()
{
  *this = other;
}

CHostPageTerm &CHostPageTerm::operator=(const CHostPageTerm &other)
{
  for (int i = 0; i < HOST_CONDITION_COUNT; ++i)
    m_slots[i] = other.m_slots[i];
  m_last = other.m_last;
  return *this;
}

// An out-of-range index makes the term false before the array is read. A term with no used slots
// holds, because the loop finds nothing to refuse.
int CHostPageTerm::Holds(const int *values) const
{
  for (int i = 0; i <= m_last; ++i) {
    int index = m_slots[i];
    if (index < 0 || index >= HOST_CONDITION_COUNT || !values[index])
      return 0;
  }
  return 1;
}

CHostPageTerm *MakeConditionTerm(int first, ...)
{
  CHostPageTerm *term = new CHostPageTerm;
  term->m_slots[0] = first;
  term->m_last = 0;
  va_list args;
  va_start(args, first);
  // The bound stops reading after 13 indexes, so a full list needs no terminator. For example, (4,
  // 6, -1) fills slots 0 and 1 and leaves m_last at 1.
  while (term->m_last + 1 < HOST_CONDITION_COUNT) {
    int index = va_arg(args, int);
    if (index < 0 || index >= HOST_CONDITION_COUNT)
      break;
    term->m_slots[++term->m_last] = index;
  }
  va_end(args);
  return term;
}

// ------------------------------------------------------------ conditions

IMPLEMENT_DYNAMIC(CHostPageCondition, CObject)

CHostPageCondition::CHostPageCondition() = default;

CHostPageCondition::CHostPageCondition(CHostPageTerm *first, ...)
{
  m_defined = 1;
  if (!first) {
    m_empty = 1;
    return;
  }
  m_terms[0] = first;
  m_last = 0;
  va_list args;
  va_start(args, first);
  while (m_last + 1 < HOST_CONDITION_COUNT) {
    CHostPageTerm *term = va_arg(args, CHostPageTerm *);
    if (!term)
      break;
    m_terms[++m_last] = term;
  }
  va_end(args);
}

CHostPageCondition::CHostPageCondition(const CHostPageCondition &other) : CObject()
{
  Assign(other);
}

CHostPageCondition &CHostPageCondition::operator=(const CHostPageCondition &other)
{
  // Without this test, self-assignment would delete the very terms about to be copied.
  if (this != &other) {
    DeleteTerms();
    Assign(other);
  }
  return *this;
}

CHostPageCondition::~CHostPageCondition()
{
  DeleteTerms();
}

int CHostPageCondition::GetTermCount() const
{
  if (!m_defined)
    return -1;
  return m_empty ? 0 : m_last + 1;
}

CHostPageTerm *CHostPageCondition::CopyTerm(int i) const
{
  if (GetTermCount() <= 0 || i < 0 || i > m_last || !m_terms[i])
    return nullptr;
  return new CHostPageTerm(*m_terms[i]);
}

// An undefined condition counts -1 terms and an empty one 0, so the loop is skipped for both and
// neither holds.
int CHostPageCondition::AnyTermHolds(const int *values) const
{
  for (int i = 0; i < GetTermCount(); ++i)
    if (m_terms[i] && m_terms[i]->Holds(values))
      return 1;
  return 0;
}

void CHostPageCondition::DeleteTerms()
{
  for (CHostPageTerm *&term : m_terms) {
    delete term;
    term = nullptr;
  }
  m_last = -1;
}

void CHostPageCondition::Reset()
{
  DeleteTerms();
  m_defined = 1;
  m_empty = 1;
}

// Overwrites the term pointers without freeing them, so the target must hold no terms: the copy
// constructor starts with none, and operator= deletes them first.
void CHostPageCondition::Assign(const CHostPageCondition &other)
{
  m_defined = other.m_defined;
  m_empty = other.m_empty;
  m_last = -1;
  for (int i = 0; i < other.GetTermCount(); ++i) {
    m_terms[i] = other.m_terms[i] ? new CHostPageTerm(*other.m_terms[i]) : nullptr;
    m_last = i;
  }
}

// ------------------------------------------------------------ the sheet

IMPLEMENT_DYNAMIC(CNxPropertySheetHost, CNxPropertySheet)

CNxPropertySheetHost::CNxPropertySheetHost(UINT captionId, CWnd *parent, UINT selectPage, unsigned required)
    : CNxPropertySheet(captionId, parent, selectPage, required)
{
  ResetConditionState();
}

CNxPropertySheetHost::CNxPropertySheetHost(const char *caption, CWnd *parent, UINT selectPage, unsigned required)
    : CNxPropertySheet(caption, parent, selectPage, required)
{
  ResetConditionState();
}

void CNxPropertySheetHost::ResetConditionState()
{
  for (int &value : m_values)
    value = 0;
  m_activated = 0;
  m_count = 0;
  for (int i = 0; i < HOST_MAX_PAGES; ++i) {
    m_pages[i] = nullptr;
    m_lastShown[i] = 0;
  }
  m_initialPage = 0;
}

void CNxPropertySheetHost::RegisterPage(IHostPageConditions *page)
{
  // Registrations beyond HOST_MAX_PAGES are silently ignored. The sheet keeps only the pointer, so
  // the page must outlive its use here.
  if (m_count >= HOST_MAX_PAGES)
    return;
  m_pages[m_count] = page;
  m_lastShown[m_count] = 0;
  ++m_count;
}

void CNxPropertySheetHost::UpdatePages()
{
  // Activation runs once, so pages have to be registered before the first update for the sheet to
  // activate them.
  if (!m_activated) {
    for (int i = 0; i < m_count; ++i)
      m_pages[i]->ActivateConditions();
    m_activated = 1;
  }
  int shown[HOST_MAX_PAGES] = {};
  bool changed = false;
  for (int i = 0; i < m_count; ++i) {
    shown[i] = m_pages[i]->EvaluateConditions(m_values) ? 1 : 0;
    changed = changed || shown[i] != m_lastShown[i];
  }
  if (!changed)
    return;
  // Taking every shown conditional tab off and putting the shown ones back
  // keeps them in registration order, after the explicitly added pages.
  for (int i = 0; i < m_count; ++i) {
    // The last recorded result tells whether a conditional page is on the row now. Pages with
    // conditions disabled are skipped here and below, so they keep their place.
    if (m_lastShown[i] && m_pages[i]->AreConditionsEnabled()) {
      RemovePage(m_pages[i]->GetPage());
      ++m_removals;
    }
  }
  for (int i = 0; i < m_count; ++i) {
    if (shown[i] && m_pages[i]->AreConditionsEnabled()) {
      CPropertyPage *page = m_pages[i]->GetPage();
      AddPage(page);
      // A page that joins the row late still needs the object set the sheet is editing.
      if (CNxPropertyPage *nxPage = dynamic_cast<CNxPropertyPage *>(page))
        nxPage->set = set;
      ++m_additions;
    }
  }
  for (int i = 0; i < m_count; ++i)
    m_lastShown[i] = shown[i];
}

void CNxPropertySheetHost::SetInitialPage(int index)
{
  // The index is checked against the tabs present at the time of the call, so add pages first.
  // Zero is refused because it already means no choice.
  if (index > 0 && index < GetPageCount())
    m_initialPage = index;
}

BOOL CNxPropertySheetHost::OnInitDialog()
{
  BOOL result = CNxPropertySheet::OnInitDialog();
  if (m_initialPage)
    SetActivePage(m_initialPage);
  return result;
}

// ------------------------------------------------------------ pages

IMPLEMENT_DYNAMIC(CHostPropertyPage, CNxPropertyPage)

CHostPropertyPage::CHostPropertyPage(UINT templateId, IHostSheet *owner) : CNxPropertyPage(templateId)
{
  SetOwner(owner);
}

CHostPropertyPage::CHostPropertyPage(UINT templateId, UINT captionId, IHostSheet *owner)
    : CNxPropertyPage(templateId, captionId)
{
  SetOwner(owner);
}

void CHostPropertyPage::SetOwner(IHostSheet *owner)
{
  m_owner = owner;
  if (owner)
    owner->RegisterPage(this);
}

void CHostPropertyPage::ActivateConditions()
{
  // Must precede SetupConditions, since the setters ignore calls while conditions are disabled.
  m_enabled = 1;
  SetupConditions();
}

// Exclusion wins over everything, then the default, and the include terms count only for a page
// hidden by default. With "4&6;5&6" and exclude "8", values 4 and 6 show the page until 8 is set
// as well.
int CHostPropertyPage::EvaluateConditions(const int *values)
{
  if (!m_enabled)
    return 1;
  if (m_exclude.AnyTermHolds(values))
    return 0;
  if (m_showByDefault)
    return 1;
  return m_include.AnyTermHolds(values);
}

void CHostPropertyPage::SetIncludeCondition(CHostPageCondition condition)
{
  if (m_enabled)
    m_include = condition;
}

void CHostPropertyPage::SetExcludeCondition(CHostPageCondition condition)
{
  if (m_enabled)
    m_exclude = condition;
}

void CHostPropertyPage::SetShowByDefault(int flag)
{
  if (m_enabled)
    m_showByDefault = flag;
}

// Disabling discards the rule and leaves the page shown; enabling again does not bring the old
// rule back.
void CHostPropertyPage::EnableConditions(int flag)
{
  m_enabled = flag;
  if (!flag) {
    m_showByDefault = 1;
    m_include.Reset();
    m_exclude.Reset();
  }
}

// ------------------------------------------------------------ the tabs' rules

const HostTabRule kHostTabRules[HOSTTAB_COUNT] = {
    {167, 1, nullptr, "8"},                // Interfaces
    {233, 0, "7", "0;8"},                  // SNMP
    {371, 1, nullptr, "1;8;9"},            // address translation
    {521, 0, "4&6;5&6", "1;8;9;11"},       // Certificates
    {336, 1, nullptr, "1&2&3;8;9;11"},     // VPN
    {251, 0, "4", "1;8;9;11"},             // Authentication
    {409, 0, "4&10", "1;8;9;11"},          // Account Units
};

// Parses terms split by ";" and indexes split by "&": "4&6;5&6" becomes the terms (4, 6) and (5,
// 6). A piece that does not start with a number adds no term.
CHostPageCondition HostConditionFromText(const char *text)
{
  CHostPageCondition condition(static_cast<CHostPageTerm *>(nullptr));
  const char *p = text ? text : "";
  CHostPageTerm *terms[HOST_CONDITION_COUNT] = {};
  int count = 0;
  while (*p && count < HOST_CONDITION_COUNT) {
    int indexes[HOST_CONDITION_COUNT];
    int n = 0;
    for (;;) {
      char *end = nullptr;
      long value = strtol(p, &end, 10);
      if (end == p)
        break;
      if (n < HOST_CONDITION_COUNT)
        indexes[n++] = int(value);
      p = end;
      if (*p != '&')
        break;
      ++p;
    }
    if (n > 0) {
      // Missing indexes are passed as -1, which ends the list early; at most four indexes of a
      // term are used.
      CHostPageTerm *term = MakeConditionTerm(indexes[0], n > 1 ? indexes[1] : -1, n > 2 ? indexes[2] : -1,
                                              n > 3 ? indexes[3] : -1, -1);
      terms[count++] = term;
    }
    while (*p && *p != ';')
      ++p;
    if (*p == ';')
      ++p;
  }
  if (count == 0)
    return condition;
  // Ownership of the terms passes to the condition, which stops reading at the first null pointer.
  CHostPageCondition built(terms[0], count > 1 ? terms[1] : nullptr, count > 2 ? terms[2] : nullptr,
                           count > 3 ? terms[3] : nullptr, count > 4 ? terms[4] : nullptr,
                           static_cast<CHostPageTerm *>(nullptr));
  for (int i = 5; i < count; ++i)
    delete terms[i];  // no rule of the table has more than five terms
  return built;
}

// Works only once the page is activated, because the setters do nothing before that. An unknown
// tab number leaves the page's rule as it was.
void ApplyHostTabRule(CHostPropertyPage *page, int tab)
{
  if (tab < 0 || tab >= HOSTTAB_COUNT)
    return;
  const HostTabRule &rule = kHostTabRules[tab];
  page->SetShowByDefault(rule.showByDefault);
  page->SetIncludeCondition(HostConditionFromText(rule.include));
  page->SetExcludeCondition(HostConditionFromText(rule.exclude));
}

IMPLEMENT_DYNAMIC(CNxClusterPropertySheet, CNxPropertySheet)
