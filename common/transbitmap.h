// A picture control that paints its bitmap with one colour transparent: the
// control's background shows through every pixel of the key colour (light
// grey, 0xC0C0C0). The login dialog shows the vendor picture this way.
#pragma once

#include "platform/qt/controls.h"

class CTransparentBitmap : public CStatic {
public:
  CTransparentBitmap() = default;
  void OnPaint() override;

  COLORREF m_keyColour = RGB(0xC0, 0xC0, 0xC0);
};
