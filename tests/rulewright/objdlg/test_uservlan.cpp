// The VLANs page of the user sheet: the VLANs of the switches, one per
// number, and the user's choice stored as numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/rulewright/objdlg/userfixture.h"

namespace {

// Checks which switch VLANs the page lists, which combinations it accepts and how the choice is
// stored. SetUp turns on the VLAN mode and makes three switches whose numbers and protocols
// overlap on purpose. Choose then opens the sheet, clicks rows and presses OK, giving 1 when the
// choice was stored and 2 when it was refused.
class UserVlanTest : public UserSheetFixture {
protected:
  void SetUp() override
  {
    UserSheetFixture::SetUp();
    conf.SetMode(RW_MODE_VLAN);
    Make(RUNTIME_CLASS(CNxSwitchNetObj),
         "(sw1 :type (switch) :vendor (xylan)"
         " :vlan-0 (:vLanNumber (5) :vLanDescription (eng) :vLanAuthGroupProtocol (IP))"
         " :vlan-1 (:vLanNumber (7) :vLanDescription (ops) :vLanAuthGroupProtocol (IPX))"
         " :vlan-2 (:vLanNumber (9) :vLanDescription (open) :vLanAuthGroupProtocol (All))"
         " :vlan-3 (:vLanNumber (11) :vLanDescription (lab) :vLanAuthGroupProtocol (IP)))",
         NXCAT_NETOBJ);
    // Number 5 again, under another description, to see that the row keeps the one from sw1.
    Make(RUNTIME_CLASS(CNxSwitchNetObj),
         "(sw2 :type (switch) :vendor (xylan) :vlan-0 (:vLanNumber (5) :vLanDescription (other) "
         ":vLanAuthGroupProtocol (AppleTalk)))",
         NXCAT_NETOBJ);
    // The vendor differs from the others in its capital letter alone, and 13 is expected to stay
    // off the list.
    Make(RUNTIME_CLASS(CNxSwitchNetObj),
         "(sw3 :type (switch) :vendor (Xylan) :vlan-0 (:vLanNumber (13) :vLanDescription (x) "
         ":vLanAuthGroupProtocol (IP)))",
         NXCAT_NETOBJ);
  }
  // Row numbers in list order, so k5 is row 0 and k11 is row 3.
  enum { k5, k7, k9, k11 };
  // Checks the rows and presses OK.
  int Choose(CNxObject *user, std::vector<int> rows, Row *listed = nullptr, std::string *name5 = nullptr)
  {
    return EditUser(user, [&](NxDialogDriver &d) {
      Tab(d, "VLANs");
      auto *list = static_cast<CListBox *>(d.Item(IDC_USRVLAN_LIST));
      // The optional results are read before the clicks and so show the page as it opened.
      if (listed)
        for (int i = 0; i < list->GetCount(); ++i) {
          CString text;
          list->GetText(i, text);
          listed->push_back(text.GetString());
        }
      if (name5)
        *name5 = GetAttrString(static_cast<CNxObject *>(list->GetItemDataPtr(0))->GetSet(), NxAtom("vlan-name"));
      // A click flips the check, so naming a row that is already stored takes it out.
      for (int row : rows)
        d.ClickItem(IDC_USRVLAN_LIST, row, 4);
      d.Click(IDOK);
      // A refused choice leaves the sheet open, and Cancel is needed to end it.
      if (d.IsOpen())
        d.Click(IDCANCEL);
    });
  }
};

// Pressing OK without a click keeps the stored 7 and also writes vlan_auth_list, which lee did not
// have.
TEST_F(UserVlanTest, TheSwitchesVlansAreListedOncePerNumber)
{
  CNxObject *lee = User("(lee :type (user) :color (black) :allowed-vlans (: (7)))");
  Row listed;
  std::string name5;
  EXPECT_EQ(Choose(lee, {}, &listed, &name5), 1);
  EXPECT_EQ(listed, (Row{"5", "7", "9", "11"}));
  EXPECT_EQ(name5, "eng");
  EXPECT_EQ(List(lee, "allowed-vlans"), Row{"7"});
  EXPECT_EQ(Attr(lee, "vlan_auth_list"), "7");
}

TEST_F(UserVlanTest, TheChosenNumbersAreStoredAsAListAndAText)
{
  CNxObject *lee = User("(lee :type (user) :color (black))");
  EXPECT_EQ(Choose(lee, {k5, k7}), 1);
  EXPECT_EQ(List(lee, "allowed-vlans"), (Row{"5", "7"}));
  EXPECT_EQ(Attr(lee, "vlan_auth_list"), "5,7");
  EXPECT_EQ(Choose(lee, {k5, k7}), 1);  // unchecked again
  // List gives an empty row for a missing attribute too, so its presence is checked apart.
  EXPECT_NE(lee->GetSet()->Find(NxAtom("allowed-vlans")), nullptr);
  EXPECT_EQ(List(lee, "allowed-vlans"), Row{});
  EXPECT_EQ(Attr(lee, "vlan_auth_list"), "");
}

// VLAN 9 uses All and is refused with a row before it or after it, yet accepted alone. VLANs 5 and
// 11 clash because both use IP.
TEST_F(UserVlanTest, AllProtocolsStandsAloneAndAProtocolBelongsToOneVlan)
{
  struct Case {
    std::vector<int> rows;
    const char *message;
  } cases[] = {
      {{k5, k9}, "You have selected a VLAN using All Protocols. you can't select any other VLAN in this case."},
      {{k9, k11}, "You have selected a VLAN using All Protocols. you can't select any other VLAN in this case."},
      {{k5, k11}, "You can't select multiple vlans using the same protocol  description: IP"},
      {{k9}, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message ? c.message : "alone");
    CNxObject *lee = User("(lee :type (user) :color (black))");
    boxes.Clear();
    if (c.message)
      boxes.Answer(IDOK);
    EXPECT_EQ(Choose(lee, c.rows), c.message ? 2 : 1);
    if (c.message) {
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].text, c.message);
      EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONWARNING));
    } else {
      EXPECT_EQ(List(lee, "allowed-vlans"), Row{"9"});
    }
    store.GetCategory(NXCAT_USERS)->Remove(lee, nullptr);
    delete lee;
  }
}

}  // namespace
