/*
 * Turns a query text into a tree of nodes and evaluates that tree against one set. NextToken cuts
 * the text, and the ParseOr, ParseAnd, ParseNot and ParsePrimary descent, one method per
 * precedence level, builds the nodes. These methods share m_pos and m_tokenStart, so reading a
 * token and stepping back over it must alternate: only the latest token can be returned. Each
 * parent node owns its operands, and a failed parse frees what it had built.
 */
#include "common/nxquery.h"

#include <cctype>
#include <vector>

#include "nxset/nxset.h"

namespace {

// Folds only A to Z, so the result doesn't depend on the locale and bytes above 127 must match
// exactly. The end test comes after the comparison: a shorter string meets its terminator against
// a letter and differs.
bool EqualNoCase(const char *a, const char *b)
{
  for (;; ++a, ++b) {
    unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
    if (x >= 'A' && x <= 'Z')
      x = (unsigned char)(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z')
      y = (unsigned char)(y - 'A' + 'a');
    if (x != y)
      return false;
    if (!x)
      return true;
  }
}

}  // namespace

int CNxQueryStringNode::Evaluate(NxSet *, CNxQueryValue &value)
{
  value.kind = 1;
  value.text = m_text;
  return 1;
}

// Takes over both nodes.
CNxQueryEqualNode::CNxQueryEqualNode(CNxQueryStringNode *name, CNxQueryStringNode *value)
    : m_name(name), m_value(value), m_key(name->Text().GetString())
{
}

CNxQueryEqualNode::~CNxQueryEqualNode()
{
  delete m_name;
  delete m_value;
}

int CNxQueryEqualNode::Evaluate(NxSet *set, CNxQueryValue &value)
{
  value.kind = 0;
  value.truth = 0;
  // Without a set the comparison is false but still succeeds, so a "!" around it gives true.
  if (!set)
    return 1;
  const char *wanted = m_value->Text().GetString();
  NxSetIter it(set, m_key);
  // An attribute may occur several times and one matching value is enough; with none the answer
  // stays false.
  while (NxSet *v = it.Next()) {
    if (EqualNoCase(v->Name().Text(), wanted)) {
      value.truth = 1;
      break;
    }
  }
  return 1;
}

CNxQueryNotNode::~CNxQueryNotNode() { delete m_operand; }

int CNxQueryNotNode::Evaluate(NxSet *set, CNxQueryValue &value)
{
  if (!m_operand->Evaluate(set, value))
    return 0;
  value.kind = 0;
  value.truth = !value.truth;
  return 1;
}

CNxQueryBinaryNode::~CNxQueryBinaryNode()
{
  // Unlink the left spine first so that deleting a long chain never recurses
  // more deeply than the nesting of its right operands.
  CNxQueryNode *n = m_left;
  m_left = nullptr;
  while (n) {
    auto *b = dynamic_cast<CNxQueryBinaryNode *>(n);
    if (!b) {
      delete n;
      break;
    }
    CNxQueryNode *next = b->m_left;
    // Unlinked before the delete, so b's own destructor finds no left side and frees only its
    // right operand.
    b->m_left = nullptr;
    delete b;
    n = next;
  }
  delete m_right;
}

int CNxQueryBinaryNode::Evaluate(NxSet *set, CNxQueryValue &value)
{
  // The spine from this node down its left operands, innermost last.
  CNxQueryBinaryNode *inline_spine[16];
  std::vector<CNxQueryBinaryNode *> more;
  int count = 0;
  CNxQueryNode *leaf = this;
  while (auto *b = dynamic_cast<CNxQueryBinaryNode *>(leaf)) {
    if (count < 16)
      inline_spine[count] = b;
    else
      more.push_back(b);
    ++count;
    leaf = b->m_left;
  }
  if (!leaf->Evaluate(set, value))
    return 0;
  // Runs from the innermost operator outwards, with value holding the result so far. For a & b | c
  // with a false, "&" is decided and skips b, then "|" is undecided and takes its truth from c.
  for (int i = count - 1; i >= 0; --i) {
    CNxQueryBinaryNode *b = i < 16 ? inline_spine[i] : more[size_t(i - 16)];
    int decided = b->m_isOr ? value.truth != 0 : value.truth == 0;
    if (decided) {
      value.kind = 0;
      continue;
    }
    if (!b->m_right->Evaluate(set, value))
      return 0;
  }
  return 1;
}

int CNxQueryConstNode::Evaluate(NxSet *, CNxQueryValue &value)
{
  value.kind = 0;
  value.truth = m_truth;
  return 1;
}

CNxQuery::CNxQuery(const char *text) : m_text(text) {}

CNxQuery::~CNxQuery() { delete m_root; }

int CNxQuery::NextToken(CNxQueryToken &token)
{
  const char *s = m_text.GetString();
  int n = m_text.GetLength();
  // Recorded before the blanks are skipped, so StepBack makes the next call read the same token
  // again.
  m_tokenStart = m_pos;
  while (m_pos < n && s[m_pos] == ' ')
    ++m_pos;
  token.text.Empty();
  token.character = 0;
  if (m_pos >= n) {
    token.kind = 3;
    return 1;
  }
  char c = s[m_pos];
  if (c == '"' || c == '\'') {
    // For 'host' at position 0, start is 1, the scan stops at 5, the text has 4 characters and
    // m_pos ends at 6. There is no escape character, but the other kind of quote may stand inside.
    int start = ++m_pos;
    while (m_pos < n && s[m_pos] != c)
      ++m_pos;
    token.kind = 1;
    token.text = CString(s + start, m_pos - start);
    if (m_pos >= n)
      return 0;
    ++m_pos;  // the closing quote
    return 1;
  }
  // The cast matters because isalpha is undefined for negative char values. A digit or underscore
  // can't start an identifier and comes out as a single character.
  if (!isalpha((unsigned char)c)) {
    token.kind = 0;
    token.character = c;
    ++m_pos;
    return 1;
  }
  int start = m_pos;
  while (m_pos < n && (isalnum((unsigned char)s[m_pos]) || s[m_pos] == '_' || s[m_pos] == '-'))
    ++m_pos;
  token.kind = 2;
  token.text = CString(s + start, m_pos - start);
  return 1;
}

int CNxQuery::Parse()
{
  if (m_root)
    return 1;
  m_root = ParseExpression();
  return m_root ? 1 : 0;
}

int CNxQuery::ParseWhole()
{
  if (!Parse())
    return 0;
  CNxQueryToken t;
  // Parsing stops just after the expression, having stepped back over the token it couldn't use,
  // so this reads the first leftover one.
  NextToken(t);
  return t.kind == 3 ? 1 : 0;
}

CNxQueryNode *CNxQuery::ParseExpression()
{
  m_pos = 0;
  CNxQueryToken t;
  if (!NextToken(t))
    return nullptr;
  // A blank query matches everything.
  if (t.kind == 3)
    return new CNxQueryConstNode(1);
  StepBack();
  return ParseOr(0);
}

CNxQueryNode *CNxQuery::ParseOr(int depth)
{
  CNxQueryNode *left = ParseAnd(depth);
  if (!left)
    return nullptr;
  for (;;) {
    CNxQueryToken t;
    NextToken(t);
    if (t.kind != 0 || t.character != '|') {
      StepBack();
      return left;
    }
    CNxQueryNode *right = ParseAnd(depth);
    if (!right) {
      delete left;
      return nullptr;
    }
    left = new CNxQueryOrNode(left, right);
  }
}

CNxQueryNode *CNxQuery::ParseAnd(int depth)
{
  CNxQueryNode *left = ParseNot(depth);
  if (!left)
    return nullptr;
  for (;;) {
    CNxQueryToken t;
    NextToken(t);
    if (t.kind != 0 || t.character != '&') {
      StepBack();
      return left;
    }
    CNxQueryNode *right = ParseNot(depth);
    if (!right) {
      delete left;
      return nullptr;
    }
    left = new CNxQueryAndNode(left, right);
  }
}

CNxQueryNode *CNxQuery::ParseNot(int depth)
{
  CNxQueryToken t;
  NextToken(t);
  if (t.kind == 0 && t.character == '!') {
    // "!" and "(" each use a level, so "!(" costs two: 100 of them around a comparison still
    // parse, one more doesn't.
    if (depth >= kMaxDepth)
      return nullptr;
    CNxQueryNode *operand = ParsePrimary(depth + 1);
    return operand ? new CNxQueryNotNode(operand) : nullptr;
  }
  StepBack();
  return ParsePrimary(depth);
}

CNxQueryNode *CNxQuery::ParsePrimary(int depth)
{
  CNxQueryToken t;
  NextToken(t);
  if (t.kind == 0 && t.character == '(') {
    if (depth >= kMaxDepth)
      return nullptr;
    CNxQueryNode *inner = ParseOr(depth + 1);
    if (!inner)
      return nullptr;
    NextToken(t);
    if (t.kind != 0 || t.character != ')') {
      delete inner;
      return nullptr;
    }
    return inner;
  }
  if (t.kind != 2)
    return nullptr;
  CString name = t.text;
  NextToken(t);
  if (t.kind != 0 || t.character != '=')
    return nullptr;
  NextToken(t);  // an unclosed quote here takes the rest of the text as the value
  if (t.kind != 1)
    return nullptr;
  // Allocated only once the whole comparison has been read, so the early returns above have
  // nothing to free.
  return new CNxQueryEqualNode(new CNxQueryStringNode(name), new CNxQueryStringNode(t.text));
}

int CNxQuery::Evaluate(NxSet *set, int &truth)
{
  CNxQueryNode *tree = m_root;
  bool temporary = false;
  if (!tree) {
    tree = ParseExpression();
    if (!tree)
      return 0;
    // This tree isn't stored in m_root, so HasTree stays false and the next call parses again.
    temporary = true;
  }
  CNxQueryValue value;
  int ok = tree->Evaluate(set, value) && value.kind == 0;
  if (ok)
    truth = value.truth ? 1 : 0;
  if (temporary)
    delete tree;
  return ok ? 1 : 0;
}
