// The suite's pictures can be told apart: no two of one family (actions,
// tracks, install targets, tool-bar commands, object kinds) are equal pixel
// for pixel, also at 16 x 16, and each shows something. A sheet of them all
// goes to the build folder (pictures.png) for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/res/nxbitmaps.h"
#include "common/res/nxpicturekit.h"
#include "platform/qt/bitmaps.h"
#include "platform/qt/cdc.h"
#include "platform/test/recordingdc.h"

namespace {

// A picture's pixels as drawn: the bitmap blitted onto a white recording DC.
std::vector<COLORREF> Drawn(const char *name, int *width, int *height)
{
  CBitmap bitmap;
  if (!bitmap.LoadBitmap(name))
    return {};
  BITMAP bm;
  bitmap.GetBitmap(&bm);
  *width = bm.bmWidth;
  *height = bm.bmHeight;
  CRecordingDC dc(bm.bmWidth, bm.bmHeight, RGB(255, 255, 255), true);
  CDC memory;
  memory.CreateCompatibleDC(&dc);
  CBitmap *old = memory.SelectObject(&bitmap);
  dc.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &memory, 0, 0, SRCCOPY);
  memory.SelectObject(old);
  std::vector<COLORREF> px;
  for (int y = 0; y < bm.bmHeight; ++y)
    for (int x = 0; x < bm.bmWidth; ++x)
      px.push_back(dc.GetPixel(x, y));
  return px;
}

void ExpectAllDifferent(const char *family, const std::map<std::string, std::string> &pictures)
{
  std::map<std::string, std::string> seen;
  for (const auto &[name, pixels] : pictures) {
    EXPECT_FALSE(pixels.empty()) << family << ": " << name << " is not drawn";
    auto [at, fresh] = seen.emplace(pixels, name);
    EXPECT_TRUE(fresh) << family << ": " << name << " looks exactly like " << at->second;
  }
}

TEST(PictureKit, NoTwoPicturesOfAFamilyAreTheSameAt16Pixels)
{
  for (const char *family : {"action", "track", "target", "tool"}) {
    std::vector<std::string> names = NxKitPictureNames(family);
    EXPECT_GE(names.size(), 6u) << family;
    std::map<std::string, std::string> small;
    for (const std::string &name : names) {
      std::string px = NxDrawKitPicture(name, 16, 16);
      ASSERT_EQ(px.size(), 256u) << name;
      EXPECT_GT(px.size() - size_t(std::count(px.begin(), px.end(), '.')), 40u) << name << " shows too little";
      small[name] = px;
    }
    ExpectAllDifferent(family, small);
  }
  EXPECT_EQ(NxDrawKitPicture("no such picture", 16, 16), "");
}

TEST(PictureKit, TheSharedTablesHoldDistinctPicturesAndASheetShowsThem)
{
  NxClearBitmapTables();
  NxAddCommonBitmaps();
  // The object kinds a rule cell shows.
  const char *kinds[] = {"symbol_host", "symbol_gateway", "symbol_network", "symbol_group", "symbol_domain",
                         "symbol_router", "symbol_switch", "symbol_machines_range", "symbol_gw_cluster",
                         "symbol_logical", "symbol_user", "symbol_user_group", "symbol_any", "symbol_time"};
  std::vector<std::vector<std::string>> rows;
  std::map<std::string, std::string> kindPixels;
  for (const char *kind : kinds) {
    int w = 0, h = 0;
    std::vector<COLORREF> px = Drawn(kind, &w, &h);
    ASSERT_FALSE(px.empty()) << kind;
    kindPixels[kind] = std::string(reinterpret_cast<const char *>(px.data()), px.size() * sizeof(COLORREF));
  }
  ExpectAllDifferent("object kinds", kindPixels);
  rows.push_back(std::vector<std::string>(std::begin(kinds), std::end(kinds)));
  // The menu values' icons as loaded from the tables.
  for (const char *family : {"action", "track", "target"}) {
    std::map<std::string, std::string> icons;
    for (const std::string &name : NxKitPictureNames(family)) {
      int w = 0, h = 0;
      std::vector<COLORREF> px = Drawn(name.c_str(), &w, &h);
      ASSERT_EQ(w, 32) << name;
      icons[name] = std::string(reinterpret_cast<const char *>(px.data()), px.size() * sizeof(COLORREF));
    }
    ExpectAllDifferent(family, icons);
    rows.push_back(NxKitPictureNames(family));
  }
  // The tool faces at their size on the tool bars' grey.
  static std::vector<std::string> faces;
  static std::vector<std::string> faceNames = NxKitPictureNames("tool");
  static std::vector<NxBitmapResource> table;
  if (table.empty()) {
    for (const std::string &name : faceNames)
      faces.push_back(NxDrawKitPicture(name, 16, 15, '7'));
    for (size_t i = 0; i < faces.size(); ++i)
      table.push_back({faceNames[i].c_str(), 16, 15, 4, faces[i].c_str(), nullptr});
  }
  NxAddBitmapTable(table.data(), table.size());
  rows.push_back(faceNames);

  // The sheet: a row per family, each picture at its own size and twice as large.
  const int cell = 72, rowHeight = 72;
  size_t columns = 0;
  for (const auto &row : rows)
    columns = std::max(columns, row.size());
  CRecordingDC sheet(int(columns) * cell, int(rows.size()) * rowHeight, RGB(255, 255, 255), true);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t i = 0; i < rows[r].size(); ++i) {
      CBitmap bitmap;
      ASSERT_TRUE(bitmap.LoadBitmap(rows[r][i].c_str())) << rows[r][i];
      BITMAP bm;
      bitmap.GetBitmap(&bm);
      CDC memory;
      memory.CreateCompatibleDC(&sheet);
      CBitmap *old = memory.SelectObject(&bitmap);
      int x = int(i) * cell + 2, y = int(r) * rowHeight + 2;
      sheet.BitBlt(x, y, bm.bmWidth, bm.bmHeight, &memory, 0, 0, SRCCOPY);
      sheet.StretchBlt(x + 34, y, bm.bmWidth * 2 > 36 ? 36 : bm.bmWidth * 2, bm.bmHeight * 2 > 36 ? 36 : bm.bmHeight * 2,
                       &memory, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
      memory.SelectObject(old);
    }
  EXPECT_FALSE(sheet.SavePng("pictures.png").IsEmpty());
  NxClearBitmapTables();
}

}  // namespace
