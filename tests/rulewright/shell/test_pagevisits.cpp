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
  void Edit(Typing &typing)
  {
    const objectkinds::Manager *manager = objectkinds::ManagerOf(*typing.sample->file);
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      auto *list = dynamic_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
      int at = list ? list->FindStringExact(-1, typing.name.c_str()) : -1;
      if (at >= 0) {
        ui.ClickRow(IDC_ADDOBJ_LIST, at);
        NxScriptedMessageBoxes questions;
        questions.onUnscripted = [](const std::string &) {};
        {
          TypeAndVisit sheet(typing, questions);
          ui.Click(IDC_ADDOBJ_EDIT);
        }
        for (const NxScriptedMessageBoxes::Box &box : questions.Shown())
          typing.asked.push_back(box.text);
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

INSTANTIATE_TEST_SUITE_P(LocalAndServed, PageVisitsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Served" : "Local"; });

}  // namespace pagevisits
