// The pages a program printed into a PDF, read back as they come out of a
// printer: each one a whole sheet of the paper Print Setup chose, with ink on
// it, and none of that ink in the margins a printer leaves unprinted (at
// least a quarter of an inch on every side, and inside the printer DC's
// printable area).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/qt/print.h"
#include "platform/test/pdfimages.h"

namespace nxtest {

// Where the ink of a page image lies, in its pixels (empty: none).
inline CRect PdfInkBounds(const NxPdfImage &image)
{
  int left = image.width, top = image.height, right = 0, bottom = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.Dark(x, y)) {
        left = std::min(left, x), right = std::max(right, x + 1);
        top = std::min(top, y), bottom = std::max(bottom, y + 1);
      }
  return right > left ? CRect(left, top, right, bottom) : CRect();
}

// Checks every page of pdf: pages of them, on the paper of setup, their ink
// inside the margins. Gives the ink's bounds of each page.
inline std::vector<CRect> ExpectInkInsideMargins(const std::string &pdf, const NxPageSetup &setup, size_t pages)
{
  std::vector<CRect> inks;
  std::vector<NxPdfImage> images;
  std::string why;
  EXPECT_TRUE(NxReadPdfImages(pdf, &images, &why)) << why;
  EXPECT_EQ(pages, images.size());
  CPrintDialog printer(FALSE);
  const int dpi = CDC::FromHandle(printer.NxPreviewDC())->GetDeviceCaps(LOGPIXELSX);
  const CSize paper = NxPagePixels(setup);
  const CRect area = NxPrintableArea(setup);
  const int quarterInch = dpi / 4;
  for (size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    const NxPdfImage &page = images[i];
    // The image is the whole sheet: a position in it is one on the paper.
    EXPECT_EQ(paper.cx, page.width);
    EXPECT_EQ(paper.cy, page.height);
    const CRect ink = PdfInkBounds(page);
    inks.push_back(ink);
    EXPECT_FALSE(ink.IsRectEmpty()) << "the page has ink";
    if (ink.IsRectEmpty())
      continue;
    EXPECT_GE(ink.left, quarterInch) << "ink at the paper's left edge";
    EXPECT_GE(ink.top, quarterInch) << "ink at the paper's top edge";
    EXPECT_LE(ink.right, page.width - quarterInch) << "ink at the paper's right edge";
    EXPECT_LE(ink.bottom, page.height - quarterInch) << "ink at the paper's bottom edge";
    EXPECT_GE(ink.left, area.left);
    EXPECT_GE(ink.top, area.top);
    EXPECT_LE(ink.right, area.right);
    EXPECT_LE(ink.bottom, area.bottom);
  }
  return inks;
}

}  // namespace nxtest
