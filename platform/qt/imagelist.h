// CImageList: a row of same-sized images (icons of list and tree items, drag
// images), made from bitmap resources with a colour that stands for
// "transparent". The drag image functions show one image at the pointer
// while a drag runs.
#pragma once

#include "platform/qt/cdc.h"
#include "platform/qt/gdi.h"

class CWnd;
struct NxImageListData;

// Icons: a small picture whose transparent parts show what is below. An
// icon comes out of an image list (ExtractIcon) and is freed by DestroyIcon.
struct NxIconRec;
typedef NxIconRec *HICON;
BOOL DestroyIcon(HICON icon);
// Draws icon with its top left at (x, y) of dc (logical coordinates).
BOOL DrawIcon(CDC *dc, int x, int y, HICON icon);
// The icon's size (0 x 0 for null).
BOOL NxGetIconSize(HICON icon, int *cx, int *cy);
// The icon the desktop shows for the type of the file at path (the file
// need not exist), size pixels square; a new icon the caller destroys, null
// when the desktop offers none.
HICON NxFileTypeIcon(const char *path, int size);
// The desktop's own message icons (as LoadStandardIcon gives IDI_EXCLAMATION
// and IDI_HAND), size pixels square; a new icon the caller destroys, null
// when the style draws none.
enum NxStandardIconKind { NX_ICON_EXCLAMATION, NX_ICON_STOP };
HICON NxStandardIcon(NxStandardIconKind kind, int size);

// Creation flags.
inline constexpr UINT ILC_MASK = 0x0001;
inline constexpr UINT ILC_COLOR = 0x0000;
inline constexpr UINT ILC_COLOR4 = 0x0004;
inline constexpr UINT ILC_COLOR8 = 0x0008;
inline constexpr UINT ILC_COLOR24 = 0x0018;
inline constexpr UINT ILC_COLOR32 = 0x0020;
// Drawing styles.
inline constexpr UINT ILD_NORMAL = 0x0000;
inline constexpr UINT ILD_TRANSPARENT = 0x0001;
inline constexpr UINT ILD_FOCUS = 0x0002;
inline constexpr UINT ILD_SELECTED = 0x0004;
inline constexpr UINT ILD_BLEND50 = 0x0004;
inline constexpr UINT ILD_MASK = 0x0010;
inline constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
inline constexpr COLORREF CLR_DEFAULT = 0xFF000000;

class CImageList {
public:
  CImageList();
  ~CImageList();
  CImageList(const CImageList &) = delete;
  CImageList &operator=(const CImageList &) = delete;

  // An empty list of cx x cy images.
  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  // The images of bitmap resource name, cut into cx-wide pieces; pixels of
  // colour mask are transparent (CLR_NONE: none is).
  BOOL Create(const char *bitmapName, int cx, int grow, COLORREF mask);
  BOOL DeleteImageList();
  BOOL IsCreated() const { return m_data != nullptr; }

  // Appends the bitmap's images (as many as its width holds); the index of
  // the first, -1 on failure.
  int Add(CBitmap *bitmap, COLORREF mask);
  // With a monochrome mask: its white pixels are transparent.
  int Add(CBitmap *bitmap, CBitmap *mask);
  BOOL Replace(int image, CBitmap *bitmap, CBitmap *mask);
  // An icon's picture, scaled to the list's size when it differs.
  int Add(HICON icon);
  int Replace(int image, HICON icon);
  // A new icon of image (the caller destroys it), null when absent.
  HICON ExtractIcon(int image);
  BOOL Remove(int image);
  int GetImageCount() const;
  BOOL GetIconSize(int &cx, int &cy) const;
  COLORREF SetBkColor(COLORREF colour);
  COLORREF GetBkColor() const;
  // Draws image at point (logical coordinates of dc); transparent pixels
  // show what is below, or the background colour when one is set and the
  // style is not ILD_TRANSPARENT. ILD_SELECTED blends with the highlight colour.
  BOOL Draw(CDC *dc, int image, POINT point, UINT style);
  // The colour of pixel (x, y) of image (CLR_NONE where transparent).
  COLORREF GetPixel(int image, int x, int y) const;

  // Drag images: one drag at a time, for the whole program. BeginDrag takes
  // the image and where the pointer holds it; DragEnter shows it at a point
  // of the window (client coordinates), DragMove moves it, DragLeave hides
  // it, EndDrag ends the drag.
  BOOL BeginDrag(int image, CPoint hotspot);
  static BOOL DragEnter(CWnd *lockWindow, CPoint point);
  static BOOL DragMove(CPoint point);
  static BOOL DragLeave(CWnd *lockWindow);
  static BOOL DragShowNolock(BOOL show);
  // Combines image of this list (a cursor's picture) with the drag image,
  // at hotspot of the drag image.
  BOOL SetDragCursorImage(int image, POINT hotspot);
  // Tests: the cursor picture combined with the running drag (its list and
  // index), -1 when none.
  static int NxDragCursorImage(const CImageList **list);
  static void EndDrag();
  // Whether a drag image is shown, and its top-left corner in screen coordinates.
  static BOOL NxDragImageShown(CPoint *topLeft);

  NxImageListData *NxData() const { return m_data; }

private:
  NxImageListData *m_data = nullptr;
};
