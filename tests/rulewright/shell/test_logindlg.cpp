// The login dialog and the About box on their own: the picture and caption
// chosen from the registry, the checks of the fields, and the About box's
// caption, size and build text per mode.
#include <gtest/gtest.h>

#include "common/registry.h"
#include "common/registryfuncs.h"
#include "platform/core/registry.h"
#include "platform/test/windowshot.h"
#include "shell/logindlg.h"
#include "tests/rulewright/support/appfixture.h"

namespace {

using LoginDialog = AppFixture;

const UINT kPictures[] = {IDC_PICTURE_STANDARD, IDC_PICTURE_OEM, IDC_PICTURE_ROUTERS, IDC_PICTURE_VLAN,
                          IDC_PICTURE_UNUSED};

// Sets the vendor and exactly the named product values.
void SetMachine(const char *vendor, const std::vector<const char *> &products)
{
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_LOCAL_MACHINE, NX_NX1_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                          KEY_READ | KEY_WRITE, nullptr, &key, nullptr));
  for (const char *name : {"VLAN", "Nexora", "PALISOR"})
    RegDeleteValue(key, name);
  RegCloseKey(key);
  for (const char *name : products)
    ASSERT_TRUE(RegWriteStringHKLM(NX_NX1_KEY, name, "1"));
  ASSERT_TRUE(RegWriteStringHKLM(NX_EDITOR_KEY, "Vendor", vendor));
}

TEST_F(LoginDialog, PictureAndCaptionFromTheRegistry)
{
  const std::string plain = "";
  const std::string palisor = "PALISOR Security Policy Login";
  struct {
    const char *vendor;
    std::vector<const char *> products;
    UINT picture;
    std::string caption;
  } cases[] = {
      {"vAnTrEl", {"VLAN", "Nexora", "PALISOR"}, IDC_PICTURE_OEM, palisor},
      {"Norvane", {"VLAN", "PALISOR"}, IDC_PICTURE_VLAN, palisor},
      {"Norvane", {"Nexora", "PALISOR"}, IDC_PICTURE_STANDARD, palisor},
      {"Norvane", {"PALISOR"}, IDC_PICTURE_ROUTERS, palisor},
      {"Norvane", {"Nexora"}, IDC_PICTURE_STANDARD, plain},
      {"Vantrel Inc", {}, IDC_PICTURE_STANDARD, plain},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(std::string(c.vendor) + " " + std::to_string(c.products.size()));
    SetMachine(c.vendor, c.products);
    NxDialogScript dialogs;
    CLoginDlg dlg;
    dialogs.Expect(IDD_LOGIN, [&](NxDialogDriver &d) {
      for (UINT id : kPictures)
        EXPECT_EQ(d.Visible(int(id)), id == c.picture) << id;
      CString caption;
      d.Window()->GetWindowText(caption);
      EXPECT_EQ(std::string(caption), c.caption);
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.ChosenPicture(), c.picture);
  }
}

// The first empty field in the order user, password, server is refused and
// the dialog stays; blanks are text and come back as typed.
TEST_F(LoginDialog, EmptyFieldsAreRefusedBlanksAreKept)
{
  struct {
    const char *user, *password, *server;
    const char *message;  // null: accepted
  } cases[] = {
      {"", "", "", "User Name may not be empty!"},
      {"bob", "", "", "Password may not be empty!"},
      {"bob", "pw", "", "Server name may not be empty!"},
      {"", "pw", "host", "User Name may not be empty!"},
      {" bob ", "   ", " host ", nullptr},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(std::string(c.user) + "|" + c.password + "|" + c.server);
    NxDialogScript dialogs;
    CLoginDlg dlg;
    dlg.m_readOnly = 1;
    if (c.message)
      boxes.Answer(IDOK);
    dialogs.Expect(IDD_LOGIN, [&](NxDialogDriver &d) {
      EXPECT_EQ(d.Check(IDC_LOGIN_READONLY), 1);
      d.Type(IDC_LOGIN_USER, c.user);
      d.Type(IDC_LOGIN_PASSWORD, c.password);
      d.Type(IDC_LOGIN_SERVER, c.server);
      d.Click(IDC_LOGIN_READONLY);
      d.Click(IDOK);
      if (c.message) {
        EXPECT_TRUE(d.IsOpen());
        d.Click(IDCANCEL);
      }
    });
    INT_PTR answer = dlg.DoModal();
    if (c.message) {
      EXPECT_EQ(answer, IDCANCEL);
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].text, c.message);
    } else {
      EXPECT_EQ(answer, IDOK);
      EXPECT_TRUE(boxes.Shown().empty());
      EXPECT_EQ(dlg.m_user, c.user);
      EXPECT_EQ(dlg.m_password, c.password);
      EXPECT_EQ(dlg.m_server, c.server);
      EXPECT_EQ(dlg.m_readOnly, 0);
    }
    boxes.Clear();
  }
}

// The user and password take at most 50 characters.
TEST_F(LoginDialog, UserAndPasswordAreLimitedTo50)
{
  NxDialogScript dialogs;
  CLoginDlg dlg;
  std::string longText(60, 'x');
  dialogs.Expect(IDD_LOGIN, [&](NxDialogDriver &d) {
    d.Type(IDC_LOGIN_USER, longText.c_str());
    d.Type(IDC_LOGIN_PASSWORD, longText.c_str());
    d.Type(IDC_LOGIN_SERVER, longText.c_str());
    d.Click(IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_user.GetLength(), 50);
  EXPECT_EQ(dlg.m_password.GetLength(), 50);
  EXPECT_EQ(dlg.m_server.GetLength(), 60);
}

// About: the caption per mode, the picture's size, the build text and the
// OK button's place.
TEST_F(LoginDialog, AboutPerMode)
{
  ASSERT_TRUE(StartLocal());
  struct {
    unsigned mode;
    int global;
    const char *caption;  // null: the template's
    const char *product;
  } cases[] = {
      {0xFFFF, 0, nullptr, "Norvane Policy Editor"},
      {259, 0, "About Palisor", "Palisor Security Policy"},
      {1024, 0, "About VLAN Authentication", "VLAN Authentication"},
      {0xFFFF, 1, nullptr, "Norvane Global Policy Editor"},
  };
  CString plainCaption;
  for (auto &c : cases) {
    SCOPED_TRACE(c.mode);
    app->GetAppConf().SetMode(c.mode);
    app->m_globalMode = c.global;
    NxDialogScript dialogs;
    CAboutDlg dlg;
    dialogs.Expect(IDD_ABOUT, [&](NxDialogDriver &d) {
      CString caption;
      d.Window()->GetWindowText(caption);
      if (c.caption)
        EXPECT_EQ(caption, c.caption);
      else if (c.global == 0)
        plainCaption = caption;
      else
        EXPECT_EQ(caption, plainCaption);
      CRect r;
      d.Item(IDOK)->GetWindowRect(&r);
      d.Window()->ScreenToClient(&r);
      EXPECT_EQ(r, CRect(378, 366, 426, 389));
      // What a person sees: the picture from the top left corner, and the
      // build text in navy over it.
      d.Window()->ShowWindow(SW_SHOW);
      EXPECT_EQ(NxWindowPixel(d.Window(), 10, 10), RGB(c.global ? 128 : 0, 0, c.global ? 0 : 128)) << "the picture";
      // The program's name under the build's lines, in every mode.
      int named = 0;
      for (int y = 176; y < 192; ++y)
        for (int x = 180; x < 360; x += 2) {
          COLORREF p = NxWindowPixel(d.Window(), x, y);
          named += GetBValue(p) > 90 && GetRValue(p) < 110 && GetGValue(p) < 110;
        }
      EXPECT_GT(named, 15) << "the program's name";
      if (c.mode == 0xFFFF && !c.global) {
        int navy = 0;  // the text's strokes (blended at their edges) over the picture's silver band
        for (int y = 140; y < 154; ++y)
          for (int x = 200; x < 340; x += 2) {
            COLORREF p = NxWindowPixel(d.Window(), x, y);
            navy += GetBValue(p) > 90 && GetRValue(p) < 110 && GetGValue(p) < 110;
          }
        EXPECT_GT(navy, 15) << "the build text";
        NxSaveWindowPng(d.Window(), "rulewright_about.png");
      }
      d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_build, CString("Build: ") + RwBuildVersion());
    EXPECT_EQ(dlg.m_product, c.product);
    EXPECT_GT(dlg.m_width, 426) << "the picture holds the button";
    EXPECT_GT(dlg.m_height, 389);
  }
  EXPECT_STRNE(RwBuildVersion(), "") << "the build gives its version";
}

}  // namespace
