// The resource group dialog: a group holds resources of one kind, whatever
// the letter case of their type, and a selection that mixes kinds or
// differs from the group's is refused as a whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxresobj.h"
#include "netobj/res/rwnetobjres.h"
#include "netobj/resgroupdlg.h"
#include "tests/rulewright/support/sheetfixture.h"

namespace {

// Drives the "Group Properties" dialog through scripted steps and checks both what its lists show
// while it is open and what the group object holds once it has closed. The helpers put resources
// and a group into the fixture's store, select items by name, click Add and read the lists back.
// The reply to the expected message box is queued before the dialog opens. Lists read inside a
// step are copied to locals of the test, so they can be compared after the dialog is gone.
class ResourceGroupTest : public NetObjSheetFixture {
protected:
  template <class Cls> CNxObject *Make(const std::string &text)
  {
    CNxObject *object = new Cls;
    object->AttachSet(ParseSet(text));
    EXPECT_TRUE(store.GetCategory(NXCAT_RESOURCES)->Add(object, nullptr)) << text;
    return object;
  }
  CNxResGroupObj *Group(const std::string &text)
  {
    auto *group = new CNxResGroupObj;
    group->AttachSet(ParseSet(text));
    group->OnLoaded();
    EXPECT_TRUE(store.GetCategory(NXCAT_RESOURCES)->Add(group, nullptr));
    group->ResolveMembers(store.GetCategory(NXCAT_RESOURCES));
    return group;
  }
  static std::vector<std::string> Listed(NxDialogDriver &d, int id)
  {
    auto *list = static_cast<CListBox *>(d.Item(id));
    std::vector<std::string> out;
    // A missing control leaves the list null and the loop ends at once, so an empty result can
    // mean an empty list or no such control.
    for (int i = 0; list && i < list->GetCount(); ++i)
      out.push_back(static_cast<CNxObject *>(list->GetItemDataPtr(i))->GetName());
    return out;
  }
  // Selects exactly the named items of "Not in Group": the first as a
  // click does, the others added to the selection.
  static void Pick(NxDialogDriver &d, std::vector<std::string> names)
  {
    auto *list = static_cast<CListBox *>(d.Item(IDC_GROUP_OUT));
    std::vector<std::string> listed = Listed(d, IDC_GROUP_OUT);
    bool first = true;
    for (const std::string &name : names)
      for (size_t i = 0; i < listed.size(); ++i)
        if (listed[i] == name) {
          // The flag falls at the first match, not at the first name: if the first name is not
          // listed, the next one found still gets the click. Names that are not listed are skipped
          // without an error.
          if (first)
            d.Select(IDC_GROUP_OUT, int(i));
          else
            list->SetSel(int(i), TRUE);
          first = false;
        }
  }
  static std::vector<std::string> Members(CNxGroupObj *group)
  {
    std::vector<std::string> out;
    // GetNext returns the current element and moves pos on, so the loop has no step of its own.
    for (POSITION pos = group->GetMembers().GetHeadPosition(); pos;)
      out.push_back(static_cast<CNxObject *>(group->GetMembers().GetNext(pos))->GetName());
    return out;
  }
  int Edit(CNxObject *object, std::function<void(NxDialogDriver &)> step)
  {
    return EditObject(object, "Group Properties", step);
  }
};

TEST_F(ResourceGroupTest, AGroupTakesOneKindOfResource)
{
  Make<CNxUriResObj>("(web-a :type (uri))");
  Make<CNxUriResObj>("(web-b :type (URI))");
  Make<CNxSmtpResObj>("(mail-a :type (smtp))");
  Make<CNxFtpResObj>("(loose)");  // no type: never decides
  CNxResGroupObj *group = Group("(res-group :type (group) :color (red))");
  boxes.Answer(IDOK);
  std::vector<std::string> afterUri, afterSmtp, outAfterSmtp;
  // Starts at a value that the check for zero rejects, so a step that never ran fails the test.
  size_t boxesAfterUri = 99;
  int result = Edit(group, [&](NxDialogDriver &d) {
    Pick(d, {"loose", "web-a", "web-b"});
    d.Click(IDC_GROUP_ADD);
    afterUri = Listed(d, IDC_GROUP_IN);
    boxesAfterUri = boxes.Shown().size();
    // The selection holds one kind only, so this refusal comes from the uri kind the group already
    // has.
    Pick(d, {"mail-a"});
    d.Click(IDC_GROUP_ADD);
    afterSmtp = Listed(d, IDC_GROUP_IN);
    outAfterSmtp = Listed(d, IDC_GROUP_OUT);
    d.Type(IDC_GROUP_COMMENT, "The web");
    d.Click(IDOK);
  });
  EXPECT_EQ(boxesAfterUri, 0u) << "uri and URI are one kind";
  EXPECT_EQ(afterUri.size(), 3u);
  EXPECT_EQ(afterSmtp, afterUri);
  EXPECT_EQ(outAfterSmtp, std::vector<std::string>{"mail-a"});
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "All Protocols in group must be of same type");
  // OK returns 0 here, while the cancelled edit in the next test returns 2.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Members(group).size(), 3u);
  EXPECT_STREQ(GetAttrString(group->GetSet(), NxAtom("comments")), "The web");
  EXPECT_TRUE(store.IsObjectsModified());
}

TEST_F(ResourceGroupTest, AMixedSelectionIsRefusedWhole)
{
  Make<CNxFtpResObj>("(a-loose)");
  Make<CNxUriResObj>("(b-web :type (uri))");
  Make<CNxSmtpResObj>("(c-mail :type (smtp))");
  CNxResGroupObj *group = Group("(res-group :type (group) :color (red))");
  boxes.Answer(IDOK);
  std::vector<std::string> in;
  int result = Edit(group, [&](NxDialogDriver &d) {
    // The first selected item has no kind: the web resource sets it.
    Pick(d, {"a-loose", "b-web", "c-mail"});
    d.Click(IDC_GROUP_ADD);
    in = Listed(d, IDC_GROUP_IN);
    d.Click(IDCANCEL);
  });
  // Even a-loose, which has no type to clash with, stays out because b-web and c-mail disagree.
  EXPECT_TRUE(in.empty());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "All Protocols in group must be of same type");
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(Members(group).empty());
}

}  // namespace
