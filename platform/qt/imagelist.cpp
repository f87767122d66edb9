/*
 * Keeps image lists and icons as 32-bit ARGB pictures: a mask bitmap or mask colour is turned into
 * alpha once, when an image is added, so drawing and pixel reads need only the picture. Bitmaps
 * are read through a memory DC and cut into list-sized pieces, while icons are scaled to fit. One
 * drag state serves the whole program: BeginDrag fills it, the other drag calls are refused until
 * then, and EndDrag resets it. That state points into a list's data, so freeing the list ends its
 * drag first.
 */
#include "platform/qt/imagelist.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QStyle>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/qt/cdcinternal.h"
#include "platform/qt/ctlinternal.h"

// Exists only while the list is created; a null pointer to it is what the methods take as "no
// list". Each picture in images is cx by cy, which the adding functions ensure by cutting, padding
// or scaling.
struct NxImageListData {
  int cx = 0, cy = 0;
  // Of the creation flags only ILC_MASK is consulted, when a mask colour is applied.
  UINT flags = 0;
  COLORREF bk = CLR_NONE;
  std::vector<QImage> images;  // ARGB32, transparent where the mask says so
};

struct NxIconRec {
  QImage picture;  // ARGB32
};

namespace {

// COLORREF holds red in its low byte and QRgb holds blue there, so the channels are swapped:
// 0x000000FF (red) becomes 0xFFFF0000. CLR_NONE would come out as white, hence callers test for it
// first.
QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The pixels of a bitmap, through a memory DC (the way program code reads them).
QImage BitmapPixels(CBitmap *bitmap)
{
  if (!bitmap || !bitmap->GetSafeHandle())
    return {};
  CDC mem;
  if (!mem.CreateCompatibleDC(nullptr))
    return {};
  CBitmap *old = mem.SelectObject(bitmap);
  QImage *img = NxDcImage(mem);
  QImage copy = img ? img->convertToFormat(QImage::Format_ARGB32) : QImage();
  // The pixels are already copied, so the bitmap can be deselected before mem is destroyed. A null
  // image tells the caller that nothing could be read.
  mem.SelectObject(old);
  return copy;
}

// list is the running drag's data and doubles as the "drag in progress" flag; shown is separate,
// so a drag can be hidden without ending.
struct DragState {
  NxImageListData *list = nullptr;
  const CImageList *cursorList = nullptr;
  int cursorImage = -1;
  int image = -1;
  CPoint hotspot;
  bool shown = false;
  HWND lock = nullptr;
  CPoint screen;  // the pointer, in screen coordinates
};

DragState &Drag()
{
  static DragState d;
  return d;
}

}  // namespace

// The bounds check shared by drawing, dragging and extraction. The pointer leads into the vector,
// so it holds only until images are added or removed or the list is deleted.
const QImage *NxImageListImage(const CImageList *list, int image)
{
  NxImageListData *d = list ? list->NxData() : nullptr;
  if (!d || image < 0 || size_t(image) >= d->images.size())
    return nullptr;
  return &d->images[size_t(image)];
}

int NxImageListAppend(CImageList *list, const QImage &picture)
{
  NxImageListData *d = list ? list->NxData() : nullptr;
  if (!d)
    return -1;
  // copy crops a larger picture and fills the missing part of a smaller one with transparent
  // pixels; unlike an icon, the picture is not scaled.
  d->images.push_back(picture.convertToFormat(QImage::Format_ARGB32).copy(0, 0, d->cx, d->cy));
  return int(d->images.size()) - 1;
}

CImageList::CImageList() = default;

CImageList::~CImageList() { DeleteImageList(); }

BOOL CImageList::Create(int cx, int cy, UINT flags, int, int)
{
  // Sizes are checked before the old list is deleted, so a refused call leaves the existing images
  // in place.
  if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096)
    return FALSE;
  DeleteImageList();
  m_data = new NxImageListData;
  m_data->cx = cx;
  m_data->cy = cy;
  m_data->flags = flags;
  return TRUE;
}

BOOL CImageList::Create(const char *bitmapName, int cx, int grow, COLORREF mask)
{
  CBitmap bitmap;
  if (!bitmap.LoadBitmap(bitmapName))
    return FALSE;
  BITMAP bm{};
  bitmap.GetBitmap(&bm);
  // The bitmap's height becomes the image height, so the resource is read as a single row.
  if (cx <= 0 || bm.bmHeight <= 0 || !Create(cx, bm.bmHeight, ILC_MASK | ILC_COLOR24, 0, grow))
    return FALSE;
  if (Add(&bitmap, mask) < 0) {
    DeleteImageList();
    return FALSE;
  }
  return TRUE;
}

BOOL CImageList::DeleteImageList()
{
  if (!m_data)
    return FALSE;
  // Must come before the delete, or the drag state would keep a pointer to freed data.
  if (Drag().list == m_data)
    EndDrag();
  delete m_data;
  m_data = nullptr;
  return TRUE;
}

int CImageList::Add(CBitmap *bitmap, COLORREF mask)
{
  if (!m_data)
    return -1;
  QImage pixels = BitmapPixels(bitmap);
  if (pixels.isNull())
    return -1;
  int first = int(m_data->images.size());
  // Whole pieces only: a 70-pixel bitmap in a 16-pixel list gives 4 images and its last 6 columns
  // are dropped. One narrower than cx still gives one image, transparent on the right.
  int count = std::max(1, pixels.width() / m_data->cx);
  for (int i = 0; i < count; ++i) {
    QImage piece(m_data->cx, m_data->cy, QImage::Format_ARGB32);
    piece.fill(Qt::transparent);
    for (int y = 0; y < m_data->cy && y < pixels.height(); ++y)
      for (int x = 0; x < m_data->cx && i * m_data->cx + x < pixels.width(); ++x) {
        // Alpha is forced to opaque, so that transparency comes from the mask colour alone; pixels
        // skipped below keep the transparent fill.
        QRgb p = pixels.pixel(i * m_data->cx + x, y) | 0xFF000000u;
        if (mask != CLR_NONE && (m_data->flags & ILC_MASK) && (p & 0xFFFFFFu) == (Rgb(mask) & 0xFFFFFFu))
          continue;
        piece.setPixel(x, y, p);
      }
    m_data->images.push_back(std::move(piece));
  }
  return first;
}

int CImageList::Add(CBitmap *bitmap, CBitmap *mask)
{
  if (!m_data)
    return -1;
  // CLR_NONE selects the colour overload and leaves all copied pixels opaque; the mask is then
  // applied to the new images only.
  int first = Add(bitmap, CLR_NONE);
  if (first < 0 || !mask)
    return first;
  QImage m = BitmapPixels(mask);
  for (size_t i = size_t(first); i < m_data->images.size(); ++i) {
    QImage &img = m_data->images[i];
    // The mask is laid out like the bitmap: with first 3 and cx 16, image 5 reads its mask from
    // column 32. Pixels beyond the mask's edges stay as they are.
    int offset = int(i - size_t(first)) * m_data->cx;
    for (int y = 0; y < img.height() && y < m.height(); ++y)
      for (int x = 0; x < img.width() && offset + x < m.width(); ++x)
        if ((m.pixel(offset + x, y) & 0xFFFFFFu) == 0xFFFFFFu)
          img.setPixel(x, y, 0);
  }
  return first;
}

BOOL CImageList::Replace(int image, CBitmap *bitmap, CBitmap *mask)
{
  if (!m_data || image < 0 || size_t(image) >= m_data->images.size())
    return FALSE;
  // A temporary list of the same size and flags does the cutting and masking, so a failed Add
  // leaves the old image untouched. Of a wider bitmap only the first piece is used.
  CImageList one;
  one.Create(m_data->cx, m_data->cy, m_data->flags, 1, 0);
  if (one.Add(bitmap, mask) < 0)
    return FALSE;
  m_data->images[size_t(image)] = one.m_data->images[0];
  return TRUE;
}

BOOL CImageList::Remove(int image)
{
  if (!m_data)
    return FALSE;
  // -1 empties the list but keeps it created, with its size and background colour.
  if (image == -1) {
    m_data->images.clear();
    return TRUE;
  }
  if (image < 0 || size_t(image) >= m_data->images.size())
    return FALSE;
  // Later images move down by one, so indexes the caller holds above this one change.
  m_data->images.erase(m_data->images.begin() + image);
  return TRUE;
}

int CImageList::GetImageCount() const { return m_data ? int(m_data->images.size()) : 0; }

BOOL CImageList::GetIconSize(int &cx, int &cy) const
{
  if (!m_data)
    return FALSE;
  cx = m_data->cx;
  cy = m_data->cy;
  return TRUE;
}

COLORREF CImageList::SetBkColor(COLORREF colour)
{
  if (!m_data)
    return CLR_NONE;
  COLORREF old = m_data->bk;
  m_data->bk = colour;
  return old;
}

COLORREF CImageList::GetBkColor() const { return m_data ? m_data->bk : CLR_NONE; }

BOOL CImageList::Draw(CDC *dc, int image, POINT point, UINT style)
{
  const QImage *src = NxImageListImage(this, image);
  QImage *dst = dc ? NxDcImage(*dc) : nullptr;
  if (!src || !dst)
    return FALSE;
  // The image covers its size in logical units: on a DC whose mapping
  // scales (a printed page) it is scaled with the texts and lines beside it.
  POINT corners[2] = {point, {point.x + src->width(), point.y + src->height()}};
  dc->LPtoDP(corners, 2);
  // The smaller coordinate is taken as the top left because a mapping may flip an axis, and the
  // size is kept at 1 or more so that a strong reduction does not make the image vanish.
  QRect target(QPoint(std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y)),
               QSize(std::max(1, int(std::abs(corners[1].x - corners[0].x))),
                     std::max(1, int(std::abs(corners[1].y - corners[0].y)))));
  QPainter p(dst);
  if (target.size() != src->size())
    p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (m_data->bk != CLR_NONE && !(style & ILD_TRANSPARENT))
    p.fillRect(target, QColor(Rgb(m_data->bk)));
  p.drawImage(target, *src);
  if (style & ILD_SELECTED) {
    // Half the highlight colour over the image's own pixels.
    QImage tint(src->size(), QImage::Format_ARGB32);
    tint.fill(QColor(Rgb(GetSysColor(COLOR_HIGHLIGHT))));
    QPainter tp(&tint);
    // DestinationIn keeps the tint only where the image has alpha, so the highlight does not fill
    // the transparent surroundings.
    tp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    tp.drawImage(0, 0, *src);
    // The painter on tint has to finish before tint is itself drawn.
    tp.end();
    p.setOpacity(0.5);
    p.drawImage(target, tint);
  }
  return TRUE;
}

COLORREF CImageList::GetPixel(int image, int x, int y) const
{
  const QImage *src = NxImageListImage(this, image);
  if (!src || !src->rect().contains(x, y))
    return CLR_NONE;
  QRgb p = src->pixel(x, y);
  // Only full transparency counts as no colour; a partly transparent pixel gives its own colour,
  // not blended with a background.
  if (qAlpha(p) == 0)
    return CLR_NONE;
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

BOOL CImageList::BeginDrag(int image, CPoint hotspot)
{
  if (!NxImageListImage(this, image))
    return FALSE;
  // Clears what an earlier drag left, its cursor picture included. The image was checked first, so
  // a refused call leaves a running drag alone. Nothing shows until DragEnter or DragShowNolock.
  EndDrag();
  DragState &d = Drag();
  d.list = m_data;
  d.image = image;
  d.hotspot = hotspot;
  return TRUE;
}

BOOL CImageList::DragEnter(CWnd *lockWindow, CPoint point)
{
  DragState &d = Drag();
  if (!d.list)
    return FALSE;
  // Kept as a handle for DragMove to look up again. Without a window, points are taken as screen
  // coordinates.
  d.lock = lockWindow ? lockWindow->m_hWnd : nullptr;
  if (lockWindow)
    lockWindow->ClientToScreen(&point);
  d.screen = point;
  d.shown = true;
  return TRUE;
}

BOOL CImageList::DragMove(CPoint point)
{
  DragState &d = Drag();
  if (!d.list)
    return FALSE;
  // Points are the lock window's client coordinates, like DragEnter's.
  if (CWnd *lock = d.lock ? CWnd::FromHandle(d.lock) : nullptr)
    lock->ClientToScreen(&point);
  d.screen = point;
  return TRUE;
}

BOOL CImageList::DragLeave(CWnd *)
{
  DragState &d = Drag();
  if (!d.list)
    return FALSE;
  // Position and lock window stay, so DragShowNolock(TRUE) brings the image back where it was.
  d.shown = false;
  return TRUE;
}

BOOL CImageList::DragShowNolock(BOOL show)
{
  DragState &d = Drag();
  if (!d.list)
    return FALSE;
  d.shown = show != FALSE;
  return TRUE;
}

void CImageList::EndDrag() { Drag() = DragState{}; }

BOOL CImageList::NxDragImageShown(CPoint *topLeft)
{
  DragState &d = Drag();
  if (!d.list || !d.shown)
    return FALSE;
  // The hotspot is the pointer's place within the image: pointer (200, 150) with hotspot (8, 4)
  // gives (192, 146).
  if (topLeft)
    *topLeft = CPoint(d.screen.x - d.hotspot.x, d.screen.y - d.hotspot.y);
  return TRUE;
}

BOOL DestroyIcon(HICON icon)
{
  delete icon;
  return icon ? TRUE : FALSE;
}

BOOL DrawIcon(CDC *dc, int x, int y, HICON icon)
{
  if (!dc || !icon)
    return FALSE;
  // Through a memory DC's blit, so that the DC's mapping and recording apply.
  CImageList one;
  // Made to the icon's own size, so that Add does not rescale it. If the size is refused, such as
  // for an empty picture, the list stays uncreated and Draw returns FALSE.
  one.Create(icon->picture.width(), icon->picture.height(), ILC_MASK | ILC_COLOR32, 1, 0);
  one.Add(icon);
  return one.Draw(dc, 0, POINT{x, y}, ILD_TRANSPARENT);
}

BOOL NxGetIconSize(HICON icon, int *cx, int *cy)
{
  if (cx)
    *cx = icon ? icon->picture.width() : 0;
  if (cy)
    *cy = icon ? icon->picture.height() : 0;
  return icon ? TRUE : FALSE;
}

int CImageList::Add(HICON icon)
{
  if (!m_data || !icon || icon->picture.isNull())
    return -1;
  QImage picture = icon->picture;
  if (picture.width() != m_data->cx || picture.height() != m_data->cy)
    picture = picture.scaled(m_data->cx, m_data->cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  m_data->images.push_back(picture.convertToFormat(QImage::Format_ARGB32));
  return int(m_data->images.size()) - 1;
}

// Returns the index on success, so 0 is a success and only -1 means failure.
int CImageList::Replace(int image, HICON icon)
{
  if (!m_data || !icon || image < 0 || size_t(image) >= m_data->images.size())
    return -1;
  QImage picture = icon->picture;
  if (picture.width() != m_data->cx || picture.height() != m_data->cy)
    picture = picture.scaled(m_data->cx, m_data->cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  m_data->images[size_t(image)] = picture.convertToFormat(QImage::Format_ARGB32);
  return image;
}

HICON NxFileTypeIcon(const char *path, int size)
{
  if (!path || size <= 0)
    return nullptr;
  NxEnsureGuiApp();  // the provider draws with the application's style
  QFileIconProvider provider;
  QFileInfo info(QString::fromUtf8(path));
  QIcon icon = provider.icon(info);
  if (icon.isNull())
    icon = provider.icon(QAbstractFileIconProvider::File);
  QPixmap pixmap = icon.pixmap(size, size);
  if (pixmap.isNull())
    return nullptr;
  auto *rec = new NxIconRec;
  // pixmap may give a picture of another size than asked for, so it is scaled to exactly size by
  // size.
  rec->picture = pixmap.toImage().convertToFormat(QImage::Format_ARGB32).scaled(size, size);
  return rec;
}

HICON NxStandardIcon(NxStandardIconKind kind, int size)
{
  if (size <= 0)
    return nullptr;
  NxEnsureGuiApp();  // the style draws the icon
  // Widget styles need a QApplication; with a plainer application object there is no style to ask,
  // and the result is null.
  QStyle *style = qobject_cast<QApplication *>(QCoreApplication::instance()) ? QApplication::style() : nullptr;
  QIcon icon = style ? style->standardIcon(kind == NX_ICON_STOP ? QStyle::SP_MessageBoxCritical
                                                                 : QStyle::SP_MessageBoxWarning)
                     : QIcon();
  QPixmap pixmap = icon.isNull() ? QPixmap() : icon.pixmap(size, size);
  if (pixmap.isNull())
    return nullptr;
  auto *rec = new NxIconRec;
  rec->picture = pixmap.toImage().convertToFormat(QImage::Format_ARGB32).scaled(size, size);
  return rec;
}

HICON CImageList::ExtractIcon(int image)
{
  const QImage *picture = NxImageListImage(this, image);
  if (!picture)
    return nullptr;
  auto *icon = new NxIconRec;
  // The icon holds its own picture value, so it stays valid after the list changes or is deleted.
  icon->picture = *picture;
  return icon;
}

BOOL CImageList::SetDragCursorImage(int image, POINT)
{
  DragState &d = Drag();
  // Needs a running drag, so it has to follow BeginDrag, which would otherwise reset it. The image
  // may come from a list other than the dragged one.
  if (!d.list || !NxImageListImage(this, image))
    return FALSE;
  d.cursorList = this;
  d.cursorImage = image;
  return TRUE;
}

int CImageList::NxDragCursorImage(const CImageList **list)
{
  DragState &d = Drag();
  if (list)
    *list = d.list ? d.cursorList : nullptr;
  // -1 stands both for no drag and for a drag without a cursor picture.
  return d.list ? d.cursorImage : -1;
}
