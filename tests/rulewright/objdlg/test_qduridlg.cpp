// The traffic-control URI dialog, opened through the resource's Edit: what
// it shows, what OK stores, and what a user without the write permission
// may still do.
#include <gtest/gtest.h>

#include <string>

#include "tests/rulewright/objdlg/resfixture.h"

namespace {

// Each test builds a resource, drives the dialog from a lambda passed to EditObject, and checks
// captured values once it has closed. EditObject's result tells the outcomes apart: 0 when OK
// changed the name or colour, 1 when it did not, 2 after Cancel.
class TrafficUriDialogTest : public ResourceSheetFixture {
protected:
  // The default text has no :color, which the first test relies on: its first OK has a colour to
  // add.
  CNxObject *Uri(const char *text = "(video :type (etm-uri) :path (\"videos/*\") :comments (\"Streams\"))")
  {
    return Resource(text);
  }
  static constexpr const char *kCaption = "URI for Traffic Control Definition";
};

// The four edits build on each other, so their order matters: each one starts from what the
// previous one stored.
TEST_F(TrafficUriDialogTest, ShowsTheResourceAndOkSavesIt)
{
  CNxObject *uri = Uri();
  std::string name, path, comment, colour;
  int result = EditObject(uri, kCaption, [&](NxDialogDriver &d) {
    name = d.Text(IDC_QD_URI_NAME).GetString();
    path = d.Text(IDC_QD_URI_PATH).GetString();
    comment = d.Text(IDC_QD_URI_COMMENT).GetString();
    colour = d.Text(IDC_QD_URI_COLOR).GetString();
    d.Type(IDC_QD_URI_PATH, "audio/*");
    d.Type(IDC_QD_URI_COMMENT, "Sound");
    d.Click(IDOK);
  });
  EXPECT_EQ(name, "video");
  EXPECT_EQ(path, "videos/*");
  EXPECT_EQ(comment, "Streams");
  EXPECT_EQ(colour, "foreground") << "a resource without colour shows the foreground entry";
  // The colour went from none to Foreground: shown differently.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Attr(uri, "path"), "audio/*");
  EXPECT_EQ(Attr(uri, "comments"), "Sound");
  // The entry is shown as "foreground" but stored as "Foreground", so the two checks differ in
  // case.
  EXPECT_EQ(Attr(uri, "color"), "Foreground");

  // Nothing is typed, and the colour was already stored by the first OK, so this one answers 1.
  EXPECT_EQ(EditObject(uri, kCaption, [](NxDialogDriver &d) { d.Click(IDOK); }), 1);
  EXPECT_EQ(EditObject(uri, kCaption,
                       [](NxDialogDriver &d) {
                         d.Type(IDC_QD_URI_NAME, "clips");
                         d.Click(IDOK);
                       }),
            0);
  EXPECT_EQ(std::string(uri->GetName()), "clips");
  // Taken after the rename, so the cancelled edit is compared with the "clips" state.
  std::string before = SetText(uri->GetSet());
  EXPECT_EQ(EditObject(uri, kCaption,
                       [](NxDialogDriver &d) {
                         d.Type(IDC_QD_URI_PATH, "other/*");
                         d.Click(IDCANCEL);
                       }),
            2);
  EXPECT_EQ(SetText(uri->GetSet()), before);
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(TrafficUriDialogTest, ATakenNameIsRefused)
{
  CNxObject *uri = Uri();
  // The second resource exists only to occupy the name that the edit then asks for.
  Resource("(audio :type (etm-uri) :path (\"a/*\"))");
  boxes.Answer(IDOK);
  bool open = false;
  int focus = 0;
  int result = EditObject(uri, kCaption, [&](NxDialogDriver &d) {
    d.Type(IDC_QD_URI_NAME, "audio");
    d.Click(IDOK);
    // Sampled between the refused OK and Cancel, while the dialog should still be up with the
    // focus back on the name.
    open = d.IsOpen();
    focus = d.FocusId();
    d.Click(IDCANCEL);
  });
  EXPECT_TRUE(open);
  EXPECT_EQ(focus, IDC_QD_URI_NAME);
  EXPECT_EQ(result, 2);
  EXPECT_EQ(LastBox(), "Name already used!");
  EXPECT_EQ(std::string(uri->GetName()), "video");
}

TEST_F(TrafficUriDialogTest, WithoutWritePermissionOnlyCancelWorks)
{
  CNxObject *uri = Uri();
  // Clears the single bit 0x40000 and leaves the others set, giving 0xFFFBFFFF. The resource is
  // created before the permission goes.
  store.SetPermissions(0xFFFFFFFF & ~0x40000u);
  std::vector<bool> enabled;
  bool cancelEnabled = false;
  int result = EditObject(uri, kCaption, [&](NxDialogDriver &d) {
    // The casts give the braced list one element type, which the range-for needs to deduce it.
    for (int id : {int(IDC_QD_URI_NAME), int(IDC_QD_URI_PATH), int(IDC_QD_URI_COMMENT), int(IDC_QD_URI_COLOR), int(IDOK)})
      enabled.push_back(d.Enabled(id));
    cancelEnabled = d.Enabled(IDCANCEL);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(enabled, std::vector<bool>(5, false));
  EXPECT_TRUE(cancelEnabled);
  EXPECT_EQ(result, 2);
}

}  // namespace
