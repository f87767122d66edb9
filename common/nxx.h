// Dialog data exchange with object sets. A page's DoDataExchange builds one
// CNxDataExchange on the stack from the framework's exchange record, the set
// it edits and the dialog, then calls one helper per control or group of
// controls. Loading fills the controls from the named attributes (with a
// default when one is absent); saving validates the controls' texts and
// writes the attributes straight into the set. A text that fails validation
// shows one warning box and fails the framework's exchange, so the dialog
// stays open with the focus on the offending control; attributes written by
// earlier helpers stay written (callers edit a copy of the object's set).
#pragma once

#include "platform/core/basetypes.h"
#include "platform/core/cstring.h"
#include "platform/core/object.h"

class CDataExchange;
class CWnd;
class NxSet;
class CNxObjectCategory;
class CNxObject;
class CListCtrl;
struct NxxValueChoice;
typedef int (*NxxObjectFilter)(CNxObject *object, class CNxQuery *query);

// Flags of DDX_Text, ValidateText, DDX_EditList, DDX_TimeHM and DDX_Year.
enum : DWORD {
  NXX_NUMBER = 0x1,          // digits, checked against the range when it is on
  NXX_OPERATORS = 0x2,       // with NXX_NUMBER: <n, >n or a-b
  NXX_REQUIRED = 0x4,        // an empty (trimmed) text fails
  NXX_IPADDR = 0x8,          // a dotted IPv4 address; trimmed before validating
  NXX_TIME = 0x10,           // h[:m[:s]]
  NXX_DATE_MDY = 0x20,       // MM/DD/YYYY
  NXX_DISPLAY_ONLY = 0x40,   // only filled from the attribute; a save refreshes it
  NXX_DATE_DMY = 0x80,       // DD-Mon-YYYY
  NXX_HEX_SPI = 0x100,       // hex digits of an SPI number; empty fails
  NXX_HEX = 0x200,           // hex digits with an optional 0x, stored without it
  NXX_TIME_HM = 0x400,       // a time with zero seconds
  NXX_DIGITS_COLON_SLASH = 0x4000,
  NXX_NUMBER_UNIT = 0x8000,  // digits and one letter: 15m, 3h
  NXX_HIDDEN = 0x10000,      // DDX_Text: the attribute is stored scrambled
  NXX_SECRET = 0x20000,      // DDX_Text: a key or secret, read and shown without a copy and stored as a
                             // secret value (with NXX_REQUIRED, NXX_HEX and NXX_HIDDEN only)
  NXX_KEEP_IF_ABSENT = 0x40000,  // DDX_Text: loading an absent attribute keeps the text
  NXX_NOT_STORED = 0x80000,      // DDX_Text: a text no file keeps (it is held in memory and sent in the
                                 // binary form, which holds any character): a double quote passes
  NXX_GROUP_MASK = 0xFF000000u,  // n: a blank after every n characters shown
};
// The grouping flag for groups of n characters.
constexpr DWORD NxxGroup(unsigned n) { return DWORD(n & 0xFF) << 24; }

struct NxxCheckValue {
  int id;             // check box
  const char *value;  // its element of the list
};

struct NxxBitName {
  const char *name;  // null ends a table
  int bit;           // 0-31
};

// The refusal of a double quote in a free text: the set files cannot hold one.
// Its %1 names the field. Each program that exchanges texts carries it.
enum : UINT { NXX_IDS_NO_DOUBLE_QUOTES = 63020 };

// The validation messages, by index into the program's table.
enum NxxMessageIndex : int {
  NXX_MSG_VALUE_REQUIRED = 0,
  NXX_MSG_VALUE_INVALID = 1,
  NXX_MSG_NAME_EMPTY = 2,
  NXX_MSG_NAME_USED = 3,
  NXX_MSG_NAME_LETTER = 4,
  NXX_MSG_RANGE_INVALID = 5,
  NXX_MSG_LEADING_SPACES = 6,
  NXX_MSG_TRAILING_SPACES = 7,
  NXX_MSG_GLOBAL_NAME = 8,
  NXX_MSG_COUNT = 9,
};

// The string ids through which a program shows the validation messages. Each
// program hands its table over at start-up, before any dialog opens.
struct NxxMessageTable {
  UINT ids[NXX_MSG_COUNT];
};
extern const NxxMessageTable NxxRulewrightMessages;
extern const NxxMessageTable NxxAuditraMessages;
extern const NxxMessageTable NxxFlowatchMessages;
void NxxSetMessageTable(const NxxMessageTable *table);
const NxxMessageTable *NxxGetMessageTable();
// The text of a message: the program's string, or the editor's text for an
// index the program's table leaves at 0 (or whose string it lacks).
CString NxxMessageText(int index);

// A text transformation applied in both directions (none of the dialogs passes one).
typedef const char *(*NxxTransform)(const char *text);

class CNxDataExchange : public CObject {
public:
  CNxDataExchange(CDataExchange *dx, NxSet *set, CWnd *dialog);

  // Range check of numeric fields.
  void SetRange(int low, int high);
  void ClearRange();
  int CheckRange(char op, int first, int second) const;
  // The up-down control's range, for the edit it drives.
  void SetSpinRange(int spin, int lower, int upper);

  // Text fields.
  void DDX_Text(int edit, const char *attr, DWORD flags, int label = 0, NxxTransform transform = nullptr);
  void DDX_Comments(int edit);
  void DDX_Password(int edit, const char *attr);
  // DDX_Text of a field with NXX_SECRET.
  void DDX_SecretText(int edit, const char *attr, DWORD flags, int label);
  void DDX_EditList(int count, const int *edits, const char *listName, DWORD flags);
  // label: the control whose text a failure names (0: the one the template
  // puts beside the edit).
  void DDX_TimeHM(int edit, const char *hourAttr, const char *minuteAttr, DWORD flags, int label = 0);
  void DDX_Year(int edit, const char *attr, int minimum, int maximum, DWORD flags);
  void DDV_NumberRange(int edit, int minimum, int maximum, DWORD flags);
  void DDV_TimeRange(int fromEdit, int toEdit);
  // 1 when valid; an invalid text has already failed the exchange. The text
  // becomes its trimmed form with NXX_NUMBER, its bare hex digits with
  // NXX_HEX or NXX_HEX_SPI.
  int ValidateText(CString &text, DWORD flags, int label = 0);
  static void GroupText(const char *text, CString &out, DWORD flags);
  // Hex digits after optional blanks and one sign; a ninth digit fails.
  long ParseHex(const char *text);

  // Check boxes and radio buttons.
  void DDX_CheckBool(int check, const char *attr, const char *trueText = nullptr,
                     const char *falseText = nullptr, int defaultState = 0);
  void DDX_CheckBoolInSubset(int check, const char *subsetName, const char *key,
                             const char *trueText = nullptr, const char *falseText = nullptr);
  void DDX_CheckBit(int check, const char *attr, int bit);
  void DDX_BitsToList(const char *intAttr, const char *listAttr, const NxxBitName *rows);
  void DDX_CheckInList(int check, const char *listAttr, const char *value, int rebuild, int defaultState);
  void DDX_CheckListGroup(const NxxCheckValue *rows, int count, const char *listAttr);
  // 1, or 0 when the default index was used (or, saving, no button was checked).
  int DDX_RadioChoice(int firstRadio, const char *attr, const char *const *values, int count,
                      NxSet *valuesSet, int defaultIndex);

  // Object names.
  void DDX_ObjectName(int edit, int mustStartWithLetter, CNxObjectCategory *category, int refuseQuotes);
  void DDX_DomainName(int edit, CNxObjectCategory *category);
  void DDX_SpiName(int edit);

  // Showing and enabling by an attribute (loading only).
  void ShowIfAttr(int control, const char *attr, const char *value = nullptr);
  void EnableIfAttr(int control, const char *attr, const char *value = nullptr);

  // Choices (nxxchoice.h): objects and values in list and combo boxes.
  int AddObject(int control, CNxObject *object);
  void ResetList(int control);
  int GetItemCount(int control);
  // The item's object; index < 0: the current selection's. Null for none.
  CNxObject *GetItemObject(int control, int index);
  void SetCurSel(int control, int index);
  void FillObjects(int control, CNxObjectCategory *category, const char *excludeAttr, const char *query, int addAny,
                   int addAll = 0, int addRanges = 0);
  void FillObjectsIf(int control, CNxObjectCategory *category, const char *query, const char *memberQuery,
                     NxxObjectFilter filter);
  // rows: the caller's table, read only. A values set replaces its rows by
  // the set's elements (as many as the set has).
  void DDX_ComboChoice(int combo, const char *attr, const NxxValueChoice *rows, DWORD flags, NxSet *values);
  void DDX_MethodChoice(int control, const char *attr, const char *key, NxSet *methods, int addAny);
  int DDX_ObjectList(int control, const char *attr, CNxObjectCategory *category, int byName);
  void DDX_ObjectChoice(int control, const char *attr, CNxObjectCategory *category, const char *excludeAttr,
                        const char *query, DWORD flags, int addAny, const char *defaultName, int label,
                        int addAll = 0, int addRanges = 0);
  void DDX_CheckedObjects(int listBox, const char *attr, CNxObjectCategory *category, DWORD flags, int required);
  void DDX_IndexedList(int listBox, const char *attr, int writeLength, int firstIndex, const char *suffix,
                       const char *attrA, NxxTransform transform, const char *attrB);
  void FillListCtrl(int listView, int column, const char *keyOrPrefix, const char *textAttr, int numbered,
                    const char *filterAttr1, const char *filterValue1, const char *filterAttr2,
                    const char *filterValue2);
  // The colour box takes the combo box over (once); `color`, "Foreground"
  // when empty.
  void DDX_Color(int combo, class CNxColorCombobox &box);

  // The message of the index, with the cleaned label text when a label is given.
  CString MessageWithLabel(int index, int label) const;
  // Shows the message with the warning icon and fails the exchange.
  [[noreturn]] void Fail(int index, int label = 0);
  [[noreturn]] void FailText(const char *text);
  // A free text about to be stored in a file: one holding a double quote that the
  // attribute does not already hold (`stored`, null when absent) fails the
  // exchange, naming the field (its label, else the one beside the control
  // last prepared).
  void RefuseDoubleQuote(const char *text, size_t length, const char *stored, int label);
  void RefuseDoubleQuote(const CString &text, const char *stored, int label = 0)
  {
    RefuseDoubleQuote(text, size_t(text.GetLength()), stored, label);
  }
  // The same for a field that no label beside it names (a box whose prompt
  // is a question): field is the name the message gives it.
  void RefuseDoubleQuoteIn(const char *field, const CString &text, const char *stored);

  int rangeOn = 0;
  int rangeHigh = 0;
  int rangeLow = 0;
  CDataExchange *dx;
  NxSet *set;
  CWnd *dialog;

private:
  // The label's text as a message names it: its first '&' and a final ':'
  // taken off. Without a label, the one beside the control last prepared;
  // laidOut: also in a template the layer lays out.
  CString LabelText(int label, bool laidOut = false) const;
  bool Saving() const;
  CWnd *Control(int id) const;
  CString WindowText(int id) const;
  void SetText(int id, const char *text);
  int IsChecked(int id) const;
  void SetChecked(int id, int state);
  bool IsNameFree(CNxObjectCategory *category, const char *name) const;
};

// An attribute a stored set may lack, and the value its sheet shows then.
struct NxxUnsetDefault {
  const char *attr;
  const char *value;  // compared without regard to case; "" for an empty text
};

// A stored object OK'd with a field still at the default its sheet shows for
// a missing attribute keeps the attribute missing, so that the stored data
// stays as it was. Built before the saving exchange (it notes which of the
// attributes the set lacks), Restore after it takes out again those the
// exchange wrote with their default. An attribute the person set to another
// value stays written.
class NxxUnsetDefaults {
public:
  NxxUnsetDefaults(NxSet *set, const NxxUnsetDefault *rows, int count);
  void Restore();

private:
  NxSet *m_set;
  const NxxUnsetDefault *m_rows;
  int m_count;
  unsigned m_unset = 0;  // bit i: rows[i]'s attribute was missing (up to 32 rows)
};
