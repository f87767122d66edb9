// Texts measured ahead on threads are kept with the extents measuring them
// one by one gives, once each, in the DC's font only; DCs that measure by
// fixed metrics or record their calls measure nothing ahead.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/qt/cdc.h"
#include "platform/qt/gdi.h"
#include "platform/qt/measureahead.h"
#include "platform/test/recordingdc.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

TEST(MeasureAhead, KeepsWhatMeasuringEachTextAloneGives)
{
  CDC dc;
  ASSERT_TRUE(NxCreateImageDC(dc, 200, 50, kWhite));
  LOGFONT plain{}, bold{};
  plain.lfHeight = 13;
  bold.lfHeight = 13;
  bold.lfWeight = FW_BOLD;
  CFont plainFont, boldFont;
  ASSERT_TRUE(plainFont.CreateFontIndirect(&plain));
  ASSERT_TRUE(boldFont.CreateFontIndirect(&bold));
  dc.SelectObject(&plainFont);
  // Enough texts for several threads, of several lengths and scripts.
  std::vector<std::string> texts;
  for (int i = 0; i < 1500; ++i) {
    std::string text = "ahead-host-" + std::to_string(i);
    if (i % 3 == 0)
      text += " with a longer tail WWW iii";
    if (i % 7 == 0)
      text += " \xC3\xA9t\xC3\xA9 \xE2\x82\xAC";
    texts.push_back(text);
  }
  NxDcForgetTextExtents();
  std::vector<CSize> alone;
  for (const std::string &text : texts)
    alone.push_back(dc.GetTextExtent(text.c_str(), int(text.size())));

  NxDcForgetTextExtents();
  std::vector<std::string_view> views(texts.begin(), texts.end());
  // Some twice and an empty one: each text counts once, the empty none.
  views.insert(views.end(), texts.begin(), texts.begin() + 100);
  views.emplace_back();
  EXPECT_EQ(NxDcMeasureAhead(dc, views), 1500);
  EXPECT_EQ(NxDcMeasureAhead(dc, views), 0) << "kept: nothing left to measure";
  for (size_t i = 0; i < texts.size(); ++i)
    ASSERT_EQ(dc.GetTextExtent(texts[i].c_str(), int(texts[i].size())), alone[i]) << texts[i];

  // Another font: its own extents, not known yet.
  dc.SelectObject(&boldFont);
  std::vector<std::string_view> some(texts.begin(), texts.begin() + 10);
  EXPECT_EQ(NxDcMeasureAhead(dc, some), 10);
  EXPECT_GT(dc.GetTextExtent(texts[0].c_str(), int(texts[0].size())).cx, alone[0].cx);
}

TEST(MeasureAhead, FixedMetricsAndRecordingDcsMeasureNothingAhead)
{
  NxDcForgetTextExtents();
  std::vector<std::string_view> texts = {"one", "two", "three"};
  CRecordingDC fixed;
  EXPECT_EQ(NxDcMeasureAhead(fixed, texts), 0);
  CRecordingDC recording(200, 40, kWhite, true);
  EXPECT_EQ(NxDcMeasureAhead(recording, texts), 0);
  recording.Clear();
  recording.GetTextExtent("one", 3);
  EXPECT_EQ(recording.Measurements(), 1) << "measured where it is asked, and recorded";
}

}  // namespace
