// What a person types on one page of an object's sheet is kept, whatever
// other pages they then look at before OK. For one stored object of every
// kind (objectkinds.h, over the policy with the stored states' fixtures) and
// for each page of its sheet in turn: the object picked in its manager and
// edited, the page's tab clicked, a field a person can type in typed over,
// every tab clicked from the first to the last and back to the first, OK;
// then the policy saved: the typed value is stored, and nothing else of any
// file changed (keys in another order are no change). The pages and their
// fields are the sheets' own: whatever a sheet shows is taken, so that a
// page or a field added to a sheet is swept too. A field whose text the page
// does not take (it asks or refuses when left just after the typing) gives
// way to the page's next one; a page with no field that takes a text (lists,
// check boxes, fields greyed) is visited only. An object edited in a window
// that is no sheet (the groups) has no pages to visit.
//
// The same with the controls that are not typed in: on each page one check
// box toggled, one list of choices given another entry and one radio button
// picked, every page visited both ways, OK, Save: the object's file holds
// its changes, nothing outside the objects changed did, and the sheet opened
// again shows each change. A change the page does not take (it asks, refuses
// or warns at the change, when left or at OK) is left out and the page taken
// again. The groups' windows, which have no pages, are taken as one page;
// and the windows of a rule's actions that have properties (those the
// Action cell's menu offers) likewise, opened from the cell.
//
// Each page is typed in a sheet of its own, the other pages left alone:
// only an untouched page takes back what it finds changed, so a sheet with
// every page typed at once would hide a page that takes back another's
// work. One save follows each round (the n-th page of every object), and
// the policy is started once: some 5 seconds local, 7 served.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/msgbox.h"
#include "platform/qt/controls.h"
#include "platform/qt/propsheet.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/rulecolumns.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/objectkinds.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/support/filetext.h"

namespace pagevisits {

using Files = std::map<std::string, std::string>;

Files PolicySetFiles(const std::string &folder)
{
  Files files;
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".nxs")
      files[entry.path().filename().string()] = nxtest::FileText(entry.path().string());
  return files;
}

// A field a person can type in: shown and enabled, an edit that is not
// read-only and not a password (what a password is stored as is not what
// was typed).
bool Typeable(CWnd *control)
{
  if (!dynamic_cast<CEdit *>(control) || !control->IsWindowVisible() || !control->IsWindowEnabled())
    return false;
  return !(control->GetStyle() & (ES_READONLY | ES_PASSWORD));
}

// What a person types over a field's text to change it, keeping its form:
// a text with letters or signs gets a word of its own added; a number, an
// address or a time, written in digits and separators, its last number one
// less (one more for 0 and 1, keeping its width), which `number` gives; an
// empty field, whose form the test cannot know, the word.
enum class Form { Words, Number, Digits, Empty };

Form FormOf(const std::string &text)
{
  if (text.empty())
    return Form::Empty;
  if (text.find_first_not_of("0123456789") == std::string::npos)
    return Form::Number;
  if (text.find_first_not_of("0123456789.:-/") == std::string::npos)
    return Form::Digits;
  return Form::Words;
}

std::string Retyped(const std::string &text, const std::string &word, std::string *number = nullptr)
{
  if (FormOf(text) == Form::Words || FormOf(text) == Form::Empty)
    return text + word;
  size_t end = text.find_last_of("0123456789") + 1, start = end;
  while (start > 0 && isdigit(static_cast<unsigned char>(text[start - 1])))
    --start;
  const std::string digits = text.substr(start, end - start);
  const unsigned long n = digits.size() < 9 ? std::stoul(digits) : 1;
  std::string changed = std::to_string(n > 1 ? n - 1 : n + 1);
  if (changed.size() < digits.size())
    changed.insert(0, digits.size() - changed.size(), '0');
  if (number)
    *number = changed;
  return text.substr(0, start) + changed + text.substr(end);
}

// The fields of a page a person can type in, but the object's name (a
// rename is work of its own), in the order they are tried: texts of words
// first, whose form a word added keeps; then numbers, then other texts in
// digits (addresses, which another object may hold), then empty fields;
// each in the order a person tabs through them.
std::vector<CWnd *> Fields(CWnd *page, const std::string &name)
{
  struct Walk {
    const std::string &name;
    std::vector<std::pair<int, CWnd *>> fields;
  } walk{name, {}};
  EnumChildWindows(page->GetSafeHwnd(), [](HWND h, LPARAM data) -> BOOL {
    auto *w = reinterpret_cast<Walk *>(data);
    CWnd *control = CWnd::FromHandle(h);
    if (!Typeable(control))
      return TRUE;
    CString text;
    control->GetWindowText(text);
    if (w->name != text.GetString())
      w->fields.emplace_back(int(FormOf(text.GetString())), control);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&walk));
  std::stable_sort(walk.fields.begin(), walk.fields.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  std::vector<CWnd *> fields;
  for (const auto &field : walk.fields)
    fields.push_back(field.second);
  return fields;
}

// One page of one object's sheet typed, in a round.
struct Typing {
  const objectkinds::KindSample *sample = nullptr;
  std::string name;        // the object's name
  int page = 0;            // the page typed
  int candidate = 0;       // which of its fields (Fields)
  std::string word;        // the word typed, its own in the round
  std::string caption;     // the page's tab
  std::string was, typed;  // the field's text, and what was typed over it
  std::string number;      // in digits: the number changed
  int field = 0;           // its control id
  // What came of it.
  bool opened = false;     // a sheet was taken
  int pages = 0;           // the sheet's pages
  bool noField = false;    // the page has no further field to try
  bool notTaken = false;   // the page did not take the text typed (the sheet was cancelled)
  std::vector<std::string> refused, others, asked;
};

// Takes the object's sheet: the tab of page `page` clicked, a field on it
// typed over, every tab clicked, first to last and last to first, and OK.
// Any other window it opens is answered with OK. A page that asks or
// refuses on being left just after the typing did not take the text: the
// sheet is cancelled (another field is tried then). Without a field to try
// the sheet is cancelled too.
class TypeAndVisit : public NxModalHook {
public:
  TypeAndVisit(Typing &typing, NxScriptedMessageBoxes &boxes)
      : m_typing(typing), m_boxes(boxes), m_prev(NxGetModalHook())
  {
    NxSetModalHook(this);
  }
  ~TypeAndVisit() override { NxSetModalHook(m_prev); }
  void RunModal(CWnd *wnd, UINT) override
  {
    CString caption;
    wnd->GetWindowText(caption);
    NxDialogDriver d(wnd);
    NxUiDriver ui(wnd);
    bool sheet = m_depth++ == 0 && d.Sheet();
    if (sheet)
      TakeSheet(d, ui, caption.GetString());
    else
      m_typing.others.push_back(caption.GetString());
    const size_t shown = m_boxes.Shown().size();
    if (d.IsOpen())
      ui.Click(IDOK);
    // A sheet of one page is left at OK.
    if (sheet && m_typing.pages == 1 && (d.IsOpen() || m_boxes.Shown().size() > shown))
      m_typing.notTaken = true;
    else if (d.IsOpen())
      m_typing.refused.push_back(std::string(caption) + ": OK");
    if (d.IsOpen())
      ui.Click(IDCANCEL);
    --m_depth;
  }

private:
  bool ClickTab(NxUiDriver &ui, CPropertySheet *sheet, int i, const std::string &caption)
  {
    ui.ClickTab(0, i);
    if (sheet->GetActivePage() == sheet->GetPage(i))
      return true;
    m_typing.refused.push_back(caption + ": tab " + sheet->GetPage(i)->GetCaption().GetString());
    return false;
  }
  void TakeSheet(NxDialogDriver &d, NxUiDriver &ui, const std::string &caption)
  {
    m_typing.opened = true;
    CPropertySheet *sheet = d.Sheet();
    const int pages = m_typing.pages = sheet->GetPageCount();
    if (m_typing.page >= pages || !ClickTab(ui, sheet, m_typing.page, caption)) {
      ui.Click(IDCANCEL);
      return;
    }
    CPropertyPage *page = sheet->GetActivePage();
    m_typing.caption = page->GetCaption().GetString();
    std::vector<CWnd *> fields = Fields(page, m_typing.name);
    if (m_typing.candidate >= int(fields.size())) {
      m_typing.noField = true;
      ui.Click(IDCANCEL);
      return;
    }
    CWnd *field = fields[size_t(m_typing.candidate)];
    CString text;
    field->GetWindowText(text);
    m_typing.was = text.GetString();
    m_typing.typed = Retyped(m_typing.was, m_typing.word, &m_typing.number);
    m_typing.field = field->GetDlgCtrlID();
    ui.KeyIn(m_typing.field, 'A', MK_CONTROL);
    ui.Type(m_typing.typed.c_str());
    if (pages == 1)
      return;
    // The page left: what it says then is of the text typed.
    const size_t shown = m_boxes.Shown().size();
    ui.ClickTab(0, (m_typing.page + 1) % pages);
    if (sheet->GetActivePage() == page || m_boxes.Shown().size() > shown) {
      m_typing.notTaken = true;
      ui.Click(IDCANCEL);
      return;
    }
    for (int i = 0; i < pages; ++i)
      ClickTab(ui, sheet, i, caption);
    for (int i = pages - 1; i >= 0; --i)
      ClickTab(ui, sheet, i, caption);
  }

  Typing &m_typing;
  NxScriptedMessageBoxes &m_boxes;
  NxModalHook *m_prev;
  int m_depth = 0;
};

// A difference between two set files read as trees: where (the keys, an
// entry of a list by its name, from the root down), and the texts there.
struct Difference {
  std::vector<std::string> path;
  std::string was, now;
};

std::string PathText(const std::vector<std::string> &path)
{
  std::string text;
  for (const std::string &step : path)
    text += (text.empty() ? "" : ":") + step;
  return text;
}

// The differences of b from a: a value whose text changed, a key added or
// taken out; the entries of a list (no key) by their places, a list of
// another length as a whole. Keys in another order are no difference.
void Differences(NxSet *a, NxSet *b, std::vector<std::string> &path, std::vector<Difference> &out)
{
  auto text = [](NxSet *set) {
    const char *t = set ? nxset_to_string(nullptr, 0, set) : nullptr;
    return std::string(t ? t : "(none)");
  };
  if (strcmp(a->Name().Text(), b->Name().Text()) != 0)
    out.push_back(Difference{path, a->Name().Text(), b->Name().Text()});
  std::vector<NxSet *> listA, listB;
  for (int i = 0; i < a->Count(); ++i)
    if (!*a->KeyAt(i).Text())
      listA.push_back(a->ValueAt(i));
  for (int i = 0; i < b->Count(); ++i)
    if (!*b->KeyAt(i).Text())
      listB.push_back(b->ValueAt(i));
  if (listA.size() != listB.size()) {
    out.push_back(Difference{path, text(a), text(b)});
    return;
  }
  // Entries of their own (named, with entries under them) are found by
  // their names, in whatever order.
  std::map<std::string, NxSet *> named;
  for (NxSet *entry : listB)
    if (entry->Count() > 0 && *entry->Name().Text())
      named[entry->Name().Text()] = entry;
  for (size_t i = 0; i < listA.size(); ++i) {
    auto it = listA[i]->Count() > 0 ? named.find(listA[i]->Name().Text()) : named.end();
    if (it != named.end())
      listB[i] = it->second;
  }
  for (size_t i = 0; i < listA.size(); ++i) {
    path.push_back(listA[i]->Name().Text());
    Differences(listA[i], listB[i], path, out);
    path.pop_back();
  }
  for (int i = 0; i < a->Count(); ++i) {
    const NxAtom &key = a->KeyAt(i);
    if (!*key.Text())
      continue;
    path.push_back(key.Text());
    if (NxSet *other = b->Find(key))
      Differences(a->ValueAt(i), other, path, out);
    else
      out.push_back(Difference{path, text(a->ValueAt(i)), "(none)"});
    path.pop_back();
  }
  for (int i = 0; i < b->Count(); ++i) {
    const NxAtom &key = b->KeyAt(i);
    if (*key.Text() && !a->Find(key)) {
      path.push_back(key.Text());
      out.push_back(Difference{path, "(none)", text(b->ValueAt(i))});
      path.pop_back();
    }
  }
}

std::vector<Difference> FileDifferences(const Files &was, const Files &now)
{
  std::vector<Difference> out;
  for (const auto &[name, bytes] : was) {
    auto it = now.find(name);
    if (it == now.end()) {
      out.push_back(Difference{{name}, "", "(gone)"});
      continue;
    }
    if (it->second == bytes)
      continue;
    NxSet *a = nxset_addref(nxset_from_string(bytes.c_str()));
    NxSet *b = nxset_addref(nxset_from_string(it->second.c_str()));
    std::vector<std::string> path = {name};
    if (a && b)
      Differences(a, b, path, out);
    else
      out.push_back(Difference{path, "", "(not read)"});
    for (NxSet *set : {a, b})
      if (set)
        nxset_release(set);
  }
  return out;
}

class PageVisitsTest : public EditorServerFixture<AppFixture>, public ::testing::WithParamInterface<bool> {
protected:
  std::string stored;
  Files before;
  std::map<std::string, NxSet *> roots;
  std::vector<objectkinds::KindSample> samples;
  std::vector<std::string> failed;

  void TearDown() override
  {
    for (auto &[name, root] : roots)
      nxset_release(root);
    EditorServerFixture<AppFixture>::TearDown();
  }
  void Start()
  {
    for (const char *file : {"objects.nxs", "rules.nxs", "qdrules.nxs"})
      std::filesystem::copy_file(NX_SOURCE_DIR "/tests/fixtures/storedstates/" + std::string(file),
                                 policy + "/" + file, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(NX_SOURCE_DIR "/tests/fixtures/everyref/users.nxs", policy + "/users.nxs",
                               std::filesystem::copy_options::overwrite_existing);
    for (const objectkinds::VariedFile &file : objectkinds::kVariedFiles)
      if (!roots.count(file.file)) {
        NxSet *root = nxset_from_string(nxtest::FileText(policy + "/" + file.file).c_str());
        ASSERT_NE(root, nullptr) << file.file;
        roots[file.file] = nxset_addref(root);
      }
    samples = objectkinds::OneOfEachKind(roots);
    if (GetParam()) {
      ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(stored));
    } else {
      ASSERT_TRUE(StartLocal());
      app->GetStore()->SetPermissions(0x7fffffff);
      stored = policy;
    }
    ShowMainFrame();
    ASSERT_NO_FATAL_FAILURE(Save());
  }
  // File > Save with every part of the policy to be written.
  void Save()
  {
    app->GetStore()->SetObjectsModified(1);
    for (int kind = 0; kind < 3; ++kind)
      app->GetRulesDoc()->SetModifiedFlag(kind, 1);
    ASSERT_TRUE(NxFrameDriver(app->GetMainFrame()).Command(ID_FILE_SAVE));
    before = PolicySetFiles(stored);
  }
  // The object picked in its manager and edited, its sheet taken as above.
  void Edit(Typing &typing) { EditInItsManager<TypeAndVisit>(typing, false); }
  // The object picked in its manager's list and its Edit pressed, HOOK
  // watching the window it opens; what the window asked is kept.
  template <class Hook, class Object>
  void EditInItsManager(Object &object, bool mustBeListed)
  {
    const objectkinds::Manager *manager = objectkinds::ManagerOf(*object.sample->file);
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      auto *list = dynamic_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
      int at = list ? list->FindStringExact(-1, object.name.c_str()) : -1;
      if (mustBeListed)
        EXPECT_GE(at, 0) << object.name;
      if (at >= 0) {
        ui.ClickRow(IDC_ADDOBJ_LIST, at);
        NxScriptedMessageBoxes questions;
        questions.onUnscripted = [](const std::string &) {};
        {
          Hook window(object, questions);
          ui.Click(IDC_ADDOBJ_EDIT);
        }
        for (const NxScriptedMessageBoxes::Box &box : questions.Shown())
          object.asked.push_back(box.text);
      }
      ui.Click(IDOK);
    });
    EXPECT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(manager->command));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  // One page of a sample's sheet typed: its fields tried in turn until one
  // takes the text typed. False when the sample has no sheet or the page no
  // field that takes a text.
  bool TypePage(const objectkinds::KindSample &sample, int page, const std::string &word, Typing &typing,
                std::map<std::string, int> &pages)
  {
    for (int candidate = 0;; ++candidate) {
      typing = Typing();
      typing.sample = &sample;
      typing.name = sample.object->Name().Text();
      typing.page = page;
      typing.candidate = candidate;
      typing.word = word;
      Edit(typing);
      if (!typing.opened) {
        // An object edited in a window of its own rather than a sheet.
        EXPECT_FALSE(typing.others.empty()) << sample.kind << ": no window opened";
        pages[typing.name] = 0;
        return false;
      }
      pages[typing.name] = typing.pages;
      if (typing.noField)
        return false;
      if (!typing.notTaken)
        return true;
    }
  }
  // Round `page`: that page of each sheet that has it typed, the policy
  // saved, and what changed checked. Gives the number of pages typed.
  int Round(int page, std::map<std::string, int> &pages)
  {
    std::vector<Typing> typings;
    for (const objectkinds::KindSample &sample : samples) {
      const std::string name = sample.object->Name().Text();
      if (page > 0 && pages[name] <= page)
        continue;
      // Each typed word its own, so that where it is stored tells whose it was.
      const std::string word = "typed" + std::string(1, char('a' + typings.size() % 26)) + std::to_string(page);
      Typing typing;
      if (!TypePage(sample, page, word, typing, pages))
        continue;
      const std::string what = sample.kind + " " + name + ", page " + std::to_string(page + 1) + " (" +
                               typing.caption + "): field " + std::to_string(typing.field) + " typed \"" +
                               typing.typed + "\" over \"" + typing.was + "\"";
      for (const std::string &refused : typing.refused)
        failed.push_back(what + ": refused: " + refused);
      for (const std::string &other : typing.others)
        failed.push_back(what + ": opened " + other);
      for (const std::string &question : typing.asked)
        if (question != "No interface is activated for this host (Inbound or Outbound).\n Do you want to continue?")
          failed.push_back(what + ": asked: " + question);
      typings.push_back(typing);
    }
    Files was = before;
    Save();
    std::vector<Difference> differences = FileDifferences(was, before);
    std::vector<bool> accounted(differences.size(), false);
    for (const Typing &typing : typings) {
      // A text of words stored holding the word typed; one in digits stored
      // as typed, or its number changed where a key of its own holds it (a
      // time's minutes).
      auto holds = [&](const Difference &d) {
        const Form form = FormOf(typing.was);
        if (form == Form::Words || form == Form::Empty)
          return d.now.find(typing.word) != std::string::npos;
        return d.now == typing.typed || (form == Form::Digits && d.now == typing.number);
      };
      bool stored = false;
      for (size_t i = 0; i < differences.size(); ++i) {
        const Difference &d = differences[i];
        if (!holds(d))
          continue;
        accounted[i] = true;
        stored |= std::find(d.path.begin(), d.path.end(), typing.name) != d.path.end();
      }
      if (!stored)
        failed.push_back(typing.sample->kind + " " + typing.name + ", page " + std::to_string(typing.page + 1) +
                         " (" + typing.caption + "): field " + std::to_string(typing.field) + " typed \"" +
                         typing.typed + "\" over \"" + typing.was + "\": not stored");
    }
    for (size_t i = 0; i < differences.size(); ++i)
      if (!accounted[i])
        failed.push_back("round " + std::to_string(page + 1) + ": " + PathText(differences[i].path) + " changed: \"" +
                         differences[i].was + "\" -> \"" + differences[i].now + "\"");
    return int(typings.size());
  }
};

TEST_P(PageVisitsTest, EachPageTypedThenEveryPageVisitedKeepsWhatWasTypedAndNothingElse)
{
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_GE(samples.size(), 30u) << "kinds sampled";
  std::map<std::string, int> pages;
  int typed = 0;
  for (int page = 0; page == 0 || std::any_of(pages.begin(), pages.end(), [&](auto &p) { return p.second > page; });
       ++page)
    typed += Round(page, pages);
  std::string listed;
  for (const std::string &fault : failed)
    listed += "\n  " + fault;
  EXPECT_TRUE(failed.empty()) << failed.size() << " faults:" << listed;
  EXPECT_GE(typed, 35) << "pages typed in";
}

// The controls of a page that are not typed in: a check box, a list of
// choices and a radio button, each of a kind a person changes by a click or
// a pick; the first of each kind a person tabs to that is shown and enabled
// (a radio button not yet picked, a list of choices with another entry).
enum class Kind { CheckBox, Choices, Radio };

const char *KindName(Kind kind)
{
  return kind == Kind::CheckBox ? "check box" : kind == Kind::Choices ? "choice" : "radio button";
}

bool KindOf(CWnd *control, Kind &kind)
{
  if (!control->IsWindowVisible() || !control->IsWindowEnabled())
    return false;
  if (auto *combo = dynamic_cast<CComboBox *>(control)) {
    kind = Kind::Choices;
    return combo->GetCount() > 1;
  }
  auto *button = dynamic_cast<CButton *>(control);
  if (!button)
    return false;
  switch (control->GetStyle() & 0xF) {
  case BS_CHECKBOX:
  case BS_AUTOCHECKBOX:
  case BS_3STATE:
  case BS_AUTO3STATE:
    kind = Kind::CheckBox;
    return true;
  case BS_RADIOBUTTON:
  case BS_AUTORADIOBUTTON:
    kind = Kind::Radio;
    return button->GetCheck() != BST_CHECKED;
  default:
    return false;
  }
}

// Those of a page, but the ones left alone (left).
std::map<Kind, CWnd *> Controls(CWnd *page, const std::set<int> &left)
{
  struct Walk {
    const std::set<int> &left;
    std::map<Kind, CWnd *> found;
  } walk{left, {}};
  EnumChildWindows(page->GetSafeHwnd(), [](HWND h, LPARAM data) -> BOOL {
    auto *w = reinterpret_cast<Walk *>(data);
    CWnd *control = CWnd::FromHandle(h);
    Kind kind;
    const int id = control->GetDlgCtrlID();
    if (id > 0 && !w->left.count(id) && KindOf(control, kind) && !w->found.count(kind))
      w->found[kind] = control;
    return TRUE;
  }, reinterpret_cast<LPARAM>(&walk));
  return walk.found;
}

// What a control shows: a check box's or radio button's state, the text of
// the entry picked.
std::string Shows(CWnd *control)
{
  if (auto *combo = dynamic_cast<CComboBox *>(control)) {
    CString text;
    if (combo->GetCurSel() >= 0)
      combo->GetLBText(combo->GetCurSel(), text);
    return "picked \"" + std::string(text.GetString()) + "\"";
  }
  if (auto *button = dynamic_cast<CButton *>(control))
    return "checked " + std::to_string(button->GetCheck());
  return "";
}

// The caption of a policy warning's window.
const char kPolicyWarning[] = "Policy Editor Warning";

// The question a host's OK asks whatever was changed, not of a change.
const char kNoInterface[] = "No interface is activated for this host (Inbound or Outbound).\n Do you want to continue?";

// The boxes shown since the first `from` that a change brought.
size_t BoxesOfChanges(NxScriptedMessageBoxes &boxes, size_t from)
{
  size_t n = 0;
  for (size_t i = from; i < boxes.Shown().size(); ++i)
    n += boxes.Shown()[i].text != kNoInterface;
  return n;
}

// One control changed on one page of one object's window.
struct Change {
  Kind kind;
  int id = 0;
  std::string was, now;  // what it showed before and after
};

// One page of one object's window with its controls changed, in a round;
// or, checking, what that page's controls show when the window is opened
// again.
struct Changing {
  const objectkinds::KindSample *sample = nullptr;
  std::string name;
  int page = 0;             // the page changed (0 for a window of no pages)
  std::string caption;      // its tab
  bool checking = false;    // opened again to read the changes back
  bool opened = false;      // a sheet or a dialog was taken
  bool sheet = false;       // a sheet, with pages
  int pages = 0;
  std::set<int> left;       // controls left alone: the page did not take their change
  int notTaken = 0;         // the control whose change the page did not take (the window cancelled)
  std::vector<Change> changes;
  std::vector<std::string> refused, others, asked, shown;
};

// Takes the object's window: the tab of page `page` clicked, one control of
// each kind on it changed, every tab clicked from first to last and from
// last to first, and OK. A window with no pages (a group's) has its
// controls changed and is OKed. Opened again to check, the same page's
// changed controls are read and the window cancelled. A change the page
// does not take (it asks, refuses or opens a window of its own at the
// change, when left or at OK) cancels the window, the control named, to be
// left alone when the page is taken again. Any other window it opens is
// answered with OK.
class ChangeAndVisit : public NxModalHook {
public:
  ChangeAndVisit(Changing &changing, NxScriptedMessageBoxes &boxes)
      : m_changing(changing), m_boxes(boxes), m_prev(NxGetModalHook())
  {
    NxSetModalHook(this);
  }
  ~ChangeAndVisit() override { NxSetModalHook(m_prev); }
  void RunModal(CWnd *wnd, UINT) override
  {
    CString caption;
    wnd->GetWindowText(caption);
    NxDialogDriver d(wnd);
    NxUiDriver ui(wnd);
    const bool mine = m_depth++ == 0;
    if (!mine && m_atOk) {
      m_changing.others.push_back(caption.GetString());
      ui.Click(IDCANCEL);
      --m_depth;
      return;
    }
    if (mine)
      Take(d, ui, caption.GetString());
    else
      m_changing.others.push_back(caption.GetString());
    // A window the sheet's OK opens (a warning) is cancelled: the OK is
    // then refused, and the change made last left alone in the next try.
    m_atOk = mine;
    if (d.IsOpen())
      ui.Click(mine && m_changing.checking ? IDCANCEL : IDOK);
    m_atOk = false;
    if (mine && m_last && d.IsOpen())
      m_changing.notTaken = m_last;
    else if (d.IsOpen())
      m_changing.refused.push_back(std::string(caption) + ": OK");
    if (d.IsOpen())
      ui.Click(IDCANCEL);
    --m_depth;
  }

private:
  void Take(NxDialogDriver &d, NxUiDriver &ui, const std::string &caption)
  {
    m_changing.opened = true;
    CPropertySheet *sheet = d.Sheet();
    m_changing.sheet = sheet != nullptr;
    CWnd *page = d.Window();
    if (sheet) {
      m_changing.pages = sheet->GetPageCount();
      int at = m_changing.page;
      // Opened again: the page of the same tab, wherever it now stands.
      if (m_changing.checking)
        for (int i = 0; i < sheet->GetPageCount(); ++i)
          if (m_changing.caption == sheet->GetPage(i)->GetCaption().GetString())
            at = i;
      if (at >= sheet->GetPageCount()) {
        m_changing.refused.push_back(caption + ": no page " + m_changing.caption);
        return;
      }
      ui.ClickTab(0, at);
      if (sheet->GetActivePage() != sheet->GetPage(at)) {
        m_changing.refused.push_back(caption + ": tab " + sheet->GetPage(at)->GetCaption().GetString());
        return;
      }
      page = sheet->GetActivePage();
      m_changing.caption = sheet->GetActivePage()->GetCaption().GetString();
    }
    if (m_changing.checking) {
      for (const Change &change : m_changing.changes)
        if (CWnd *control = page->GetDlgItem(change.id))
          m_changing.shown.push_back(Shows(control));
        else
          m_changing.shown.push_back("(gone)");
      return;
    }
    for (auto &[kind, found] : Controls(page, m_changing.left)) {
      // An earlier change may have taken this control away or changed it.
      CWnd *control = page->GetDlgItem(found->GetDlgCtrlID());
      Kind still;
      if (!control || !KindOf(control, still) || still != kind)
        continue;
      Change change{kind, control->GetDlgCtrlID(), Shows(control), ""};
      const size_t shown = m_boxes.Shown().size(), others = m_changing.others.size();
      if (kind == Kind::Choices) {
        auto *combo = static_cast<CComboBox *>(control);
        ui.PickComboItem(change.id, (combo->GetCurSel() + 1) % combo->GetCount());
      } else {
        ui.Click(change.id);
      }
      if (!d.IsOpen())
        return;
      if (BoxesOfChanges(m_boxes, shown) > 0 || m_changing.others.size() > others) {
        m_changing.notTaken = change.id;
        ui.Click(IDCANCEL);
        return;
      }
      change.now = Shows(control);
      if (change.now != change.was) {
        m_changing.changes.push_back(change);
        m_last = change.id;
      }
    }
    if (!sheet)
      return;
    // The page left: what it says then is of the changes made.
    if (m_last && sheet->GetPageCount() > 1) {
      const size_t shown = m_boxes.Shown().size();
      const int at = sheet->GetPageCount() > 1 && sheet->GetActivePage() == sheet->GetPage(0) ? 1 : 0;
      ui.ClickTab(0, at);
      if (sheet->GetActivePage() != sheet->GetPage(at) || BoxesOfChanges(m_boxes, shown) > 0) {
        m_changing.notTaken = m_last;
        ui.Click(IDCANCEL);
        return;
      }
    }
    // The pages as they stand after the changes (a radio button may show
    // other pages).
    const int pages = m_changing.pages = sheet->GetPageCount();
    for (int i = 0; i < pages; ++i)
      Visit(ui, sheet, i, caption);
    for (int i = pages - 1; i >= 0; --i)
      Visit(ui, sheet, i, caption);
  }
  void Visit(NxUiDriver &ui, CPropertySheet *sheet, int i, const std::string &caption)
  {
    ui.ClickTab(0, i);
    if (sheet->GetActivePage() != sheet->GetPage(i))
      m_changing.refused.push_back(caption + ": tab " + sheet->GetPage(i)->GetCaption().GetString());
  }

  Changing &m_changing;
  NxScriptedMessageBoxes &m_boxes;
  NxModalHook *m_prev;
  int m_depth = 0;
  int m_last = 0;  // the control changed last
  bool m_atOk = false;
};

// The same fixture, with each page's check box, choice and radio button
// changed rather than a field typed.
class PageChangesTest : public PageVisitsTest {
protected:
  void Open(Changing &changing) { EditInItsManager<ChangeAndVisit>(changing, true); }
  // Round `page`: that page of each window that has it changed, the policy
  // saved, what changed checked, and each window opened again to read its
  // changes back. Gives the number of controls changed.
  int ChangeRound(int page, std::map<std::string, int> &pages)
  {
    std::vector<Changing> changed;
    // A policy warning shown adds its property to the policy's properties
    // when it is missing, whatever the answer: a change of the round.
    bool warned = false;
    for (const objectkinds::KindSample &sample : samples) {
      const std::string name = sample.object->Name().Text();
      if (page > 0 && pages[name] <= page)
        continue;
      // Taken again, a control left alone, until the page takes its changes.
      Changing changing;
      std::set<int> left;
      for (;;) {
        changing = Changing();
        changing.sample = &sample;
        changing.name = name;
        changing.page = page;
        changing.left = left;
        Open(changing);
        warned |= std::count(changing.others.begin(), changing.others.end(), kPolicyWarning) > 0;
        if (!changing.notTaken || !left.insert(changing.notTaken).second)
          break;
      }
      pages[name] = changing.sheet ? changing.pages : 1;
      EXPECT_TRUE(changing.opened) << sample.kind << " " << name << ": no window opened";
      const std::string what = sample.kind + " " + name + ", page " + std::to_string(page + 1) + " (" +
                               changing.caption + ")";
      for (const std::string &refused : changing.refused)
        failed.push_back(what + ": refused: " + refused);
      for (const std::string &question : changing.asked)
        if (question != kNoInterface)
          failed.push_back(what + ": asked: " + question);
      for (const std::string &other : changing.others)
        failed.push_back(what + ": opened " + other);
      if (!changing.changes.empty())
        changed.push_back(changing);
    }
    Files was = before;
    Save();
    std::vector<Difference> differences = FileDifferences(was, before);
    std::vector<bool> accounted(differences.size(), false);
    int count = 0;
    for (Changing &changing : changed) {
      std::string what = changing.sample->kind + " " + changing.name + ", page " +
                         std::to_string(changing.page + 1) + " (" + changing.caption + "):";
      for (const Change &change : changing.changes)
        what += std::string(" ") + KindName(change.kind) + " " + std::to_string(change.id) + " " + change.was +
                " -> " + change.now + ";";
      count += int(changing.changes.size());
      bool stored = false;
      for (size_t i = 0; i < differences.size(); ++i)
        if (std::find(differences[i].path.begin(), differences[i].path.end(), changing.name) !=
            differences[i].path.end())
          accounted[i] = stored = true;
      if (!stored)
        failed.push_back(what + " not stored");
      // Opened again: each control shows what it was changed to.
      Changing again = changing;
      again.checking = true;
      again.refused.clear();
      again.others.clear();
      again.shown.clear();
      Open(again);
      for (size_t i = 0; i < changing.changes.size(); ++i) {
        const Change &change = changing.changes[i];
        const std::string shown = i < again.shown.size() ? again.shown[i] : "(not read)";
        if (shown != change.now)
          failed.push_back(what + " opened again, " + KindName(change.kind) + " " + std::to_string(change.id) +
                           " shows " + shown);
      }
      for (const std::string &refused : again.refused)
        failed.push_back(what + " opened again: refused: " + refused);
    }
    for (size_t i = 0; i < differences.size(); ++i) {
      const Difference &d = differences[i];
      const bool warningAdded = warned && d.path.size() == 3 && d.path[0] == "objects.nxs" && d.path[1] == "props" &&
                                d.was == "(none)";
      if (!accounted[i] && !warningAdded)
        failed.push_back("round " + std::to_string(page + 1) + ": " + PathText(d.path) + " changed: \"" + d.was +
                         "\" -> \"" + d.now + "\"");
    }
    return count;
  }
};

TEST_P(PageChangesTest, EachPagesBoxChoiceAndRadioChangedThenEveryPageVisitedKeepsThemAndNothingElse)
{
  ASSERT_NO_FATAL_FAILURE(Start());
  std::map<std::string, int> pages;
  int changes = 0;
  for (int page = 0; page == 0 || std::any_of(pages.begin(), pages.end(), [&](auto &p) { return p.second > page; });
       ++page)
    changes += ChangeRound(page, pages);
  std::string listed;
  for (const std::string &fault : failed)
    listed += "\n  " + fault;
  EXPECT_TRUE(failed.empty()) << failed.size() << " faults:" << listed;
  EXPECT_GE(changes, 40) << "controls changed";
}

// The actions a rule's Action cell offers (its menu, the program's own
// table) that have properties: each picked for the first rule in turn, its
// properties' window opened from the cell (a double click) and each of its
// pages taken as above; Save: the changes are stored in the rules and
// nothing else changed, and the window opened again shows them.
TEST_P(PageChangesTest, EachRuleActionsWindowChangedThenEveryPageVisitedKeepsThemAndNothingElse)
{
  ASSERT_NO_FATAL_FAILURE(Start());
  CMainTabView *tabs = nullptr;
  CNxRulesView *grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowSecurityGrid(tabs, grid));
  int column = -1;
  for (int i = 0; i < grid->GetColumnCount() && column < 0; ++i)
    if (dynamic_cast<CActionColumn *>(grid->GetColumn(i)))
      column = i;
  ASSERT_GE(column, 0);
  NxUiDriver ui(app->GetMainFrame());
  auto cellMenu = [&](UINT pick, std::vector<NxMenuItemInfo> *items) {
    CRect cell = grid->GetCellRect(0, column);
    NxPopupMenuScript menus;
    menus.Pick(pick, [items](const std::vector<NxMenuItemInfo> &shown) {
      if (items)
        *items = shown;
    });
    ui.RightClick(grid, cell.CenterPoint());
    NxUiDriver::Settle();
  };
  std::vector<NxMenuItemInfo> offered;
  cellMenu(0, &offered);
  int windows = 0, changes = 0;
  for (const NxMenuItemInfo &action : offered) {
    if (action.id < ID_OBJMENU_FIRST || action.id > ID_OBJMENU_LAST || (action.flags & MF_GRAYED))
      continue;
    cellMenu(action.id, nullptr);
    std::vector<NxMenuItemInfo> now;
    cellMenu(0, &now);
    bool properties = false;
    for (const NxMenuItemInfo &item : now)
      properties |= item.id == ID_CELL_PROPERTIES && !(item.flags & MF_GRAYED);
    if (!properties)
      continue;
    ++windows;
    ASSERT_NO_FATAL_FAILURE(Save());
    // The window opened from the cell, taken as the hook takes it.
    auto take = [&](Changing &changing) {
      NxScriptedMessageBoxes questions;
      questions.onUnscripted = [](const std::string &) {};
      {
        ChangeAndVisit window(changing, questions);
        CRect cell = grid->GetCellRect(0, column);
        ui.DoubleClick(grid, cell.CenterPoint());
        NxUiDriver::Settle();
      }
      for (const NxScriptedMessageBoxes::Box &box : questions.Shown())
        changing.asked.push_back(box.text);
    };
    for (int page = 0, pages = 1; page < pages; ++page) {
      Changing changing;
      std::set<int> left;
      for (;;) {
        changing = Changing();
        // Its menu entry (the entries are drawn, with no text of their own).
        changing.name = action.text.IsEmpty() ? "entry " + std::to_string(action.id - ID_OBJMENU_FIRST + 1)
                                              : std::string(action.text.GetString());
        changing.page = page;
        changing.left = left;
        take(changing);
        if (!changing.notTaken || !left.insert(changing.notTaken).second)
          break;
      }
      pages = changing.sheet ? changing.pages : 1;
      std::string what = std::string("rule 1's action ") + changing.name + ", page " + std::to_string(page + 1) +
                         " (" + changing.caption + "):";
      if (!changing.opened) {
        failed.push_back(what + " no window opened");
        break;
      }
      for (const std::string &refused : changing.refused)
        failed.push_back(what + " refused: " + refused);
      for (const std::string &question : changing.asked)
        failed.push_back(what + " asked: " + question);
      for (const std::string &other : changing.others)
        failed.push_back(what + " opened " + other);
      for (const Change &change : changing.changes)
        what += std::string(" ") + KindName(change.kind) + " " + std::to_string(change.id) + " " + change.was +
                " -> " + change.now + ";";
      changes += int(changing.changes.size());
      Files was = before;
      ASSERT_NO_FATAL_FAILURE(Save());
      bool stored = false;
      for (const Difference &d : FileDifferences(was, before)) {
        if (!d.path.empty() && d.path[0] == "rules.nxs")
          stored = true;
        else
          failed.push_back(what + " " + PathText(d.path) + " changed: \"" + d.was + "\" -> \"" + d.now + "\"");
      }
      if (changing.changes.empty())
        continue;
      if (!stored)
        failed.push_back(what + " not stored");
      Changing again = changing;
      again.checking = true;
      again.refused.clear();
      again.others.clear();
      again.asked.clear();
      again.shown.clear();
      take(again);
      for (size_t i = 0; i < changing.changes.size(); ++i) {
        const Change &change = changing.changes[i];
        const std::string shown = i < again.shown.size() ? again.shown[i] : "(not read)";
        if (shown != change.now)
          failed.push_back(what + " opened again, " + KindName(change.kind) + " " + std::to_string(change.id) +
                           " shows " + shown);
      }
    }
  }
  std::string listed;
  for (const std::string &fault : failed)
    listed += "\n  " + fault;
  EXPECT_TRUE(failed.empty()) << failed.size() << " faults:" << listed;
  EXPECT_GE(windows, 3) << "actions with properties";
  EXPECT_GE(changes, 5) << "controls changed";
}

INSTANTIATE_TEST_SUITE_P(LocalAndServed, PageChangesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Served" : "Local"; });

INSTANTIATE_TEST_SUITE_P(LocalAndServed, PageVisitsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Served" : "Local"; });

}  // namespace pagevisits
