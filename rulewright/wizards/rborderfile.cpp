#include "wizards/rborderfile.h"

#include "rules/model/plainname.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "rules/model/rulemodelhost.h"
#include "wizards/rbquestion.h"

namespace {

const char kLoopMark[] = "**_loop_**";
const char kPoolMark[] = "**_pool_**";
// A file that asks for more rounds of one loop than this is taken as damaged:
// every round copies the loop's template objects into the store.
constexpr int kMaxLoopInstances = 100;

// The base name, or empty when the list names no file or a name that is not
// a plain one in the current folder.
std::string BaseName(NxSet *list)
{
  const char *name = list ? GetAttrString(list, NxAtom("orderfile")) : nullptr;
  if (!NxIsPlainFileName(name))
    return std::string();
  return name;
}

bool Readable(const std::string &path)
{
  FILE *f = fopen(path.c_str(), "r");
  if (!f)
    return false;
  fclose(f);
  return true;
}

// Items of an answer file, one ahead.
class OrderReader {
public:
  explicit OrderReader(FILE *f) : m_file(f) {}
  bool Damaged() const { return m_damaged; }
  bool Stopped() const { return m_damaged || (m_atEnd && !m_hasPeek); }
  void SetDamaged() { m_damaged = true; }

  // The next word; false at the end or when the file is damaged.
  bool Word(std::string &out)
  {
    if (!Fill())
      return false;
    out.swap(m_peek);
    m_hasPeek = false;
    return true;
  }
  // An integer when the next item is one (consumed); otherwise nothing is consumed.
  bool TryInt(int &out)
  {
    if (!Fill() || !ParseInt(m_peek, out))
      return false;
    m_hasPeek = false;
    return true;
  }
  static bool ParseInt(const std::string &text, int &out)
  {
    if (text.empty())
      return false;
    errno = 0;
    char *end = nullptr;
    long v = strtol(text.c_str(), &end, 10);
    if (*end || errno || v < INT_MIN || v > INT_MAX || !(isdigit((unsigned char)text[0]) || text[0] == '-'))
      return false;
    out = (int)v;
    return true;
  }

private:
  bool Fill()
  {
    if (m_hasPeek)
      return true;
    if (m_damaged || m_atEnd)
      return false;
    int c;
    do
      c = fgetc(m_file);
    while (c != EOF && isspace(c));
    if (c == EOF) {
      m_atEnd = true;
      return false;
    }
    m_peek.clear();
    while (c != EOF && !isspace(c)) {
      if ((int)m_peek.size() == kMaxOrderWord) {
        m_damaged = true;
        return false;
      }
      m_peek.push_back((char)c);
      c = fgetc(m_file);
    }
    if (c == EOF)
      m_atEnd = true;
    m_hasPeek = true;
    return true;
  }

  FILE *m_file;
  std::string m_peek;
  bool m_hasPeek = false;
  bool m_atEnd = false;
  bool m_damaged = false;
};

void ReadObjects(OrderReader &r, CRuleWizardNode *node)
{
  int count = 0;
  if (!r.TryInt(count)) {
    if (!r.Stopped())
      r.SetDamaged();
    return;
  }
  // The writer never writes more names than an answer holds objects.
  if (count < 0 || count > kRuleWizardMaxObjects) {
    r.SetDamaged();
    return;
  }
  CRuleWizardAnswer &answer = node->Answer(node->ChosenAnswer());
  CNxObjectStore *store = GetObjectStore();
  for (int i = 0; i < count; ++i) {
    std::string word;
    if (!r.Word(word))
      return;
    if (i >= (int)answer.objects.size() || word == answer.objects[i]->GetName())
      continue;
    // Only an object of the same category may stand in for the template's.
    CNxObject *named = store ? store->FindObject(word.c_str()) : nullptr;
    if (named && named->GetCategory() == answer.objects[i]->GetCategory()) {
      answer.objects[i] = named;
    } else {
      CString text;
      AfxFormatString1(text, 61763, word.c_str());
      AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
    }
  }
}

void ReadList(OrderReader &r, CRuleWizardNode *first);

// What follows an answer: a final node's objects, a non-final node's sub-list.
void ReadAfterAnswer(OrderReader &r, CRuleWizardNode *node)
{
  if (node->m_final)
    ReadObjects(r, node);
  else
    ReadList(r, node->SubList(node->ChosenAnswer()));
}

bool ValidAnswer(CRuleWizardNode *node, int value) { return node->IsOptionNode() || value == 0 || value == 1; }

// A loop block from the generator; returns the node the list continues after.
CRuleWizardNode *ReadLoop(OrderReader &r, CRuleWizardNode *generator)
{
  std::string word;
  if (!r.Word(word))
    return generator;
  if (strcasecmp(word.c_str(), kLoopMark) != 0) {
    r.SetDamaged();
    return generator;
  }
  CRuleWizardNode *current = generator;
  int rounds = 0;
  for (;;) {
    if (!r.Word(word)) {
      // No end marker before the end of the file.
      r.SetDamaged();
      break;
    }
    if (strcasecmp(word.c_str(), kPoolMark) == 0)
      break;
    int answer = 0;
    if (!OrderReader::ParseInt(word, answer) || !ValidAnswer(generator, answer) ||
        ++rounds > kMaxLoopInstances) {
      r.SetDamaged();
      break;
    }
    CRuleWizardNode *instance = ExpandLoop(current);
    if (!instance) {
      r.SetDamaged();
      break;
    }
    current = instance;
    current->m_answer = answer;
    ReadAfterAnswer(r, current);
    if (r.Damaged())
      break;
  }
  if (current != generator)
    current->m_loopAnswer = 1;
  return current;
}

void ReadList(OrderReader &r, CRuleWizardNode *first)
{
  for (CRuleWizardNode *n = first; n && !r.Stopped(); n = n->m_next) {
    int value = 0;
    bool read = r.TryInt(value);
    if (read) {
      if (!ValidAnswer(n, value)) {
        r.SetDamaged();
        return;
      }
      n->m_answer = value;
    }
    if (n->m_loopState == RWLOOP_GENERATOR) {
      n = ReadLoop(r, n);
      continue;
    }
    if (n->m_loopState != RWLOOP_NONE)
      continue;
    if (n->m_final && n->IsOptionNode()) {
      if (read && n->m_optionValues)
        SetAttrInt(n->m_optionValues, NxAtom("default"), value);
    } else {
      ReadAfterAnswer(r, n);
    }
    if (r.Damaged())
      return;
  }
}

// ---- writing

void WriteList(FILE *f, CRuleWizardNode *first);

void WriteObjects(FILE *f, CRuleWizardNode *node)
{
  CRuleWizardAnswer &answer = node->Answer(node->ChosenAnswer());
  fprintf(f, "%d\n", (int)answer.objects.size());
  for (CNxObject *object : answer.objects)
    fprintf(f, "%s\n", object->GetName());
}

void WriteAnswered(FILE *f, CRuleWizardNode *node)
{
  fprintf(f, "%d\n", node->ChosenAnswer());
  if (node->m_final)
    WriteObjects(f, node);
  else
    WriteList(f, node->SubList(node->ChosenAnswer()));
}

void WriteList(FILE *f, CRuleWizardNode *first)
{
  CRuleWizardNode *n = first;
  while (n) {
    if (n->m_loopState != RWLOOP_NONE) {
      if (n->m_loopState == RWLOOP_GENERATOR) {
        fprintf(f, "%s\n", kLoopMark);
        n = n->m_next;
      }
      for (; n && n->m_loopState >= RWLOOP_INSTANCE; n = n->m_next)
        if (n->m_loopState != RWLOOP_DISCARDED)
          WriteAnswered(f, n);
      fprintf(f, "%s\n", kPoolMark);
      continue;
    }
    if (n->m_final && n->IsOptionNode()) {
      // A node whose page was never shown has no mask: none checked.
      const char *mask = n->m_optionValues ? GetAttrString(n->m_optionValues, NxAtom("default")) : nullptr;
      int value = 0;
      fprintf(f, "%d\n", mask && OrderReader::ParseInt(mask, value) ? value : 0);
    } else {
      WriteAnswered(f, n);
    }
    n = n->m_next;
  }
}

}  // namespace

bool HasOrderFile(NxSet *list)
{
  std::string base = BaseName(list);
  if (base.empty())
    return false;
  return Readable(base + ".order") || Readable(base + ".order.sav");
}

int LoadOrSaveOrderFile(NxSet *list, CRuleWizardNode *tree, int mode, CWizardOrderFiles *pending)
{
  std::string base = BaseName(list);
  if (base.empty())
    return 1;
  std::string committed = base + ".order";
  if (mode == RWORDER_READ) {
    FILE *f = fopen(committed.c_str(), "r");
    if (!f)
      f = fopen((committed + ".sav").c_str(), "r");
    if (!f)
      return 1;
    OrderReader reader(f);
    ReadList(reader, tree);
    fclose(f);
    return reader.Damaged() ? 0 : 1;
  }
  FILE *f = fopen((committed + ".sav").c_str(), "w");
  if (pending && pending->GetCount() < kMaxPendingOrderFiles)
    pending->Add(committed.c_str());
  if (!f)
    return 1;
  WriteList(f, tree);
  fclose(f);
  return 1;
}
