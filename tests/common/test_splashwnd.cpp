/*
 * Checks the splash window against a tiny generated picture, by window state and by single pixels.
 * The fixture registers the picture, each test then builds a splash from a resource name and an
 * optional parent, and the helpers compare what is on screen with the pixel table. Without a
 * parent the splash is expected as a top-level pop-up, with one as a child of the frame, and
 * without a picture no window at all. The last two tests draw into a recording device context and
 * close the window while its object lives on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/splashwnd.h"
#include "platform/qt/bitmaps.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/frame.h"
#include "platform/qt/menu.h"
#include "platform/qt/winapp.h"
#include "platform/qt/winutil.h"
#include "platform/test/recordingdc.h"
#include "platform/test/windowshot.h"

namespace {

// 5 x 3 pixels of the 16 standard colours, no two neighbours alike, so that
// a shifted, cut or stretched copy shows.
constexpr int kW = 5, kH = 3;
// One hexadecimal digit per pixel, row by row from the top; the three literals join into one
// string of 15 digits.
const char kPixels[] = "9ac4e"
                       "f0e21"
                       "357db";
const NxBitmapResource kPictures[] = {{"test_splash", kW, kH, 4, kPixels, nullptr}};

// The digit at y * kW + x is the colour's index: (3, 2) gives position 13, which holds 'd', so
// colour 13. Letters must be lower case for this arithmetic.
COLORREF Expected(int x, int y)
{
  char c = kPixels[y * kW + x];
  return NxStandardColour(c <= '9' ? c - '0' : c - 'a' + 10);
}

// TRUE keeps the enumeration going; FALSE would end it after the first window.
BOOL CollectTop(HWND h, LPARAM lParam)
{
  reinterpret_cast<std::vector<HWND> *>(lParam)->push_back(h);
  return TRUE;
}

// Only handle values are compared, so a handle whose window is already destroyed can be asked
// about too.
bool IsTopLevelListed(HWND h)
{
  std::vector<HWND> tops;
  EnumWindows(CollectTop, LPARAM(&tops));
  for (HWND t : tops)
    if (t == h)
      return true;
  return false;
}

// Every pixel of the window's client area at offset is the picture's.
void ExpectPictureAt(CWnd *wnd, int x0, int y0)
{
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      EXPECT_EQ(NxWindowPixel(wnd, x0 + x, y0 + y), Expected(x, y)) << x << "," << y;
    }
}

class SplashTest : public ::testing::Test {
protected:
  void SetUp() override { NxAddBitmapTable(kPictures, 1); }
};

TEST_F(SplashTest, WithoutParentAPopUpCentredOnTheScreenAndTopmost)
{
  CWinApp app("rulewright");
  auto splash = std::make_unique<CSplashWnd>(nullptr, "TEST_SPLASH", nullptr);  // names ignore case
  // Kept apart from the object, because the handle is still needed after the reset below.
  HWND h = splash->m_hWnd;
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(splash->m_width, kW);
  EXPECT_EQ(splash->m_height, kH);
  EXPECT_EQ(splash->GetParent(), nullptr);
  EXPECT_TRUE(IsTopLevelListed(h));
  EXPECT_TRUE(splash->IsWindowVisible());
  EXPECT_EQ(splash->GetExStyle(), WS_EX_DLGMODALFRAME | WS_EX_TOPMOST);
  EXPECT_TRUE(splash->GetStyle() & WS_POPUP);
  CString caption;
  splash->GetWindowText(caption);
  EXPECT_STREQ(caption, "rulewright");

  CRect r;
  splash->GetWindowRect(&r);
  // Integer division: on a screen 1024 wide, left would be (1024 - 5) / 2 = 509.
  int left = (GetSystemMetrics(SM_CXSCREEN) - kW) / 2, top = (GetSystemMetrics(SM_CYSCREEN) - kH) / 2;
  EXPECT_EQ(r, CRect(left, top, left + kW, top + kH));
  ExpectPictureAt(splash.get(), 0, 0);
  EXPECT_NE(NxSaveWindowPng(splash.get(), "splash_popup.png"), "");

  // It goes with its object.
  splash.reset();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(IsTopLevelListed(h));
}

TEST_F(SplashTest, WithParentAChildWithASunkenEdgeNearTheTopLeftCorner)
{
  CWinApp app;  // no name: no caption
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create(nullptr, "Editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(30, 40, 330, 240)));
  {
    CSplashWnd splash(nullptr, "test_splash", &frame);
    ASSERT_NE(splash.m_hWnd, nullptr);
    EXPECT_EQ(splash.GetParent(), &frame);
    EXPECT_FALSE(IsTopLevelListed(splash.m_hWnd));
    EXPECT_TRUE(splash.IsWindowVisible());
    EXPECT_EQ(splash.GetExStyle(), DWORD(WS_EX_CLIENTEDGE));
    CString caption;
    splash.GetWindowText(caption);
    EXPECT_STREQ(caption, "");
    // The outer rectangle starts two edges in; the picture fills what the edge leaves.
    int ex = GetSystemMetrics(SM_CXEDGE), ey = GetSystemMetrics(SM_CYEDGE);
    CRect r;
    splash.GetWindowRect(&r);
    // Relative to the frame's client area, so the frame's own position and borders drop out of the
    // comparison.
    frame.ScreenToClient(&r);
    // With edges of 2 pixels this is (6, 6, 11, 9): two edges of offset plus the sunken one, and a
    // size that is the picture's alone.
    EXPECT_EQ(r, CRect(3 * ex, 3 * ey, 3 * ex + kW, 3 * ey + kH));
    CRect client;
    splash.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, kW, kH));
    ExpectPictureAt(&splash, 0, 0);
    EXPECT_EQ(frame.GetDlgItem(IDC_STATIC), &splash);
  }
  // The inner scope has destroyed the splash while its parent lives on, so the frame must no
  // longer find the child.
  EXPECT_EQ(frame.GetDlgItem(IDC_STATIC), nullptr);
  EXPECT_TRUE(frame.IsWindow());
}

TEST_F(SplashTest, NoWindowWithoutThePicture)
{
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create(nullptr, "Editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(30, 40, 330, 240)));
  // An unknown name, none, and a number packed into the pointer; the last must not be read as
  // text, not even for a failure message.
  const char *const names[] = {"no_such_picture", nullptr, MAKEINTRESOURCE(101)};
  for (const char *name : names) {
    for (CWnd *parent : {static_cast<CWnd *>(nullptr), static_cast<CWnd *>(&frame)}) {
      CSplashWnd splash(nullptr, name, parent);
      EXPECT_EQ(splash.m_hWnd, nullptr);
      EXPECT_EQ(splash.m_hBitmap, nullptr);
      EXPECT_EQ(splash.m_hPalette, nullptr);
      EXPECT_EQ(splash.m_width, 0);
    }
  }
  EXPECT_EQ(frame.GetDlgItem(IDC_STATIC), nullptr);
}

TEST_F(SplashTest, PaintCopiesThePictureWithItsPaletteAndGivesTheDcBack)
{
  CSplashWnd splash(nullptr, "test_splash", nullptr);
  ASSERT_NE(splash.m_hBitmap, nullptr);
  ASSERT_NE(splash.m_hPalette, nullptr);
  CPalette held;
  // Borrowed only: without the Detach below, held would delete the palette that the splash still
  // draws with.
  held.Attach(splash.m_hPalette);
  EXPECT_EQ(held.GetEntryCount(), 16);  // a 4-bit picture's colour table
  held.Detach();

  CRecordingDC dc(20, 10, RGB(255, 255, 255));
  CPalette before;
  PALETTEENTRY entry{1, 2, 3, 0};
  LOGPALETTE lp{0x300, 1, {entry}};
  ASSERT_TRUE(before.CreatePalette(&lp));
  // Selected beforehand so that there is a known palette for the drawing to put back.
  dc.SelectPalette(&before, FALSE);
  dc.Clear();
  splash.DrawPicture(&dc);

  std::vector<NxDcOp> blits = dc.OpsOf(NxDcOp::kBlit);
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(blits[0].rect, CRect(0, 0, kW, kH));
  EXPECT_EQ(blits[0].rop, DWORD(SRCCOPY));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      EXPECT_EQ(dc.GetPixel(x, y), Expected(x, y)) << x << "," << y;
    }
  EXPECT_EQ(dc.GetPixel(kW, 0), RGB(255, 255, 255));  // unstretched
  EXPECT_EQ(dc.GetPixel(0, kH), RGB(255, 255, 255));
  // SelectPalette returns the palette selected until now, which is before only if DrawPicture
  // restored it.
  EXPECT_EQ(dc.SelectPalette(nullptr, FALSE), &before);
  EXPECT_NE(dc.SavePng("splash_picture.png"), "");
}

TEST_F(SplashTest, TheUsersCloseDestroysTheWindowAndLeavesTheObject)
{
  auto splash = std::make_unique<CSplashWnd>(nullptr, "test_splash", nullptr);
  HWND h = splash->m_hWnd;
  ASSERT_NE(h, nullptr);
  // SendMessage returns after the message is handled, so the effects can be checked at once.
  splash->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(splash->m_hWnd, nullptr);
  EXPECT_FALSE(IsTopLevelListed(h));
  EXPECT_NE(splash->m_hBitmap, nullptr);  // the picture stays with the object
  splash.reset();
}

}  // namespace
