// Object queries: a small boolean language over the top-level attributes of a
// set, such as  type = 'host' | !(cluster_member = 'true') & x = ''.
// Comparisons are  name = 'value'  (either quote character), combined with
// "!", "&", "|" and parentheses; tighter first: parentheses, "!", "&", "|".
// Query texts come from the server and from setup files, so the parser bounds
// how deep parentheses and "!" may nest and never recurses along a chain of
// "&" or "|" (a long chain costs memory, not stack).
#pragma once

#include "nxset/NxAtom.h"
#include "platform/core/cstring.h"

class NxSet;

// What evaluating a node gives: a truth value (kind 0) or a string (kind 1).
struct CNxQueryValue {
  int kind = 0;
  CString text;
  int truth = 0;
};

class CNxQueryNode {
public:
  virtual ~CNxQueryNode() = default;
  // Non-zero on success; the result goes to value.
  virtual int Evaluate(NxSet *set, CNxQueryValue &value) = 0;
};

class CNxQueryStringNode : public CNxQueryNode {
public:
  explicit CNxQueryStringNode(const CString &text) : m_text(text) {}
  int Evaluate(NxSet *set, CNxQueryValue &value) override;
  const CString &Text() const { return m_text; }

private:
  CString m_text;
};

// name = 'value': true when an attribute with that key (exact) has a value
// whose name equals the text, ASCII case ignored.
class CNxQueryEqualNode : public CNxQueryNode {
public:
  CNxQueryEqualNode(CNxQueryStringNode *name, CNxQueryStringNode *value);
  ~CNxQueryEqualNode() override;
  int Evaluate(NxSet *set, CNxQueryValue &value) override;

private:
  CNxQueryStringNode *m_name;
  CNxQueryStringNode *m_value;
  NxAtom m_key;  // interned once: every evaluation compares by atom
};

class CNxQueryNotNode : public CNxQueryNode {
public:
  explicit CNxQueryNotNode(CNxQueryNode *operand) : m_operand(operand) {}
  ~CNxQueryNotNode() override;
  int Evaluate(NxSet *set, CNxQueryValue &value) override;

private:
  CNxQueryNode *m_operand;
};

// "&" and "|": left to right, the right operand only when the left one does
// not already decide. Chains are left-deep ((a | b) | c); evaluating and
// deleting them walk the left spine in a loop.
class CNxQueryBinaryNode : public CNxQueryNode {
public:
  CNxQueryBinaryNode(CNxQueryNode *left, CNxQueryNode *right, bool isOr)
      : m_left(left), m_right(right), m_isOr(isOr) {}
  ~CNxQueryBinaryNode() override;
  int Evaluate(NxSet *set, CNxQueryValue &value) override;

private:
  CNxQueryNode *m_left;
  CNxQueryNode *m_right;
  bool m_isOr;
};

class CNxQueryAndNode : public CNxQueryBinaryNode {
public:
  CNxQueryAndNode(CNxQueryNode *left, CNxQueryNode *right) : CNxQueryBinaryNode(left, right, false) {}
};

class CNxQueryOrNode : public CNxQueryBinaryNode {
public:
  CNxQueryOrNode(CNxQueryNode *left, CNxQueryNode *right) : CNxQueryBinaryNode(left, right, true) {}
};

class CNxQueryConstNode : public CNxQueryNode {
public:
  explicit CNxQueryConstNode(int truth) : m_truth(truth) {}
  int Evaluate(NxSet *set, CNxQueryValue &value) override;

private:
  int m_truth;
};

// A token: kind 0 one character, 1 quoted string, 2 identifier, 3 end of text.
struct CNxQueryToken {
  int kind = 3;
  CString text;
  char character = 0;
};

class CNxQuery {
public:
  // How deep parentheses and "!" may nest; deeper text does not parse.
  static constexpr int kMaxDepth = 200;

  explicit CNxQuery(const char *text);
  ~CNxQuery();
  CNxQuery(const CNxQuery &) = delete;
  CNxQuery &operator=(const CNxQuery &) = delete;

  // 1 when a tree was built (kept until the query is destroyed), else 0.
  // Text after a complete expression is not read.
  int Parse();
  // Parse, and 1 only when nothing but blanks follows the expression: what
  // a stored query must pass, so that no half of it is taken silently.
  int ParseWhole();
  // 1 and the truth in `truth`; 0 (truth untouched) when the text does not
  // parse. Without a parsed tree the text is parsed for this call only.
  int Evaluate(NxSet *set, int &truth);
  // The tokenizer; 0 only for a quoted string without its closing quote.
  int NextToken(CNxQueryToken &token);

  bool HasTree() const { return m_root != nullptr; }

private:
  CNxQueryNode *ParseExpression();
  CNxQueryNode *ParseOr(int depth);
  CNxQueryNode *ParseAnd(int depth);
  CNxQueryNode *ParseNot(int depth);
  CNxQueryNode *ParsePrimary(int depth);
  void StepBack() { m_pos = m_tokenStart; }

  CString m_text;
  int m_pos = 0;
  int m_tokenStart = 0;
  CNxQueryNode *m_root = nullptr;
};
