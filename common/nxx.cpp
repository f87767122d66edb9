/*
 * Moves values between an NxSet and a dialog's controls: the DDX methods load or save one field
 * each, as dx says, and the DDV methods only check on saving. A saved text mostly runs from
 * WindowText through ValidateText and the double-quote check into the set. A refused value ends in
 * FailText, which shows a message and leaves the whole exchange, so the code after a Fail relies
 * on the check having passed. Fields must be prepared through dx first, since the last prepared
 * control names the field in messages. SetRange and ClearRange hold a range that later number
 * fields share. NxxUnsetDefaults brackets an exchange: built before it, restored after.
 */
#include "common/nxx.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "common/isitem.h"
#include "common/secretfield.h"
#include "common/storeaccess.h"
#include "nxcrypto/nxwipe.h"
#include "nxobj/nxmisc.h"
#include "nxobj/nxobj.h"
#include "nxobj/objtype.h"
#include "nxset/NxAtom.h"
#include "nxset/nxset.h"
#include "nxu/atox.h"
#include "nxu/nxhide.h"
#include "nxu/nxtoken.h"
#include "nxu/passwd.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/dialog.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/controls.h"

// ---- the message table ------------------------------------------------------

const NxxMessageTable NxxRulewrightMessages = {{584, 585, 565, 566, 61605, 698, 129, 130, 850}};
// The columns follow the order of kEditorTexts. An id of 0 means the program has no string of its
// own there, as in the last three columns here, and NxxMessageText then shows the editor's text of
// the same index.
const NxxMessageTable NxxAuditraMessages = {{260, 261, 262, 263, 41517, 698, 0, 0, 0}};
const NxxMessageTable NxxFlowatchMessages = {{61473, 61474, 61475, 61476, 61477, 61478, 61479, 61480, 0}};

namespace {

const NxxMessageTable *g_messages = &NxxRulewrightMessages;

// The editor's texts: what a program whose table has no string for an index shows.
const char *const kEditorTexts[NXX_MSG_COUNT] = {
    "Value is required!",
    "Value is not valid!",
    "Name may not be empty!",
    "Name already used!",
    "Object name must start with a letter",
    "Range is not valid!",
    "Note: There are text entries with leading spaces",
    "Note: There are text entries with trailing spaces",
    "Name is already used by a Global Object.",
};

const UINT kWarning = MB_OK | MB_ICONEXCLAMATION;

// Null when the attribute is absent. Callers use this to tell an absent attribute from one that is
// present but empty.
NxSet *Attr(NxSet *set, const char *name) { return nxobj_child(set, name, 0); }

// The element names of a list's empty-key entries are compared without case
// here, as loading does.
bool ListHas(NxSet *list, const char *value)
{
  NxSetIter it(list, NxAtom(""));
  while (NxSet *v = it.Next())
    if (strcasecmp(nxobj_name(v), value) == 0)
      return true;
  return false;
}

// Removes every match, so duplicates go too. RemoveAndNext already yields the entry after the
// removed one; calling Next as well would skip an entry.
void ListRemoveNoCase(NxSet *list, const char *value)
{
  NxSetIter it(list, NxAtom(""));
  NxSet *v = it.Next();
  while (v)
    v = strcasecmp(nxobj_name(v), value) == 0 ? it.RemoveAndNext() : it.Next();
}

// The last entry under key whose value set is named name (null key: the empty key).
int LastNamedEntry(NxSet *set, const char *key, const char *name)
{
  // The scan runs to the end instead of stopping at the first match, so that of several entries
  // with the same name the last one counts. A null set gives -1.
  int found = -1;
  NxAtom k(key ? key : "");
  for (int i = 0, n = set ? set->Count() : 0; i < n; ++i)
    if (set->KeyAt(i) == k && std::strcmp(nxobj_name(set->ValueAt(i)), name) == 0)
      found = i;
  return found;
}

// A list element carries its text as the name of an otherwise empty set, which is why the list
// code compares and shows nxobj_name.
NxSet *NewLeaf(const char *name) { return nxobj_new(name); }

// "19"/"20"/"200" in front of a two-digit or one-digit year.
CString ExpandYear(const CString &v)
{
  // Only a leading 9 selects the 1900s: "97" becomes "1997", "05" becomes "2005" and "7" becomes
  // "2007". Any other length, empty included, is returned as it is.
  if (v.GetLength() == 2)
    return (v[0] == '9' ? "19" : "20") + v;
  if (v.GetLength() == 1)
    return "200" + v;
  return v;
}

// Looks at the characters from `from` up to but not including `to`. An empty stretch counts as all
// digits, so the caller must check the length itself.
bool AllDigits(const CString &t, int from, int to)
{
  for (int i = from; i < to; ++i)
    if (t[i] < '0' || t[i] > '9')
      return false;
  return true;
}

}  // namespace

// A null table goes back to the default one, so g_messages can be read without a null test. The
// choice holds for the whole program.
void NxxSetMessageTable(const NxxMessageTable *table) { g_messages = table ? table : &NxxRulewrightMessages; }

const NxxMessageTable *NxxGetMessageTable() { return g_messages; }

CString NxxMessageText(int index)
{
  // An index outside the table gives an empty text. Inside it, the program's own string is tried
  // first, and an id that cannot be loaded falls back to the editor's text.
  if (index < 0 || index >= NXX_MSG_COUNT)
    return CString();
  CString text;
  UINT id = g_messages->ids[index];
  if (id != 0 && text.LoadString(id))
    return text;
  return kEditorTexts[index];
}

// ---- the exchange -------------------------------------------------------------

CNxDataExchange::CNxDataExchange(CDataExchange *dx_, NxSet *set_, CWnd *dialog_)
    : dx(dx_), set(set_), dialog(dialog_)
{
}

bool CNxDataExchange::Saving() const { return dx->m_bSaveAndValidate; }

// Null when there is no dialog or no such control. The text helpers below then read an empty text
// or do nothing, so a field missing from a template does no harm to a load.
CWnd *CNxDataExchange::Control(int id) const { return dialog ? dialog->GetDlgItem(id) : nullptr; }

CString CNxDataExchange::WindowText(int id) const
{
  CString t;
  if (CWnd *c = Control(id))
    c->GetWindowText(t);
  return t;
}

void CNxDataExchange::SetText(int id, const char *text)
{
  if (CWnd *c = Control(id))
    c->SetWindowText(text);
}

int CNxDataExchange::IsChecked(int id) const { return dialog ? int(dialog->IsDlgButtonChecked(id)) : 0; }

void CNxDataExchange::SetChecked(int id, int state)
{
  if (dialog)
    dialog->CheckDlgButton(id, UINT(state));
}

namespace {

// The text a person reads beside a control of a dialog template: the static
// on its row to its left (the nearest), else the one just above it (a
// list's heading); none when no static stands there. With laidOut, in a
// template the layer lays out, the static just before the control, which
// the layer puts on its row as its label.
CString TemplateLabelOf(CWnd *dialog, UINT control, bool laidOut = false)
{
  // Only a CDialog knows its template id; for any other window, and for a static's shared id, no
  // label can be looked up.
  auto *owner = dynamic_cast<CDialog *>(dialog);
  const NxDlgTemplate *t = owner ? NxFindDialogTemplate(owner->GetTemplateId()) : nullptr;
  if (!t || !control || control == IDC_STATIC)
    return CString();
  size_t at = t->count;
  // Stops at the first item with the control's id. `at` stays equal to count when there is none,
  // which is the not-found case below.
  for (size_t i = 0; i < t->count && at == t->count; ++i)
    if (t->items[i].id == control)
      at = i;
  if (at == t->count)
    return CString();
  const NxDlgItem &field = t->items[at];
  auto isLabel = [](const NxDlgItem &item) { return item.kind == NX_CTL_STATIC && item.caption && *item.caption; };
  // A template of size 0 by 0 has no positions to compare, so the order of its items is all there
  // is to go by, and only when the caller asked for it.
  if (t->cx == 0 && t->cy == 0)
    return laidOut && at > 0 && isLabel(t->items[at - 1]) ? CString(t->items[at - 1].caption) : CString();
  const NxDlgItem *best = nullptr;
  for (size_t i = 0; i < t->count; ++i) {
    const NxDlgItem &item = t->items[i];
    // The static must start left of the field and share some of its height. For a field at y 20
    // with height 12, one at y 22 with height 8 qualifies, while one at y 10 with height 8 ends at
    // 18 and does not.
    if (!isLabel(item) || item.x >= field.x || item.y + item.cy <= field.y || item.y >= field.y + field.cy)
      continue;
    // The largest x wins, so on a row with several fields each gets the static nearest to it.
    if (!best || item.x > best->x)
      best = &item;
  }
  for (size_t i = 0; i < t->count && !best; ++i) {
    const NxDlgItem &item = t->items[i];
    // A heading may end at most 4 units above the field and must overlap its width. Ending at 18
    // over a field at y 20 qualifies; ending at 14 does not. The first one in template order is
    // taken.
    bool above = item.y + item.cy <= field.y && field.y - (item.y + item.cy) <= 4;
    bool overlaps = item.x < field.x + field.cx && field.x < item.x + item.cx;
    if (isLabel(item) && above && overlaps)
      best = &item;
  }
  return best ? CString(best->caption) : CString();
}

}  // namespace

CString CNxDataExchange::LabelText(int label, bool laidOut) const
{
  // With label 0 the text comes from the template, for the control dx prepared last. A field that
  // was not prepared would be given the label of the one before it.
  CString l = label ? WindowText(label) : dx ? TemplateLabelOf(dialog, dx->m_idLastControl, laidOut) : CString();
  // Takes the first mnemonic mark and a closing colon off, so that "&Name:" reads "Name" inside a
  // message.
  int amp = l.Find('&');
  if (amp >= 0)
    l = l.Left(amp) + l.Mid(amp + 1);
  l.Trim();
  if (!l.IsEmpty() && l[l.GetLength() - 1] == ':')
    l = l.Left(l.GetLength() - 1);
  return l;
}

// Gives texts such as "Value is not valid! : Port". Without a label id only the value and range
// messages look for a label; the name messages stand alone.
CString CNxDataExchange::MessageWithLabel(int index, int label) const
{
  CString text = NxxMessageText(index);
  // Without a named label a value's message still names its field.
  bool aboutValue = index == NXX_MSG_VALUE_REQUIRED || index == NXX_MSG_VALUE_INVALID || index == NXX_MSG_RANGE_INVALID;
  if (label || (aboutValue && dx && dx->m_idLastControl)) {
    CString l = LabelText(label);
    if (!l.IsEmpty())
      text += " : " + l;
  }
  return text;
}

namespace {

// Whether a text about to be stored holds a double quote it was not stored with.
bool NewDoubleQuote(const char *text, size_t length, const char *stored)
{
  // Works on a length, not on a terminator, because a secret is passed as a slice of its buffer. A
  // stored text that holds a quote passes only while it is unchanged; any edit that keeps the
  // quote is refused.
  if (!std::memchr(text, '"', length))
    return false;
  return !(stored && std::strlen(stored) == length && std::memcmp(stored, text, length) == 0);
}

}  // namespace

void CNxDataExchange::RefuseDoubleQuoteIn(const char *field, const CString &text, const char *stored)
{
  // Without a field name the label lookup of the plain form has to name the field.
  if (!field || !*field) {
    RefuseDoubleQuote(text, stored);
    return;
  }
  if (!NewDoubleQuote(text, size_t(text.GetLength()), stored))
    return;
  CString message;
  AfxFormatString1(message, NXX_IDS_NO_DOUBLE_QUOTES, field);
  FailText(message);
}

void CNxDataExchange::RefuseDoubleQuote(const char *text, size_t length, const char *stored, int label)
{
  // The text form writes a double quote as an apostrophe, so the file would
  // keep another text than the one typed, without a word. A value that
  // already holds one (as a server may send it) is the person's to keep.
  if (!NewDoubleQuote(text, length, stored))
    return;
  // Passing true lets a field in a laid-out template be named by the static just before it; with
  // no label at all the message speaks of "This text".
  CString field = LabelText(label, true);
  if (field.IsEmpty())
    field = "This text";
  CString message;
  AfxFormatString1(message, NXX_IDS_NO_DOUBLE_QUOTES, field);
  FailText(message);
}

void CNxDataExchange::Fail(int index, int label) { FailText(MessageWithLabel(index, label)); }

// Does not return: dx->Fail() leaves the exchange by an exception once the message has been
// closed. FailNumber is declared noreturn on the strength of this, and callers go on after a Fail
// without a return. Fields exchanged earlier have already been stored in the set by then.
void CNxDataExchange::FailText(const char *text)
{
  AfxMessageBox(text, kWarning);
  dx->Fail();
}

namespace {

// A refused number's message: the field's label and what it takes (the
// range, else a whole number), so that the person knows what to type.
[[noreturn]] void FailNumber(CNxDataExchange &x, int label, bool ranged, long low, long high, bool hex = false)
{
  // For a port field with a range this reads "Value is not valid! : Port", then "Enter a number
  // from 1 to 65535." on a second line.
  CString text = x.MessageWithLabel(NXX_MSG_VALUE_INVALID, label);
  if (ranged && hex)
    text.AppendFormat("\nEnter a number from 0x%lX to 0x%lX.", low, high);
  else if (ranged)
    text.AppendFormat("\nEnter a number from %ld to %ld.", low, high);
  else
    text += "\nEnter a whole number.";
  x.FailText(text);
}

}  // namespace

// ---- range ----------------------------------------------------------------------

void CNxDataExchange::SetRange(int low, int high)
{
  // Both ends belong to the range. It stays in force for every later NXX_NUMBER field until
  // ClearRange, another SetRange, or a number field left empty, so it has to be set just before
  // the field it is meant for.
  rangeOn = 1;
  rangeLow = low;
  rangeHigh = high;
}

void CNxDataExchange::ClearRange() { rangeOn = 0; }

int CNxDataExchange::CheckRange(char op, int first, int second) const
{
  if (!rangeOn)
    return 1;
  // Widened so that hi + 1 and lo - 1 below cannot overflow when an end is INT_MAX or INT_MIN.
  long long lo = rangeLow, hi = rangeHigh, a = first, b = second;
  switch (op) {
  case '=':
    return lo <= a && a <= hi;
  case '<':
    // "<a" must leave at least one value in the range, and its largest value, a - 1, may not pass
    // the upper end. With 1 to 65535, "<2" and "<65536" are accepted, "<1" and "<65537" are not.
    return lo < a && a <= hi + 1;
  case '>':
    // The mirror case: the smallest value meant is a + 1. With 1 to 65535, ">0" and ">65534" are
    // accepted, ">65535" is not.
    return lo - 1 <= a && a < hi;
  case '-':
    // The ends must be in order but may be equal, so "80-80" is a valid range.
    return lo <= a && a <= b && b <= hi;
  default:
    return 0;
  }
}

void CNxDataExchange::SetSpinRange(int spin, int lower, int upper)
{
  // The message packs both ends into one value, the upper end in the low word and the lower end in
  // the high word, each cut to 16 bits.
  if (CWnd *c = Control(spin))
    c->SendMessage(UDM_SETRANGE, 0, LPARAM(MAKELONG(WORD(upper), WORD(lower))));
}

// ---- validation ---------------------------------------------------------------

void CNxDataExchange::GroupText(const char *text, CString &out, DWORD flags)
{
  // The top eight bits of the flags hold the group size, and 0 means no grouping. With 4,
  // "12345678" is shown as "1234 5678 ", since a space follows every full group, the last one too.
  unsigned n = flags >> 24;
  if (n == 0) {
    out = text;
    return;
  }
  out.Empty();
  unsigned i = 0;
  for (const char *p = text; *p; ++p) {
    out += *p;
    if (++i % n == 0)
      out += ' ';
  }
}

// Skips leading blanks, takes one sign, then reads up to the first character that is no hex digit;
// without digits the result is 0. "1F" gives 1 * 16 + 15 = 31.
long CNxDataExchange::ParseHex(const char *text)
{
  const char *p = text;
  while (std::isspace(static_cast<unsigned char>(*p)))
    ++p;
  bool negative = false;
  if (*p == '+' || *p == '-')
    negative = *p++ == '-';
  long value = 0;
  int digits = 0;
  for (;; ++p) {
    int d;
    if (*p >= '0' && *p <= '9')
      d = *p - '0';
    else if (*p >= 'a' && *p <= 'f')
      d = *p - 'a' + 10;
    else if (*p >= 'A' && *p <= 'F')  // hex is stored as typed, upper case included
      d = *p - 'A' + 10;
    else
      break;
    // Counts digits, not size, so leading zeros use up the eight as well.
    if (++digits > 8)
      Fail(NXX_MSG_VALUE_INVALID);
    value = value * 16 + d;
  }
  return negative ? -value : value;
}

// Returns 1 or does not return. The format flags are tested in the order below and the first that
// applies decides, so they do not combine. Checks run on a trimmed copy; text itself is rewritten
// only for numbers and the two hex forms, and other formats keep the blanks as typed.
int CNxDataExchange::ValidateText(CString &text, DWORD flags, int label)
{
  CString t = text;
  t.Trim();
  bool valid = true;
  if ((flags & NXX_REQUIRED) && t.IsEmpty()) {
    Fail(NXX_MSG_VALUE_REQUIRED, label);
  } else if (flags & NXX_NUMBER) {
    char op = '=';
    int opAt = -1;
    for (int i = 0; i < t.GetLength() && valid; ++i) {
      char c = t[i];
      if (c >= '0' && c <= '9')
        continue;
      // One operator is allowed, and a second one makes the text invalid. A minus is always the
      // range operator, so no negative number can be entered.
      if ((flags & NXX_OPERATORS) && std::strchr("<>-", c) && opAt < 0) {
        op = c;
        opAt = i;
      } else {
        valid = false;
      }
    }
    int first = 0, second = 0;
    if (valid) {
      int n = t.GetLength();
      if (op == '-') {
        // A range needs a number on both sides of the minus: "80-90" splits into 80 and 90, while
        // "-90" and "80-" are refused.
        valid = opAt != 0 && opAt != n - 1 && ParseDecimal(t.Left(opAt), &first) &&
                ParseDecimal(t.Mid(opAt + 1), &second);
      } else if (op == '<' || op == '>') {
        // A comparison must start with its operator and have something after it: "<80" is
        // accepted, "80<" and "<" are not.
        valid = opAt == 0 && n >= 2 && ParseDecimal(t.Mid(1), &first);
      } else if (t.IsEmpty()) {
        ClearRange();  // an empty number has no range to keep
      } else {
        valid = ParseDecimal(t, &first);
      }
    }
    if (valid && !t.IsEmpty())
      valid = CheckRange(op, first, second);
    text = t;
  } else if ((flags & NXX_IPADDR) && !t.IsEmpty()) {
    valid = ParseIPv4(t, nullptr);
  } else if (flags & NXX_DIGITS_COLON_SLASH) {
    for (int i = 0; i < t.GetLength() && valid; ++i)
      valid = (t[i] >= '0' && t[i] <= '9') || t[i] == ':' || t[i] == '/';
  } else if (flags & NXX_NUMBER_UNIT) {
    int n = t.GetLength();
    // Digits followed by exactly one letter: "30s" is valid, but "30", "s" and "30ms" are not. An
    // empty text is refused here even without NXX_REQUIRED.
    valid = n >= 2 && std::isalpha(static_cast<unsigned char>(t[n - 1])) && AllDigits(t, 0, n - 1);
  } else if (flags & NXX_HEX_SPI) {
    if (t.IsEmpty()) {
      valid = false;
    } else {
      // The prefix is added before parsing, so the person types the digits alone and the text
      // handed back for storing begins with 0x.
      CString u = "0x" + t;
      valid = ParseHexSpi(u, 0) && IsHexText(u);
      if (valid)
        text = u;
    }
  } else if ((flags & NXX_HEX) && !t.IsEmpty()) {
    valid = IsHexText(t);
    if (valid)
      text = t;
  } else if (!t.IsEmpty()) {
    // Passing a null result asks only for the verdict. An empty text never gets here and stays
    // valid unless NXX_REQUIRED is set.
    if (flags & NXX_TIME)
      valid = ParseTime(t, nullptr, 0);
    else if (flags & NXX_TIME_HM)
      valid = ParseTimeNoSeconds(t, nullptr, 0);
    else if (flags & NXX_DATE_MDY)
      valid = ParseDateMDY(t, nullptr);
    else if (flags & NXX_DATE_DMY)
      valid = ParseDateDMonY(t, nullptr);
  }
  // The number hint is given only where it is true. With operators allowed and no range set,
  // "Enter a whole number." would be wrong, because "<5" is accepted too, so that case gets the
  // plain message.
  if (!valid && (flags & NXX_NUMBER) && (rangeOn || !(flags & NXX_OPERATORS)))
    FailNumber(*this, label, rangeOn, rangeLow, rangeHigh);
  if (!valid)
    Fail(NXX_MSG_VALUE_INVALID, label);
  return 1;
}

// ---- text fields ------------------------------------------------------------------

void CNxDataExchange::DDX_Text(int edit, const char *attr, DWORD flags, int label, NxxTransform transform)
{
  if (flags & NXX_SECRET) {
    DDX_SecretText(edit, attr, flags, label);
    return;
  }
  // Besides preparing the edit this records it as the last control, which the label lookup and the
  // focus after a failure depend on.
  dx->PrepareEditCtrl(edit);
  // A display-only field is loaded even while saving, so its text never reaches the set.
  if (!Saving() || (flags & NXX_DISPLAY_ONLY)) {
    NxSet *value = Attr(set, attr);
    // Leaves what the control already shows instead of blanking it.
    if (!value && (flags & NXX_KEEP_IF_ABSENT))
      return;
    CString text;
    if (value && (flags & NXX_HIDDEN)) {
      // Sized from the stored value, so that a long value is read whole.
      size_t bytes = std::strlen(nxobj_get(set, attr)) / 2;
      // Two hex digits stand for one byte, so 16 digits need 8 bytes. The extra zero byte ends the
      // text, since the decoded bytes bring no terminator.
      std::vector<unsigned char> buffer(bytes + 1, 0);
      int n = nxobj_get_hidden(set, attr, buffer.data(), int(bytes));
      if (n > 0)
        text = reinterpret_cast<const char *>(buffer.data());
    } else if (value) {
      text = nxobj_get(set, attr);
    }
    CString shown;
    GroupText(text, shown, flags);
    SetText(edit, transform ? transform(shown) : shown.GetString());
    return;
  }
  CString text = WindowText(edit);
  // ValidateText checks an address trimmed but does not hand the trimmed text back, so the blanks
  // have to go here or they would be stored.
  if (flags & NXX_IPADDR)
    text.Trim();
  ValidateText(text, flags, label);
  // The transform runs after validation, which sees what was typed, and before the quote check,
  // which has to see what will be stored.
  CString stored = transform ? CString(transform(text)) : text;
  // A scrambled value is stored as hex digits, which hold any character;
  // a text no file keeps holds any too.
  if (!(flags & (NXX_HIDDEN | NXX_NOT_STORED)))
    RefuseDoubleQuote(stored, Attr(set, attr) ? nxobj_get(set, attr) : nullptr, label);
  if (flags & NXX_HIDDEN) {
    std::vector<unsigned char> bytes(stored.str().begin(), stored.str().end());
    nxobj_set_hidden(set, attr, bytes.data(), int(bytes.size()));
  } else {
    nxobj_set(set, attr, stored);
  }
}

// A key or secret goes between its field and its attribute without a copy
// that is not wiped: read into a held secret, checked where it lies, and
// stored as a secret value (its scrambled form too, under NXX_HIDDEN).
void CNxDataExchange::DDX_SecretText(int edit, const char *attr, DWORD flags, int label)
{
  dx->PrepareEditCtrl(edit);
  if (!Saving()) {
    NxSet *value = Attr(set, attr);
    if (!value && (flags & NXX_KEEP_IF_ABSENT))
      return;
    if (value && (flags & NXX_HIDDEN)) {
      char plain[NxSecret::kMax + 1] = {};
      size_t bytes = std::strlen(nxobj_get(set, attr)) / 2;
      // A stored value that would not fit the buffer is not decoded at all, and the field is shown
      // empty. The zeroed extra byte of the buffer ends the text.
      int n = bytes <= NxSecret::kMax
                  ? nxobj_get_hidden(set, attr, reinterpret_cast<unsigned char *>(plain), int(bytes))
                  : -1;
      NxShowSecretInField(dialog, edit, n > 0 ? plain : "");
      nxwipe(plain, sizeof plain);
    } else {
      NxShowSecretInField(dialog, edit, value ? nxobj_get(set, attr) : "");
    }
    return;
  }
  NxSecret typed;
  if (!NxReadSecretFromField(dialog, edit, typed))
    Fail(NXX_MSG_VALUE_INVALID, label);  // longer than a secret is kept
  const char *text = typed.Get();
  size_t from = 0, to = typed.GetLength();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  // first and last mark the trimmed text in place, without a copy. They decide whether the field
  // is empty, while from and to mark what is stored: " ab " passes as "ab" but keeps its blanks,
  // unless the hex case below narrows it.
  size_t first = from, last = to;
  while (first < last && blank(text[first]))
    ++first;
  while (last > first && blank(text[last - 1]))
    --last;
  if ((flags & NXX_REQUIRED) && first == last)
    Fail(NXX_MSG_VALUE_REQUIRED, label);
  if ((flags & NXX_HEX) && first < last) {
    // Hex digits with an optional 0x, stored trimmed and without it.
    if (last - first >= 2 && text[first] == '0' && (text[first + 1] == 'x' || text[first + 1] == 'X'))
      first += 2;
    for (size_t i = first; i < last; ++i)
      if (!std::isxdigit(static_cast<unsigned char>(text[i])))
        Fail(NXX_MSG_VALUE_INVALID, label);
    from = first;
    to = last;
  }
  if (!(flags & NXX_HIDDEN))
    RefuseDoubleQuote(text + from, to - from, Attr(set, attr) ? nxobj_get(set, attr) : nullptr, label);
  if (flags & NXX_HIDDEN) {
    // Scrambled, then written as hex digits, as nxobj_set_hidden stores it.
    size_t n = to - from;
    // Each typed byte becomes one scrambled byte and then two hex digits, so 8 characters give 16
    // digits and a terminator. Both buffers are wiped because the secret can be worked out from
    // either.
    unsigned char scrambled[NxSecret::kMax];
    char hex[2 * NxSecret::kMax + 1];
    nxhide_buffer(scrambled, reinterpret_cast<const unsigned char *>(text + from), int(n));
    atox_from_bytes(scrambled, hex, int(n));
    NxSetSecretAttr(set, attr, hex, 2 * n);
    nxwipe(scrambled, sizeof scrambled);
    nxwipe(hex, sizeof hex);
  } else {
    NxSetSecretAttr(set, attr, text + from, to - from);
  }
}

void CNxDataExchange::DDX_Comments(int edit)
{
  if (auto *e = dynamic_cast<CEdit *>(Control(edit)))
    e->LimitText(1000);
  DDX_Text(edit, "comments", 0, 0, nullptr);
}

void CNxDataExchange::DDX_Password(int edit, const char *attr)
{
  dx->PrepareEditCtrl(edit);
  if (Saving()) {
    // The password is stored as typed: it is neither trimmed nor validated. The hidden form takes
    // two characters for each one typed plus a terminator, so 8 characters need 17.
    CString text = WindowText(edit);
    // The whole password is kept, however long: the buffer is sized from it.
    std::vector<char> hex(size_t(text.GetLength()) * 2 + 1);
    passwd_hide(hex.data(), text, text.GetLength());
    passwd_set_attr(set, attr, hex.data());
    return;
  }
  const char *stored = passwd_get_attr(set, attr);
  const char *version = passwd_get_version(set, attr);
  CString text;
  // The version tells passwd_unhide how the stored text was hidden. If either is missing the field
  // is shown empty.
  if (stored && version) {
    int max = int(std::strlen(stored));
    std::vector<char> plain(size_t(max) + 1);
    passwd_unhide(plain.data(), stored, version, max);
    text = plain.data();
  }
  SetText(edit, text);
}

void CNxDataExchange::DDX_EditList(int count, const int *edits, const char *listName, DWORD flags)
{
  // Elements and edits are matched by position. An absent list, or one with fewer elements than
  // edits, leaves the remaining edits as they are.
  if (!Saving() || (flags & NXX_DISPLAY_ONLY)) {
    int at = LastNamedEntry(set, "", listName);
    if (at < 0)
      return;
    NxSet *list = set->ValueAt(at);
    NxSetIter it(list, NxAtom(""));
    for (int i = 0; i < count; ++i) {
      dx->PrepareEditCtrl(edits[i]);
      NxSet *v = it.Next();
      if (!v)
        break;
      CString shown;
      GroupText(nxobj_name(v), shown, flags);
      SetText(edits[i], shown);
    }
    return;
  }
  // Every edit is checked before the stored list is replaced, so that a
  // failing field leaves the list as it was.
  int at = LastNamedEntry(set, "", listName);
  // Stepped once for each edit, so that each text is compared with the element that stood in its
  // own place.
  NxSetIter old(at >= 0 ? set->ValueAt(at) : nullptr, NxAtom(""));
  std::vector<CString> texts;
  for (int i = 0; i < count; ++i) {
    dx->PrepareEditCtrl(edits[i]);
    CString t = WindowText(edits[i]);
    ValidateText(t, flags, 0);
    NxSet *was = at >= 0 ? old.Next() : nullptr;
    RefuseDoubleQuote(t, was ? nxobj_name(was) : nullptr);
    texts.push_back(t);
  }
  if (at >= 0)
    set->RemoveAt(at);
  // Every edit gets an element, a blank one too; dropping blanks would move the later texts into
  // the wrong edits on the next load.
  NxSet *list = nxobj_new(listName);
  for (const CString &t : texts)
    nxobj_append(list, NewLeaf(t));
  nxobj_append(set, list);
}

void CNxDataExchange::DDX_TimeHM(int edit, const char *hourAttr, const char *minuteAttr, DWORD flags, int label)
{
  dx->PrepareEditCtrl(edit);
  if (Saving() && !(flags & NXX_DISPLAY_ONLY)) {
    CString t = WindowText(edit);
    ValidateText(t, flags | NXX_TIME_HM, label);
    CString h, m, s;
    // Hour and minute go to attributes of their own, so "08:30" is stored as "08" and "30"; the
    // seconds part is not kept.
    SplitTimeText(t, h, m, s);
    nxobj_set(set, hourAttr, h);
    nxobj_set(set, minuteAttr, m);
    return;
  }
  CString m = nxobj_get(set, minuteAttr), joined, shown;
  JoinTimeText(nxobj_get(set, hourAttr), m, "", joined);
  GroupText(joined, shown, flags);
  SetText(edit, shown);
}

void CNxDataExchange::DDX_Year(int edit, const char *attr, int minimum, int maximum, DWORD flags)
{
  dx->PrepareEditCtrl(edit);
  if (!Saving() || (flags & NXX_DISPLAY_ONLY)) {
    CString shown;
    GroupText(ExpandYear(nxobj_get(set, attr)), shown, flags);
    SetText(edit, shown);
    return;
  }
  CString t = WindowText(edit);
  ValidateText(t, flags, 0);
  // The limits are compared with the full year, but only its last two digits are stored: "7"
  // becomes "2007", is checked as 2007 and is kept as "07". An empty field skips the limits and
  // stores an empty text.
  CString year = ExpandYear(t);
  if (!year.IsEmpty()) {
    long v = std::strtol(year, nullptr, 10);
    if (v < minimum || v > maximum)
      Fail(NXX_MSG_VALUE_INVALID);
  }
  nxobj_set(set, attr, year.Right(2));
}

// Reads the edit again and does not prepare it, so it belongs right after the exchange of the same
// edit; otherwise the message would name another field. An empty field passes, since whether it is
// required is for that exchange to say.
void CNxDataExchange::DDV_NumberRange(int edit, int minimum, int maximum, DWORD flags)
{
  if (!Saving())
    return;
  CString t = WindowText(edit);
  if (t.IsEmpty())
    return;
  const bool hex = flags == NXX_HEX || (flags & NXX_HEX_SPI);
  long v = hex ? ParseHex(t) : std::strtol(t, nullptr, 10);
  if (v < minimum || v > maximum)
    FailNumber(*this, 0, true, minimum, maximum, hex);
}

// Both ends must be given or neither, and the start must be earlier than the end: "08:00" to
// "08:00" is refused.
void CNxDataExchange::DDV_TimeRange(int fromEdit, int toEdit)
{
  if (!Saving())
    return;
  CString from = WindowText(fromEdit), to = WindowText(toEdit);
  from.Trim();
  to.Trim();
  NxxDateTime a{}, b{};
  // A failure names and focuses the range's own field, not the control
  // exchanged last (another range's end).
  if (!from.IsEmpty() && !ParseTime(from, &a, 0)) {
    dx->PrepareEditCtrl(fromEdit);
    Fail(NXX_MSG_VALUE_INVALID);
  }
  if (!to.IsEmpty() && !ParseTime(to, &b, 0)) {
    dx->PrepareEditCtrl(toEdit);
    Fail(NXX_MSG_VALUE_INVALID);
  }
  // Two empty times give no range at all, which is allowed.
  if (from.IsEmpty() != to.IsEmpty() || (!from.IsEmpty() && !TimeLess(a, b))) {
    // Puts the focus on the end that is missing, or on the start when both are given but out of
    // order.
    dx->PrepareEditCtrl(from.IsEmpty() ? fromEdit : (to.IsEmpty() ? toEdit : fromEdit));
    Fail(NXX_MSG_RANGE_INVALID);
  }
}

// ---- check boxes and radio buttons ----------------------------------------------------

void CNxDataExchange::DDX_CheckBool(int check, const char *attr, const char *trueText, const char *falseText,
                                    int defaultState)
{
  dx->PrepareCtrl(check);
  const char *yes = trueText ? trueText : "true";
  const char *no = falseText ? falseText : "false";
  if (Saving()) {
    // A word the library reads without regard to case keeps its stored
    // letters while the box says what it said.
    const char *word = IsChecked(check) ? yes : no;
    if (!objtype_word_is(set, attr, word))
      nxobj_set(set, attr, word);
    return;
  }
  // The default state stands only for an absent attribute. Any stored word other than the true
  // word leaves the box clear.
  if (!Attr(set, attr))
    SetChecked(check, defaultState);
  else
    SetChecked(check, objtype_word_is(set, attr, yes));
}

void CNxDataExchange::DDX_CheckBoolInSubset(int check, const char *subsetName, const char *key,
                                            const char *trueText, const char *falseText)
{
  dx->PrepareCtrl(check);
  const char *yes = trueText ? trueText : "true";
  const char *no = falseText ? falseText : "false";
  // The word lies one level down, as an element of a subset named subsetName under key. Saving
  // replaces that whole subset, so anything else in it is dropped. The comparison on loading is by
  // exact letters.
  int at = LastNamedEntry(set, key, subsetName);
  if (Saving()) {
    if (at >= 0)
      set->RemoveAt(at);
    NxSet *subset = nxobj_new(subsetName);
    nxobj_append(subset, NewLeaf(IsChecked(check) ? yes : no));
    nxobj_add(set, key, subset);
    return;
  }
  SetChecked(check, at >= 0 && std::strcmp(nxobj_get(set->ValueAt(at), ""), yes) == 0);
}

void CNxDataExchange::DDX_CheckBit(int check, const char *attr, int bit)
{
  dx->PrepareCtrl(check);
  unsigned value = unsigned(std::atoi(nxobj_get(set, attr)));
  // Boxes that share one integer each change only their own bit of the value just read: clearing
  // bit 2 of 5 leaves 1. The & 31 keeps the shift within the word.
  unsigned mask = 1u << (bit & 31);
  if (!Saving()) {
    SetChecked(check, (value & mask) != 0);
    return;
  }
  value = IsChecked(check) ? value | mask : value & ~mask;
  nxobj_set_int(set, attr, int(value));
}

// Derives the list from the integer, so it must run after the DDX_CheckBit calls that save into
// that integer. The old list is cleared first, and names are added by rising bit number, not in
// row order: 5 gives the names of bits 0 and 2. A bit without a row is left out, and the rows end
// at a null name.
void CNxDataExchange::DDX_BitsToList(const char *intAttr, const char *listAttr, const NxxBitName *rows)
{
  if (!Saving())
    return;
  NxSet *list = nxobj_child(set, listAttr, 1);
  nxobj_clear(list);
  unsigned value = unsigned(std::atoi(nxobj_get(set, intAttr)));
  for (int bit = 0; bit < 32; ++bit) {
    if (!(value & (1u << bit)))
      continue;
    for (const NxxBitName *r = rows; r && r->name; ++r)
      if (r->bit == bit) {
        nxobj_append(list, NewLeaf(r->name));
        break;
      }
  }
}

void CNxDataExchange::DDX_CheckInList(int check, const char *listAttr, const char *value, int rebuild,
                                      int defaultState)
{
  dx->PrepareCtrl(check);
  if (!Saving()) {
    NxSet *list = Attr(set, listAttr);
    // The default applies only when the list itself is absent. A list that is present but empty
    // means that nothing is checked.
    SetChecked(check, list ? ListHas(list, value) : defaultState);
    return;
  }
  // Dropping the list first also removes elements that belong to no box. Only the first box of a
  // group may ask for it, or it would discard what the boxes before it saved.
  if (rebuild)
    nxobj_remove(set, listAttr);
  NxSet *list = nxobj_child(set, listAttr, 1);
  // Saving one box of a list that other boxes share: its element is there
  // once while checked and gone when not.
  if (IsChecked(check)) {
    if (!ListHas(list, value))
      nxobj_append(list, NewLeaf(value));
  } else {
    ListRemoveNoCase(list, value);
  }
}

void CNxDataExchange::DDX_CheckListGroup(const NxxCheckValue *rows, int count, const char *listAttr)
{
  // Only the first row rebuilds, so after a save the list holds just the checked values, in row
  // order. With no rows the list is not touched.
  for (int i = 0; i < count; ++i)
    DDX_CheckInList(rows[i].id, listAttr, rows[i].value, i == 0, 0);
}

int CNxDataExchange::DDX_RadioChoice(int firstRadio, const char *attr, const char *const *values, int count,
                                     NxSet *valuesSet, int defaultIndex)
{
  if (Saving()) {
    int i = -1;
    ::DDX_Radio(dx, firstRadio, i);
    // No button checked (or one past the values): nothing to store.
    if (i < 0 || i >= count)
      return 0;
    if (!valuesSet) {
      // A word that already means the same is left alone, so that it keeps its stored letters.
      if (!objtype_word_is(set, attr, values[i]))
        nxobj_set(set, attr, values[i]);
      return 1;
    }
    // With valuesSet, the set found under the chosen name is stored itself, not its name as a
    // word. It still belongs to valuesSet, so it is held by a reference of its own while it is put
    // in place.
    NxSetIter it(valuesSet);
    while (NxSet *v = it.Next())
      if (std::strcmp(nxobj_name(v), values[i]) == 0) {
        // In the stored value's place, so that the set keeps its order.
        nxset_addref(v);
        nxobj_put(set, attr, v);
        nxset_release(v);
        return 1;
      }
    // When valuesSet has no entry of the chosen name, the default's word is stored, and 0 tells
    // the caller that the choice was not taken.
    if (defaultIndex >= 0 && defaultIndex < count) {
      nxobj_set(set, attr, values[defaultIndex]);
      return 0;
    }
    return 1;
  }
  NxSet *value = Attr(set, attr);
  // A reference is compared by the name it refers to, other values by their text.
  CString current = value && nxobj_is_ref(value) ? CString(nxobj_ref_name(value)) : CString(nxobj_get(set, attr));
  int index = -1;
  const bool caseless = objtype_is_caseless_key(attr);
  for (int i = 0; i < count && value; ++i)
    if (caseless ? strcasecmp(current, values[i]) == 0 : current == values[i]) {
      index = i;
      break;
    }
  // An absent or unlisted value selects the default button, and the result is 0. A result of 1
  // means that the stored value was found or that there was no default to fall back on, in which
  // case the buttons are left as they are.
  if ((defaultIndex != -1 && !value) || (index < 0 && defaultIndex >= 0)) {
    ::DDX_Radio(dx, firstRadio, defaultIndex);
    return 0;
  }
  if (index >= 0)
    ::DDX_Radio(dx, firstRadio, index);
  else
    dx->PrepareCtrl(firstRadio);
  return 1;
}

// ---- object names ------------------------------------------------------------------------

bool CNxDataExchange::IsNameFree(CNxObjectCategory *category, const char *name) const
{
  const NxStoreAccess &store = NxGetStoreAccess();
  // With a category only the names of that category are asked about; without one, the whole store.
  return category ? store.categoryIsNameFree(category, name, 1) != 0 : store.isNameFree(name) != 0;
}

void CNxDataExchange::DDX_ObjectName(int edit, int mustStartWithLetter, CNxObjectCategory *category,
                                     int refuseQuotes)
{
  dx->PrepareEditCtrl(edit);
  if (auto *e = dynamic_cast<CEdit *>(Control(edit)))
    e->LimitText(100);
  if (!Saving()) {
    SetText(edit, nxobj_name(set));
    return;
  }
  CString w = WindowText(edit);
  // An unchanged name skips all the checks, because the store would report the object's own name
  // as used.
  if (!w.IsEmpty() && w == nxobj_name(set))
    return;
  CString t = w;
  t.Trim();
  const NxStoreAccess &store = NxGetStoreAccess();
  // Has to come first: the letter test below reads t[0], which needs a name that is not empty.
  if (t.IsEmpty())
    Fail(NXX_MSG_NAME_EMPTY);
  if (!IsNameFree(category, t))
    Fail(NXX_MSG_NAME_USED);
  if (!category && store.isGlobalObjectName(t))
    Fail(NXX_MSG_GLOBAL_NAME);
  if (refuseQuotes && t.Find('"') >= 0)
    Fail(NXX_MSG_VALUE_INVALID);
  if (mustStartWithLetter) {
    if (!std::isalpha(static_cast<unsigned char>(t[0])))
      Fail(NXX_MSG_NAME_LETTER);
    if (const char *message = nxtoken_check(t))
      FailText(message);
  }
  // Reached only when every check has passed, so a refused name leaves the object's name as it
  // was.
  nxobj_rename(set, t);
}

void CNxDataExchange::DDX_DomainName(int edit, CNxObjectCategory *category)
{
  dx->PrepareEditCtrl(edit);
  if (!Saving()) {
    SetText(edit, nxobj_name(set));
    return;
  }
  CString t = WindowText(edit);
  t.Trim();
  if (t.IsEmpty())
    Fail(NXX_MSG_NAME_EMPTY);
  // The dot is added before the name is looked up, so that "example.com" is compared with the
  // stored ".example.com".
  if (t[0] != '.')
    t = "." + t;
  if (category && !NxGetStoreAccess().categoryIsNameFree(category, t, 1))
    Fail(NXX_MSG_NAME_USED);
  if (const char *message = nxtoken_check(t))
    FailText(message);
  nxobj_rename(set, t);
}

void CNxDataExchange::DDX_SpiName(int edit)
{
  dx->PrepareEditCtrl(edit);
  if (!Saving()) {
    SetText(edit, nxobj_name(set));
    return;
  }
  CString w = WindowText(edit);
  // An object keeping its own name is not refused for holding it.
  if (!w.IsEmpty() && w == nxobj_name(set))
    return;
  CString t = w;
  t.Trim();
  const NxStoreAccess &store = NxGetStoreAccess();
  if (t.IsEmpty())
    Fail(NXX_MSG_NAME_EMPTY);
  if (!store.isNameFree(t))
    Fail(NXX_MSG_NAME_USED);
  if (store.isGlobalObjectName(t))
    Fail(NXX_MSG_GLOBAL_NAME);
  // Rewrites t into the form that is stored, so the checks above saw the typed name and the ones
  // below see the final one.
  if (!ParseHexSpi(t, 1))
    Fail(NXX_MSG_VALUE_INVALID);
  // The key is stored under the name without its leading zeros: 0x01000
  // typed beside a stored 0x1000 names that key, and is refused as it is
  // when typed plainly. Keeping the key's own name is no clash.
  if (t != nxobj_name(set)) {
    if (!store.isNameFree(t))
      Fail(NXX_MSG_NAME_USED);
    if (store.isGlobalObjectName(t))
      Fail(NXX_MSG_GLOBAL_NAME);
  }
  nxobj_rename(set, t);
}

// ---- showing and enabling --------------------------------------------------------------

void CNxDataExchange::ShowIfAttr(int control, const char *attr, const char *value)
{
  // Acts on loading only, and an absent attribute leaves the control as the template has it. A
  // null value stands for "true".
  if (Saving() || !Attr(set, attr))
    return;
  if (CWnd *c = Control(control))
    c->ShowWindow(std::strcmp(nxobj_get(set, attr), value ? value : "true") == 0 ? SW_SHOW : SW_HIDE);
}

void CNxDataExchange::EnableIfAttr(int control, const char *attr, const char *value)
{
  // Only ever disables. A control that should become usable again has to be enabled elsewhere,
  // unlike ShowIfAttr, which switches both ways.
  if (Saving() || !Attr(set, attr))
    return;
  if (CWnd *c = Control(control))
    if (std::strcmp(nxobj_get(set, attr), value ? value : "true") != 0)
      c->EnableWindow(FALSE);
}

// ---- defaults of missing attributes ------------------------------------------------------

NxxUnsetDefaults::NxxUnsetDefaults(NxSet *set, const NxxUnsetDefault *rows, int count)
    : m_set(set), m_rows(rows), m_count(count < 32 ? count : 32)
{
  // Has to run before the exchange saves, as saving writes the attributes that were absent. Bit i
  // records that row i was absent, which is why rows past the 32nd are not watched.
  for (int i = 0; set && i < m_count; ++i)
    if (!set->Find(NxAtom(rows[i].attr)))
      m_unset |= 1u << i;
}

// Call after the save. An attribute that was absent before and now holds just its default is taken
// out again, so that confirming a dialog without changes adds nothing to the set. One given
// another value stays, and so does one that was there from the start.
void NxxUnsetDefaults::Restore()
{
  for (int i = 0; m_set && i < m_count; ++i) {
    if (!(m_unset & (1u << i)))
      continue;
    NxSet *value = m_set->Find(NxAtom(m_rows[i].attr));
    if (!value)
      continue;
    const char *text = nxobj_get(m_set, m_rows[i].attr);
    if (strcasecmp(text ? text : "", m_rows[i].value) == 0)
      m_set->Remove(NxAtom(m_rows[i].attr));
  }
}
