// The removals of the reference sweep that leave a rule's cell empty: for
// every kind of object cell (Source, Destination, Service, Time, and a
// bandwidth rule's Source, Destination and Service), negated and not, the
// object that alone fills it, of each kind that may (a host, a
// network, a group, a service, a time object, a user group named with and
// without a location "GROUP@WHERE", a location of such an entry), removed in
// its manager. Each asks the LAST IN CELL question, its Where Used says
// "Yes" for the rule, the cell then shows a plain "Any", and once saved the
// rule file holds what the cell shows: "Any" and no negation, which with
// "Any" would match nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bandwidth/qdrulesview.h"
#include "bandwidth/qdview.h"
#include "platform/qt/controls.h"
#include "platform/qt/listctrl.h"
#include "platform/test/dialogscript.h"
#include "platform/test/recordingdc.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/model/nxrule.h"
#include "rules/model/rulecell.h"
#include "rules/removeobjdlg.h"
#include "rules/rulecolumns.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "shell/maintabview.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/everyreffixture.h"
#include "tests/support/filetext.h"

namespace lastincell {

const char kLastInCell[] = "This object is LAST IN CELL in at least one rule.\nIf you remove it, these cells will get the value "
                           "\"Any\" !!!\n\nAre you sure you want to remove this object ?";

// The objects the cases remove, each a copy of an object of the policy
// under a name of its own, so that nothing else uses it.
struct Copy {
  const char *file;  // the set file
  const char *from;  // the object copied
  const char *name;  // the copy's name
};
const Copy kCopies[] = {
    {"objects.nxs", "web-srv", "lic-host"},      {"objects.nxs", "web-srv", "lic-host-neg"},
    {"objects.nxs", "branch-lan", "lic-net"},    {"objects.nxs", "branch-lan", "lic-net-neg"},
    {"objects.nxs", "dmz-servers", "lic-grp"},   {"objects.nxs", "dmz-servers", "lic-grp-neg"},
    {"objects.nxs", "ssh", "lic-svc"},           {"objects.nxs", "ssh", "lic-svc-neg"},
    {"objects.nxs", "work-hours", "lic-time"},   {"objects.nxs", "branch-lan", "lic-where"},
    {"objects.nxs", "branch-lan", "lic-where-2"}, {"users.nxs", "crew", "lic-team"},
    {"users.nxs", "crew", "lic-team-neg"},       {"users.nxs", "crew", "lic-team-at"},
    {"objects.nxs", "web-srv", "lic-bw-host"},   {"objects.nxs", "branch-lan", "lic-bw-net-neg"},
    {"objects.nxs", "ssh", "lic-bw-svc"},        {"objects.nxs", "intranet-uri", "lic-res"},
    {"objects.nxs", "web-srv", "lic-xlate"},
};

struct Case {
  const char *what;
  int cell;              // NXRULE_SRC, ...
  const char *elements;  // the cell's elements as stored, one a line
  bool negated;
  const char *removed;   // the object removed
  UINT manager;          // the Manage command that lists it
  const char *bandwidth = nullptr;  // a bandwidth rule of this name, not a security rule
};

// A user group named on its own and with a location.
#define LIC_GROUP_AT(group, where, at) \
  ": (" group ")\n: (" group "@" where "\n\t:type (usrgroup)\n\t:at " at "\n)\n"

const Case kCases[] = {
    {"a host in Source", NXRULE_SRC, ": lic-host\n", false, "lic-host", ID_MANAGE_NETOBJ},
    {"a host in a negated Source", NXRULE_SRC, ": lic-host-neg\n", true, "lic-host-neg", ID_MANAGE_NETOBJ},
    {"a network in Destination", NXRULE_DST, ": lic-net\n", false, "lic-net", ID_MANAGE_NETOBJ},
    {"a network in a negated Destination", NXRULE_DST, ": lic-net-neg\n", true, "lic-net-neg", ID_MANAGE_NETOBJ},
    {"a group in Destination", NXRULE_DST, ": lic-grp\n", false, "lic-grp", ID_MANAGE_NETOBJ},
    {"a group in a negated Destination", NXRULE_DST, ": lic-grp-neg\n", true, "lic-grp-neg", ID_MANAGE_NETOBJ},
    {"a service in Service", NXRULE_SERVICES, ": lic-svc\n", false, "lic-svc", ID_MANAGE_SERVICES},
    {"a service in a negated Service", NXRULE_SERVICES, ": lic-svc-neg\n", true, "lic-svc-neg", ID_MANAGE_SERVICES},
    {"a time object in Time", NXRULE_TIME, ": lic-time\n", false, "lic-time", ID_MANAGE_TIME},
    {"a user group on its own and with a location in Source", NXRULE_SRC, LIC_GROUP_AT("lic-team", "Any", "(Any)"), false,
     "lic-team", ID_MANAGE_USERS},
    {"a user group on its own and with a location in a negated Source", NXRULE_SRC,
     LIC_GROUP_AT("lic-team-neg", "lic-where-2", "lic-where-2"), true, "lic-team-neg", ID_MANAGE_USERS},
    {"the location of a user group's only entry in Source", NXRULE_SRC,
     ": (lic-team-at@lic-where\n\t:type (usrgroup)\n\t:at lic-where\n)\n", false, "lic-where", ID_MANAGE_NETOBJ},
    {"a host in a bandwidth rule's Source", NXRULE_SRC, ": lic-bw-host\n", false, "lic-bw-host", ID_MANAGE_NETOBJ,
     "Night"},
    {"a network in a bandwidth rule's negated Destination", NXRULE_DST, ": lic-bw-net-neg\n", true, "lic-bw-net-neg",
     ID_MANAGE_NETOBJ, "Backup"},
    {"a service in a bandwidth rule's Service", NXRULE_SERVICES, ": lic-bw-svc\n", false, "lic-bw-svc",
     ID_MANAGE_SERVICES, "Shell"},
};

const char *const kKeys[] = {"src", "dst", "services", "action", "track", "install", "time"};

// The case's cell as stored, at a depth of tabs.
std::string CellText(const Case &c, int depth)
{
  const std::string in(size_t(depth), '\t');
  std::string out = in + ":" + kKeys[c.cell] + " (\n";
  const std::string lines = c.elements;
  for (size_t at = 0; at < lines.size(); at = lines.find('\n', at) + 1)
    out += in + "\t" + lines.substr(at, lines.find('\n', at) + 1 - at);
  if (c.negated)
    out += in + "\t:op (\"not in\")\n";
  return out + in + ")\n";
}

// One bandwidth rule of the case, beside the first rule's target: Any
// elsewhere, its comment naming the case.
std::string BandwidthRuleText(const Case &c, int id)
{
  std::string text = "\t\t\t:rule (\n\t\t\t\t:profile (\n";
  for (int cell : {NXRULE_SRC, NXRULE_DST, NXRULE_SERVICES})
    text += cell == c.cell ? CellText(c, 5)
                           : "\t\t\t\t\t:" + std::string(kKeys[cell]) + " (\n\t\t\t\t\t\t: (Any)\n\t\t\t\t\t)\n";
  return text + "\t\t\t\t)\n\t\t\t\t:props (\n\t\t\t\t\t:objid (" + std::to_string(id) +
         ")\n\t\t\t\t\t:rule_name (" + c.bandwidth + ")\n\t\t\t\t\t:rate_weight (10)\n\t\t\t\t)\n" +
         "\t\t\t\t:installon (\n\t\t\t\t\t: (\n\t\t\t\t\t\t:target (edge-host)\n" +
         "\t\t\t\t\t\t:interface (eth0)\n\t\t\t\t\t\t:direction (outbound)\n\t\t\t\t\t)\n\t\t\t\t)\n" +
         "\t\t\t\t:track (\n\t\t\t\t\t: Short\n\t\t\t\t)\n\t\t\t\t:time (\n\t\t\t\t\t: (Any)\n\t\t\t\t)\n" +
         "\t\t\t\t:comments (\"" + c.what + "\")\n\t\t\t)\n";
}

// One rule of the case: Any elsewhere, its comment naming the case.
std::string RuleText(const Case &c, int id)
{
  auto cell = [&](int index) {
    if (index == c.cell)
      return CellText(c, 3);
    const char *value = index == NXRULE_ACTION ? "accept" : index == NXRULE_TRACK ? "Short"
                        : index == NXRULE_INSTALL ? "Gateways" : "(Any)";
    return std::string("\t\t\t:") + kKeys[index] + " (\n\t\t\t\t: " + value + "\n\t\t\t)\n";
  };
  std::string text = "\t\t:rule (\n";
  for (int i = 0; i < 7; ++i)
    text += cell(i);
  return text + "\t\t\t:comments (\"" + c.what + "\")\n\t\t\t:id (" + std::to_string(id) + ")\n\t\t)\n";
}

// The file with a copy of an object block ("\t: (name" in the users file,
// "\t\t: (name" in a table of the objects file) under a new name, put
// after it.
void AddCopy(std::string &text, const Copy &copy)
{
  const std::string indent = std::string(copy.file) == "users.nxs" ? "\t" : "\t\t";
  const size_t from = text.find("\n" + indent + ": (" + copy.from + "\n");
  ASSERT_NE(from, std::string::npos) << copy.from;
  const size_t end = text.find("\n" + indent + ")\n", from);
  ASSERT_NE(end, std::string::npos) << copy.from;
  std::string block = text.substr(from, end + indent.size() + 2 - from);
  block.replace(0, indent.size() + 4 + std::strlen(copy.from), "\n" + indent + ": (" + copy.name);
  // A user group's own name mark follows it.
  const std::string mark = ":old-name (" + std::string(copy.from) + ")";
  if (size_t at = block.find(mark); at != std::string::npos)
    block.replace(at, mark.size(), ":old-name (" + std::string(copy.name) + ")");
  text.insert(end + indent.size() + 2, block.substr(1));
}

class LastInCellTest : public EveryRefFixture<bool> {
protected:
  int firstRow = 0;  // the grid's row of the first case's rule

  void SetUp() override
  {
    EveryRefFixture<bool>::SetUp();
    for (const char *file : {"objects.nxs", "users.nxs"}) {
      std::string text = nxtest::FileText(policy + "/" + file);
      for (const Copy &copy : kCopies)
        if (std::string(copy.file) == file) {
          ASSERT_NO_FATAL_FAILURE(AddCopy(text, copy));
        }
      std::ofstream(policy + "/" + file, std::ios::trunc | std::ios::binary) << text;
    }
    std::string rules = nxtest::FileText(policy + "/rules.nxs");
    const size_t queries = rules.find("\t\t:queries (");
    ASSERT_NE(queries, std::string::npos);
    firstRow = 0;
    for (size_t at = rules.find("\t\t:rule ("); at < queries; at = rules.find("\t\t:rule (", at + 1))
      ++firstRow;
    std::string added, bandwidth;
    for (size_t i = 0; i < std::size(kCases); ++i)
      if (kCases[i].bandwidth)
        bandwidth += BandwidthRuleText(kCases[i], 100 + int(i));
      else
        added += RuleText(kCases[i], 100 + int(i));
    rules.insert(queries, added);
    std::ofstream(policy + "/rules.nxs", std::ios::trunc | std::ios::binary) << rules;
    // Before the bandwidth rule base's Default rule.
    std::string qd = nxtest::FileText(policy + "/qdrules.nxs");
    const size_t others = qd.find(":others (true)");
    ASSERT_NE(others, std::string::npos);
    qd.insert(qd.rfind("\n\t\t\t:rule (\n", others) + 1, bandwidth);
    std::ofstream(policy + "/qdrules.nxs", std::ios::trunc | std::ios::binary) << qd;
  }
  // The bandwidth tab clicked, and its grid.
  CNxRulesView *BandwidthGrid()
  {
    auto *tabs = dynamic_cast<CNorvaneMainTabView *>(GetMainTabView());
    for (int i = 0; tabs && i < tabs->GetTabCount(); ++i)
      if (auto *qd = dynamic_cast<CQDView *>(tabs->GetViewAt(i))) {
        NxUiDriver(app->GetMainFrame()).ClickTab(tabs->GetTabCtrl().GetDlgCtrlID(), i);
        NxUiDriver::Settle();
        return qd->GetRulesView();
      }
    return nullptr;
  }
  // The grid's row whose cell holds an object of that name.
  static int RowHolding(CNxRulesView *grid, CObjectListColumn *column, const char *name)
  {
    for (int row = 0; row < grid->GetRuleCount(); ++row)
      for (int i = 0; column->GetCell(row) && i < column->GetCell(row)->GetCount(); ++i)
        if (strcmp(column->GetCell(row)->GetAt(i)->GetName(), name) == 0)
          return row;
    return -1;
  }

  CNxRulesView *SecurityGrid()
  {
    auto *tabs = dynamic_cast<CNorvaneMainTabView *>(GetMainTabView());
    for (int i = 0; tabs && i < tabs->GetTabCount(); ++i)
      if (tabs->KindOfView(tabs->GetViewAt(i)) == 0)
        return dynamic_cast<CNxRulesView *>(tabs->GetViewAt(i));
    return nullptr;
  }
  static CObjectListColumn *ColumnOf(CNxRulesView *grid, int cell)
  {
    for (int c = 0; c < grid->GetColumnCount(); ++c)
      if (auto *column = dynamic_cast<CObjectListColumn *>(grid->GetColumn(c)))
        if (column->GetCellIndex() == cell)
          return column;
    return nullptr;
  }
  // What the cell shows: its texts drawn, and whether it is negated.
  static std::string Shown(CObjectListColumn *column, int row)
  {
    CRecordingDC dc(400, 200);
    column->DrawCell(&dc, row, CRect(0, 0, 400, 200));
    std::string texts;
    for (const NxDcOp &op : dc.Texts())
      texts += (texts.empty() ? "" : ", ") + std::string(op.text.GetString());
    return texts + (column->IsCellNegated(row) ? " (negated)" : "");
  }

  // Removes name in the manager of the menu command manager, opening Where
  // Used from the removal question before saying Yes: *message is the
  // question's text, *listed each listed rule as its first column, sep and
  // its column column.
  void RemoveThroughWhereUsed(const char *name, UINT manager, int column, const char *sep, std::string *message,
                              std::vector<std::string> *listed)
  {
    NxDialogScript script;
    PickInManager(name, IDC_ADDOBJ_REMOVE, script);
    script.Expect(IDD_REMOVE_OBJECT, [&](NxDialogDriver &d) {
      *message = std::string(d.Text(IDC_REMOVE_MESSAGE));
      NxUiDriver ui(d.Window());
      ASSERT_TRUE(d.Visible(IDC_REMOVE_WHERE_USED));
      ui.Click(IDC_REMOVE_WHERE_USED);
      ui.Click(IDC_REMOVE_YES);
    });
    script.Expect(IDD_OBJECT_OCCURRENCES, [&](NxDialogDriver &d) {
      auto *rules = dynamic_cast<CListCtrl *>(d.Item(IDC_OCCUR_RULES));
      ASSERT_NE(rules, nullptr);
      for (int r = 0; r < rules->GetItemCount(); ++r)
        listed->push_back(std::string(rules->GetItemText(r, 0).GetString()) + sep +
                          rules->GetItemText(r, column).GetString());
      NxUiDriver(d.Window()).Click(IDC_REMOVE_CLOSE);
    });
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(manager));
    EXPECT_EQ(script.Remaining(), 0u);
  }

  void RemoveEach()
  {
    for (size_t i = 0; i < std::size(kCases); ++i) {
      const Case &c = kCases[i];
      SCOPED_TRACE(c.what);
      CNxRulesView *grid = c.bandwidth ? BandwidthGrid() : SecurityGrid();
      ASSERT_NE(grid, nullptr);
      CObjectListColumn *column = ColumnOf(grid, c.cell);
      ASSERT_NE(column, nullptr);
      const int row = c.bandwidth ? RowHolding(grid, column, c.removed) : firstRow + int(i);
      ASSERT_GE(row, 0);
      ASSERT_EQ(column->IsCellNegated(row), c.negated ? 1 : 0) << "as stored";
      ASSERT_GT(column->GetCell(row)->GetCount(), 0);
      std::string message;
      std::vector<std::string> lastInCell;
      ASSERT_NO_FATAL_FAILURE(RemoveThroughWhereUsed(c.removed, c.manager, 3, " rule ", &message, &lastInCell));
      EXPECT_EQ(message, kLastInCell);
      const std::string rule = c.bandwidth ? std::string("\\") + c.bandwidth : std::to_string(row + 1);
      EXPECT_EQ(lastInCell, std::vector<std::string>{"Yes rule " + rule});
      EXPECT_EQ(app->GetStore()->FindObject(c.removed), nullptr) << "removed";
      EXPECT_EQ(column->GetCell(row)->GetCount(), 0);
      EXPECT_EQ(Shown(column, row), "Any");
    }
  }
  // The rule of each case in the saved rule file: its cell is "Any" alone,
  // without an op. Read as lines: a local rule file names objects by their
  // names alone, which a set read without the objects cannot hold.
  void ExpectStoredAsShown()
  {
    const std::string security = nxtest::FileText(stored + "/rules.nxs");
    const std::string bandwidth = nxtest::FileText(stored + "/qdrules.nxs");
    for (const Case &c : kCases) {
      SCOPED_TRACE(c.what);
      const std::string &rules = c.bandwidth ? bandwidth : security;
      const size_t comment = rules.find(":comments (\"" + std::string(c.what) + "\")");
      ASSERT_NE(comment, std::string::npos) << "the rule is stored";
      const std::string in(c.bandwidth ? 5 : 3, '\t');
      const size_t rule = rules.rfind("\n" + std::string(c.bandwidth ? 3 : 2, '\t') + ":rule (\n", comment);
      const std::string open = in + ":" + std::string(kKeys[c.cell]) + " (\n";
      const size_t from = rules.find(open, rule);
      ASSERT_LT(from, comment);
      const size_t to = rules.find("\n" + in + ")\n", from);
      // The cell's own lines: its elements' first lines and its attributes.
      std::string cell;
      for (size_t at = from + open.size(); at < to;) {
        const size_t end = rules.find('\n', at);
        const std::string line = rules.substr(at, end - at);
        if (line.rfind(in + "\t", 0) == 0 && line[in.size() + 1] != '\t')
          cell += line.substr(in.size() + 1) + "\n";
        at = end + 1;
      }
      EXPECT_TRUE(cell == ": (Any\n" || cell == ": (Any)\n" || cell == ": Any\n") << cell;
    }
  }
};

TEST_P(LastInCellTest, EachRemovalThatEmptiesACellAsksAndLeavesAPlainAny)
{
  ASSERT_NO_FATAL_FAILURE(StartOnServerOrFiles(GetParam()));
  ShowMainFrame();
  ASSERT_NO_FATAL_FAILURE(RemoveEach());
  ASSERT_NO_FATAL_FAILURE(Save());
  ExpectStoredAsShown();
}

// A resource that alone fills a Service cell (as "http->lic-res") is listed
// once by Where Used, as last in its cell; an object that alone fills an
// address translation rule's translated cell asks the LAST IN CELL question
// naming what that cell then reads, "Original", and the cell reads so.
TEST_P(LastInCellTest, WhereUsedListsARuleOnceAndATranslatedCellIsNamedOriginal)
{
  std::string rules = nxtest::FileText(policy + "/rules.nxs");
  const size_t queries = rules.find("\t\t:queries (");
  ASSERT_NE(queries, std::string::npos);
  rules.insert(queries,
               "\t\t:rule (\n\t\t\t:src (\n\t\t\t\t: (Any)\n\t\t\t)\n\t\t\t:dst (\n\t\t\t\t: (Any)\n\t\t\t)\n"
               "\t\t\t:services (\n\t\t\t\t: (\"http->lic-res\"\n\t\t\t\t\t:service (http)\n"
               "\t\t\t\t\t:resource (lic-res)\n\t\t\t\t)\n\t\t\t)\n\t\t\t:action (\n\t\t\t\t: accept\n\t\t\t)\n"
               "\t\t\t:track (\n\t\t\t\t: Short\n\t\t\t)\n\t\t\t:install (\n\t\t\t\t: Gateways\n\t\t\t)\n"
               "\t\t\t:time (\n\t\t\t\t: (Any)\n\t\t\t)\n\t\t\t:comments (\"a resource alone\")\n"
               "\t\t\t:id (200)\n\t\t)\n"
               "\t\t:rule_adtr (\n\t\t\t:src_adtr (\n\t\t\t\t: (corp-lan)\n\t\t\t)\n"
               "\t\t\t:dst_adtr (\n\t\t\t\t: (Any)\n\t\t\t)\n\t\t\t:services_adtr (\n\t\t\t\t: (Any)\n\t\t\t)\n"
               "\t\t\t:src_adtr_translated (\n\t\t\t\t: (lic-xlate)\n\t\t\t\t:adtr_method (adtr_method_hide)\n"
               "\t\t\t)\n\t\t\t:dst_adtr_translated (\n\t\t\t\t:adtr_method (adtr_method_static)\n\t\t\t)\n"
               "\t\t\t:services_adtr_translated ()\n\t\t\t:install (\n\t\t\t\t: (Gateways)\n\t\t\t)\n"
               "\t\t\t:comments (\"a translation alone\")\n\t\t)\n");
  std::ofstream(policy + "/rules.nxs", std::ios::trunc | std::ios::binary) << rules;
  ASSERT_NO_FATAL_FAILURE(StartOnServerOrFiles(GetParam()));
  ShowMainFrame();

  struct Removal {
    const char *name;
    UINT manager;
    const char *message;
  } removals[] = {
      {"lic-res", ID_MANAGE_RESOURCES, kLastInCell},
      {"lic-xlate", ID_MANAGE_NETOBJ,
       "This object is LAST IN CELL in at least one rule.\nIf you remove it, these cells will get the value "
       "\"Original\" !!!\n\nAre you sure you want to remove this object ?"},
  };
  for (const Removal &r : removals) {
    SCOPED_TRACE(r.name);
    std::string message;
    std::vector<std::string> listed;
    ASSERT_NO_FATAL_FAILURE(RemoveThroughWhereUsed(r.name, r.manager, 2, " ", &message, &listed));
    EXPECT_EQ(message, r.message);
    ASSERT_EQ(listed.size(), 1u) << "the rule once";
    EXPECT_EQ(listed[0].rfind("Yes ", 0), 0u) << listed[0];
    EXPECT_EQ(app->GetStore()->FindObject(r.name), nullptr) << "removed";
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, LastInCellTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "AgainstTheServer" : "OnTheLocalFiles");
                         });

}  // namespace lastincell
