// The records behind DC and drawing-object handles, shared by the DC's
// source files. Internal to platform/qt; includes Qt.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/cdc.h"

struct NxGdiRecord {
  int kind = 0;
  // pens and brushes
  int style = 0;
  int width = 1;
  COLORREF colour = 0;
  bool null = false;  // NULL_PEN, NULL_BRUSH
  // fonts
  LOGFONT lf{};
  // bitmaps
  QImage image;
  int bitsPixel = 32;
  std::string name;  // resource name it was loaded from
  std::string tag;   // resource name of the pixels it holds (copied from a loaded bitmap)
  // palettes
  std::vector<PALETTEENTRY> entries;
  // the lasting wrapper FromHandle hands out
  std::unique_ptr<CGdiObject> temp;
};

struct NxDcState {
  QImage own;
  bool memory = false;
  CBitmap stockBitmap;
  CFont stockFont;
  CPen stockPen;
  CBrush stockBrush;
  CFont *font = nullptr;
  CBitmap *bitmap = nullptr;
  CPen *pen = nullptr;
  CBrush *brush = nullptr;
  CPalette *palette = nullptr;
  COLORREF text = 0;
  COLORREF bk = 0xFFFFFF;
  int bkMode = OPAQUE;
  int mapMode = MM_TEXT;
  QPoint wOrg, vOrg;
  QSize wExt{1, 1}, vExt{1, 1};
  QPoint cur;
  bool printing = false;
  std::map<int, int> caps;
  bool recording = false;
  std::vector<NxDcOp> ops;
  int fixedW = 0, fixedH = 0;
  std::unique_ptr<CDC> wrapper;
  std::map<int, std::unique_ptr<CGdiObject>> stockObjects;
  int rop2 = R2_COPYPEN;
  bool clipped = false;
  QRect clip;  // device pixels, when clipped
  struct Saved {
    CFont *font;
    CBitmap *bitmap;
    CPen *pen;
    CBrush *brush;
    COLORREF text, bk;
    int bkMode, mapMode, rop2;
    QPoint wOrg, vOrg;
    QSize wExt, vExt;
    QPoint cur;
    bool clipped;
    QRect clip;
  };
  std::vector<Saved> saved;

  QImage *Surface()
  {
    if (!memory)
      return own.isNull() ? nullptr : &own;
    return bitmap && bitmap->m_hObject ? &bitmap->m_hObject->image : nullptr;
  }
  int SurfaceBits()
  {
    if (!memory)
      return 32;
    return bitmap && bitmap->m_hObject ? bitmap->m_hObject->bitsPixel : 1;
  }
  NxGdiRecord *SurfaceRecord() { return memory && bitmap ? bitmap->m_hObject : nullptr; }
  int LogPixelsY() const
  {
    auto it = caps.find(LOGPIXELSY);
    return it == caps.end() ? 96 : it->second;
  }
  int LogPixelsX() const
  {
    auto it = caps.find(LOGPIXELSX);
    return it == caps.end() ? 96 : it->second;
  }
  QPoint ToDev(int x, int y) const
  {
    return QPoint(MulDiv(x - wOrg.x(), vExt.width(), wExt.width()) + vOrg.x(),
                  MulDiv(y - wOrg.y(), vExt.height(), wExt.height()) + vOrg.y());
  }
  QPoint ToLog(int x, int y) const
  {
    return QPoint(MulDiv(x - vOrg.x(), wExt.width(), vExt.width()) + wOrg.x(),
                  MulDiv(y - vOrg.y(), wExt.height(), vExt.height()) + wOrg.y());
  }
  // Device rectangle of a logical one, right and bottom excluded.
  QRect DevRect(int l, int t, int r, int b) const
  {
    QPoint a = ToDev(l, t), c = ToDev(r, b);
    return QRect(QPoint(std::min(a.x(), c.x()), std::min(a.y(), c.y())),
                 QPoint(std::max(a.x(), c.x()) - 1, std::max(a.y(), c.y()) - 1));
  }
  // Device pixels per logical unit, for font heights and text extents.
  double ScaleY() const { return std::abs(double(vExt.height()) / wExt.height()); }
  double ScaleX() const { return std::abs(double(vExt.width()) / wExt.width()); }
  void Record(NxDcOp op)
  {
    if (recording)
      ops.push_back(std::move(op));
  }
};
