/*
 * Paints the control's bitmap through a one-bit mask made from the key colour, using three raster
 * copies that leave the background at key pixels.
 */
#include "common/transbitmap.h"

void CTransparentBitmap::OnPaint()
{
  CPaintDC dc(this);
  // A one-bit source copied to a colour context turns 1 into the background colour and 0 into the
  // text colour. White and black make the AND below keep or clear a pixel.
  COLORREF oldBk = dc.SetBkColor(RGB(255, 255, 255));
  COLORREF oldText = dc.SetTextColor(RGB(0, 0, 0));
  HBITMAP image = reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP, 0));
  if (image) {
    CBitmap *picture = CBitmap::FromHandle(image);
    BITMAP bm{};
    picture->GetBitmap(&bm);
    CDC imageDC, maskDC;
    imageDC.CreateCompatibleDC(&dc);
    maskDC.CreateCompatibleDC(&dc);
    CBitmap mask;
    mask.CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, nullptr);
    CBitmap *oldImage = imageDC.SelectObject(picture);
    CBitmap *oldMask = maskDC.SelectObject(&mask);
    // Key pixels become 1 in the mask, the others 0.
    imageDC.SetBkColor(m_keyColour);
    maskDC.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &imageDC, 0, 0, SRCCOPY);
    // (D ^ S) & mask ^ S: the background where the mask is 1, the picture elsewhere.
    dc.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &imageDC, 0, 0, SRCINVERT);
    dc.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &maskDC, 0, 0, SRCAND);
    dc.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &imageDC, 0, 0, SRCINVERT);
    // Both bitmaps are deselected before the mask and the contexts are destroyed at the end of
    // this block.
    imageDC.SelectObject(oldImage);
    maskDC.SelectObject(oldMask);
  }
  dc.SetBkColor(oldBk);
  dc.SetTextColor(oldText);
}
