// Picture controls: statics with SS_BITMAP that show a bitmap.
#include <QVariant>
#include <QWidget>

#include "platform/qt/ctlinternal.h"

namespace {

const char kImageProperty[] = "nxImage";

HBITMAP ImageOf(const QWidget *w)
{
  return w ? reinterpret_cast<HBITMAP>(w->property(kImageProperty).value<quintptr>()) : nullptr;
}

// Its painting is the handler's: OnPaint of the object that handles it; the
// bitmap at the top left when the handler asks for the normal painting.
class PictureWidget : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent *) override
  {
    HWND h = NxRecOf(this);
    if (!h || !h->owner)
      return;
    bool saved = h->wantDefault;
    h->wantDefault = false;
    h->owner->OnPaint();
    bool native = h->wantDefault;
    h->wantDefault = saved;
    HBITMAP bitmap = ImageOf(this);
    if (!native || !bitmap)
      return;
    CPaintDC dc(h->owner);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap *picture = CBitmap::FromHandle(bitmap);
    BITMAP bm{};
    picture->GetBitmap(&bm);
    CBitmap *old = memory.SelectObject(picture);
    dc.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
  }
};

}  // namespace

QWidget *NxCreatePictureWidget(QWidget *host) { return new PictureWidget(host); }

LRESULT NxPictureMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (!h || h->kind != NX_CTL_STATIC || wParam != IMAGE_BITMAP || !h->widget)
    return 0;
  LRESULT old = LRESULT(ImageOf(h->widget));
  if (message == STM_SETIMAGE) {
    h->widget->setProperty(kImageProperty, QVariant::fromValue(quintptr(lParam)));
    h->widget->update();
  }
  return old;
}

HBITMAP CStatic::SetBitmap(HBITMAP bitmap)
{
  return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, LPARAM(bitmap)));
}

HBITMAP CStatic::GetBitmap() const
{
  return reinterpret_cast<HBITMAP>(const_cast<CStatic *>(this)->SendMessage(STM_GETIMAGE, IMAGE_BITMAP, 0));
}
