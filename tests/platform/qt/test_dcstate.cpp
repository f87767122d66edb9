/*
 * Checks the state a device context carries: its clip, viewport origin, colours and modes, and how
 * saving and restoring bring them back. It also checks that inverting drawing cancels itself when
 * repeated. Each test draws on its own recording surface and reads the results through getters or
 * single pixels.
 */
#include <gtest/gtest.h>

#include "platform/test/recordingdc.h"

namespace {

TEST(DcState, ClipBoxFollowsTheMappingAndNarrows)
{
  CRecordingDC dc(200, 100);
  CRect box;
  EXPECT_EQ(dc.GetClipBox(&box), SIMPLEREGION);
  EXPECT_EQ(box, CRect(0, 0, 200, 100)) << "without a clip: the whole surface";
  EXPECT_EQ(dc.IntersectClipRect(10, 20, 300, 60), SIMPLEREGION);
  dc.GetClipBox(&box);
  EXPECT_EQ(box, CRect(10, 20, 200, 60)) << "never beyond the surface";
  int saved = dc.SaveDC();
  dc.SetViewportOrg(-50, -30);  // as a scroll view prepares its DC
  dc.GetClipBox(&box);
  // Logical units are device units minus the origin: 10 + 50 = 60, 20 + 30 = 50, 200 + 50 = 250
  // and 60 + 30 = 90.
  EXPECT_EQ(box, CRect(60, 50, 250, 90)) << "in the moved logical units";
  // Only the right side narrows, from 250 to 70; the other three limits lie outside the present
  // clip.
  dc.IntersectClipRect(0, 0, 70, 1000);
  dc.GetClipBox(&box);
  EXPECT_EQ(box, CRect(60, 50, 70, 90));
  EXPECT_EQ(dc.IntersectClipRect(500, 500, 600, 600), NULLREGION);
  ASSERT_TRUE(dc.RestoreDC(saved));
  dc.GetClipBox(&box);
  EXPECT_EQ(box, CRect(10, 20, 200, 60)) << "the save took the clip and the origin";
  EXPECT_FALSE(dc.RestoreDC(saved)) << "that save is gone";
}

TEST(DcState, SavesNestAndRestoreDCMinusOneTakesTheLast)
{
  CRecordingDC dc;
  dc.SetTextColor(RGB(1, 2, 3));
  int first = dc.SaveDC();
  dc.SetTextColor(RGB(4, 5, 6));
  dc.SetBkMode(TRANSPARENT);
  // The returned number isn't needed, as -1 below names the latest save.
  dc.SaveDC();
  dc.SetTextColor(RGB(7, 8, 9));
  ASSERT_TRUE(dc.RestoreDC(-1));
  EXPECT_EQ(dc.GetTextColor(), RGB(4, 5, 6));
  EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
  ASSERT_TRUE(dc.RestoreDC(first));
  EXPECT_EQ(dc.GetTextColor(), RGB(1, 2, 3));
  EXPECT_EQ(dc.GetBkMode(), OPAQUE);
  EXPECT_FALSE(dc.RestoreDC(-1)) << "nothing saved any more";
}

TEST(DcState, InvertingLinesAndFocusRectanglesUndoThemselves)
{
  CRecordingDC dc(40, 40, RGB(255, 255, 255));
  // Blackens columns 0 to 19 and leaves 20 to 39 white, so one line crosses both colours.
  dc.FillSolidRect(0, 0, 20, 40, RGB(0, 0, 0));
  CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
  CPen *old = dc.SelectObject(&pen);
  EXPECT_EQ(dc.SetROP2(R2_NOT), R2_COPYPEN);
  dc.MoveTo(0, 10);
  dc.LineTo(40, 10);
  EXPECT_EQ(dc.GetPixel(5, 10), RGB(255, 255, 255)) << "black inverted";
  EXPECT_EQ(dc.GetPixel(30, 10), RGB(0, 0, 0)) << "white inverted";
  // LineTo left the current position at the line's end, so the second pass has to start over.
  dc.MoveTo(0, 10);
  dc.LineTo(40, 10);
  EXPECT_EQ(dc.GetPixel(5, 10), RGB(0, 0, 0)) << "a second pass takes it back";
  EXPECT_EQ(dc.GetPixel(30, 10), RGB(255, 255, 255));
  // The pen is destroyed before the DC, being declared after it, so it must not stay selected.
  dc.SelectObject(old);

  CRect focus(4, 20, 36, 30);
  dc.DrawFocusRect(&focus);
  EXPECT_EQ(dc.GetPixel(4, 20), RGB(255, 255, 255)) << "dots on the black half turn white";
  EXPECT_EQ(dc.GetPixel(30, 20), RGB(0, 0, 0)) << "and on the white half black";
  EXPECT_EQ(dc.GetPixel(31, 20), RGB(255, 255, 255)) << "every other pixel";
  EXPECT_EQ(dc.GetPixel(20, 25), RGB(255, 255, 255)) << "the inside is left alone";
  dc.DrawFocusRect(&focus);
  EXPECT_EQ(dc.GetPixel(4, 20), RGB(0, 0, 0));
  EXPECT_EQ(dc.GetPixel(30, 20), RGB(255, 255, 255));
}

}  // namespace
