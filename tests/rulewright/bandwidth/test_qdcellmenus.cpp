// The cell menus of the bandwidth rule grid in the editor as it starts on
// the bundled policy: the tracks a rule's Track cell offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bandwidth/model/qdrule.h"
#include "bandwidth/qdrulesview.h"
#include "bandwidth/qdview.h"
#include "objdlg/res/rwsrvwithres.h"
#include "rules/model/rulecell.h"
#include "common/nxbaseobj.h"
#include "platform/test/framedriver.h"
#include "rules/rulecolumns.h"
#include "shell/maintabview.h"
#include "tests/rulewright/support/appfixture.h"

namespace {

class QDCellMenus : public AppFixture {
protected:
  // The names of the objects a list or combo offers.
  static std::vector<std::string> Listed(NxDialogDriver &d, int id)
  {
    std::vector<std::string> out;
    auto *list = dynamic_cast<CListBox *>(d.Item(id));
    auto *combo = dynamic_cast<CComboBox *>(d.Item(id));
    int count = list ? list->GetCount() : combo ? combo->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
      void *data = list ? list->GetItemDataPtr(i) : combo->GetItemDataPtr(i);
      out.push_back(static_cast<CNxObject *>(data)->GetName());
    }
    return out;
  }
  static int IndexOfName(const std::vector<std::string> &names, const char *name)
  {
    auto at = std::find(names.begin(), names.end(), name);
    return at == names.end() ? -1 : int(at - names.begin());
  }
  CQDRulesView *BandwidthView()
  {
    CMainTabView *tabs = GetMainTabView();
    for (int i = 0; tabs && i < tabs->GetTabCount(); ++i)
      if (auto *view = dynamic_cast<CQDView *>(tabs->GetViewAt(i)))
        return view->GetRulesView();
    return nullptr;
  }
  // The texts of the popup a right click on the cell opens (an object's
  // item by its object's name); nothing is picked.
  std::vector<std::string> CellMenu(CNxRulesView *view, int row, int column)
  {
    std::vector<std::string> texts;
    NxPopupMenuScript menus;
    menus.Pick(0, [&](const std::vector<NxMenuItemInfo> &items) {
      for (const NxMenuItemInfo &item : items) {
        if (item.id >= ID_OBJMENU_FIRST && item.id <= ID_OBJMENU_LAST && item.text.IsEmpty() && item.data)
          texts.push_back(reinterpret_cast<CNxObject *>(item.data)->GetName());
        else
          texts.push_back(item.text.GetString());
      }
    });
    NxFrameDriver(app->GetMainFrame()).RightClick(view, view->GetCellRect(row, column).CenterPoint());
    return texts;
  }
};

// The Track cell offers the tracks but the empty one and Account.
TEST_F(QDCellMenus, TheTrackCellOffersNeitherTheEmptyTrackNorAccount)
{
  Edit("setup.nxs", "\t:trackobj (\n",
       "\t:trackobj (\n\t\t: (\"\"\n\t\t\t:icon-name (icon_none)\n\t\t)\n"
       "\t\t: (Account\n\t\t\t:icon-name (icon_account)\n\t\t)\n");
  ASSERT_TRUE(StartLocal());
  CQDRulesView *view = BandwidthView();
  ASSERT_NE(view, nullptr);
  ASSERT_GT(view->GetRuleCount(), 0);
  EXPECT_EQ(CellMenu(view, 0, 5), (std::vector<std::string>{"Short", "Long", "Alert"}));
}

// Add With Resource in a rule's Service cell: the traffic-control pair of a
// URI service and a traffic-control URI resource joins the cell, and a save
// and a restart keep it.
TEST_F(QDCellMenus, AddWithResourceMakesATrafficControlPair)
{
  Edit("objects.nxs", "\t\t: (http\n\t\t\t:type (tcp)\n",
       "\t\t: (http\n\t\t\t:type (tcp)\n\t\t\t:res_type (\n\t\t\t\t:type (refobj)\n\t\t\t\t:refname (\"#_URI spec\")\n"
       "\t\t\t)\n");
  Edit("objects.nxs", "\t:resourcesobj (\n", "\t:resourcesobj (\n\t\t: (video-uri\n\t\t\t:type (etm-uri)\n\t\t\t:color (red)\n\t\t)\n");
  ASSERT_TRUE(StartLocal());
  CQDRulesView *view = BandwidthView();
  ASSERT_NE(view, nullptr);
  auto names = [&](CQDRulesView *v) {
    std::vector<std::string> out;
    CRuleCell *cell = v->GetQDRule(0)->GetCell(QDRULE_SERVICES);
    for (int i = 0; cell && i < cell->GetCount(); ++i)
      out.push_back(cell->GetAt(i)->GetName());
    return out;
  };
  std::vector<std::string> before = names(view);
  std::vector<std::string> services, resources;
  UINT state = MF_GRAYED;
  NxDialogScript script;
  script.Expect(IDD_SERVICE_WITH_RESOURCE, [&](NxDialogDriver &d) {
    services = Listed(d, IDC_SWR_SERVICES);
    int http = IndexOfName(services, "http");
    ASSERT_GE(http, 0);
    d.Select(IDC_SWR_SERVICES, http);
    resources = Listed(d, IDC_SWR_RESOURCES);
    int video = IndexOfName(resources, "video-uri");
    ASSERT_GE(video, 0);
    d.Select(IDC_SWR_RESOURCES, video);
    d.Click(IDOK);
  });
  NxPopupMenuScript menus;
  menus.Pick(ID_CELL_ADD_RESOURCE_ETM, [&](const std::vector<NxMenuItemInfo> &items) {
    for (const NxMenuItemInfo &item : items)
      if (item.id == ID_CELL_ADD_RESOURCE_ETM)
        state = item.flags & MF_GRAYED;
  });
  NxFrameDriver(app->GetMainFrame()).RightClick(view, view->GetCellRect(0, 3).CenterPoint());
  EXPECT_EQ(state, 0u) << "Add With Resource is greyed";
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(std::count(services.begin(), services.end(), "smtp"), 0) << "only URI services pair with these";
  EXPECT_EQ(std::count(resources.begin(), resources.end(), "intranet-uri"), 0) << "only traffic-control resources";
  std::vector<std::string> after = before;
  after.push_back("http->video-uri");
  EXPECT_EQ(names(view), after);

  ASSERT_TRUE(NxFrameDriver(app->GetMainFrame()).Command(ID_FILE_SAVE));
  app.reset();
  ASSERT_TRUE(StartLocal());
  ASSERT_NE(BandwidthView(), nullptr);
  EXPECT_EQ(names(BandwidthView()), after);
}

}  // namespace
