/*
 * Measures the controls of dialogs and windows against their parents, their neighbours and their
 * own texts, and returns each fault as a line of text. The entry points first let pending layout
 * work finish, then collect the visible controls and pass them to the shared checks, which append
 * to one list of faults. Template checks build a real window for the purpose and destroy it
 * afterwards; the other checks only read a window that exists. The numbers depend on the widgets'
 * fonts and style, so the same template can pass under one style and fail under another.
 */
#include "platform/test/layoutcheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLayout>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWidget>

#include <cstdio>

#include "platform/qt/controls.h"
#include "platform/qt/ctlinternal.h"
#include "platform/qt/wininternal.h"

namespace {

std::string Fault(UINT id, HWND c, const char *what)
{
  // Longer lines are cut by snprintf at the buffer's size, here and in the messages built below.
  char line[512];
  snprintf(line, sizeof line, "template %u control %u: %s", id, c ? c->id : 0u, what);
  return line;
}
std::string Fault(const NxDlgTemplate *t, HWND c, const char *what) { return Fault(t->id, c, what); }

std::string Rect(const QRect &r)
{
  char text[64];
  snprintf(text, sizeof text, "(%d,%d %dx%d)", r.x(), r.y(), r.width(), r.height());
  return text;
}

bool IsGroupBox(HWND c) { return c->kind == NX_CTL_BUTTON && (c->style & BS_TYPEMASK) == BS_GROUPBOX; }
bool IsPicture(HWND c) { return c->kind == NX_CTL_STATIC && (c->style & SS_TYPEMASK) == SS_BITMAP; }
// A picture filling its whole window is the background the other controls are put on.
bool IsBackground(HWND c)
{
  // geometry() is in the parent's coordinates, as rect() is, so the two compare directly. A
  // picture at (0,0) of 300x200 in a 300x200 parent counts; one pixel less does not.
  return IsPicture(c) && c->widget->parentWidget() && c->widget->geometry().contains(c->widget->parentWidget()->rect());
}

// The room a text needs in a control of its kind: width and height in pixels.
QSize TextNeeds(HWND c, const QFontMetrics &fm, int width)
{
  QString text = NxShownText(c->text.c_str());
  if (c->kind == NX_CTL_STATIC) {
    // Static texts wrap at words, as the system's do; a word longer than the line does not break.
    QRect r = fm.boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap, text);
    // The height allowed is practically endless, so the result is the true wrapped height. A 130
    // pixel word in a 100 pixel control gives a width of 130, which the caller reports. The
    // minimum of 1 keeps the rectangle from being empty.
    return r.size();
  }
  QSize line = fm.size(Qt::TextShowMnemonic, NxMnemonicText(c->text.c_str()));
  QStyle *style = c->widget->style();
  switch (c->style & BS_TYPEMASK) {
  // Height 0 leaves only the width to be checked, since the caption sits on the frame.
  case BS_GROUPBOX: return QSize(line.width() + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth) + 6, 0);
  case BS_CHECKBOX:
  case BS_AUTOCHECKBOX:
  case BS_3STATE:
  case BS_AUTO3STATE:
    // The mark, the gap and the text stand side by side: 13 + 6 + 80 makes 99 pixels.
    return QSize(style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, c->widget) +
                     style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, c->widget) + line.width(),
                 line.height());
  case BS_RADIOBUTTON:
  case BS_AUTORADIOBUTTON:
    return QSize(style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, c->widget) +
                     style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, c->widget) + line.width(),
                 line.height());
  // An invalid size, -1 by -1, is never larger than the control: what an owner-drawn button paints
  // cannot be measured here.
  case BS_OWNERDRAW: return QSize();
  default: return QSize(line.width() + 4, line.height());  // a push button: its text and the frame's edge
  }
}

void CheckControl(UINT t, HWND c, std::vector<std::string> &faults)
{
  QWidget *w = c->widget;
  QWidget *parent = w->parentWidget();
  if (parent && !parent->rect().contains(w->geometry())) {
    faults.push_back(Fault(t, c, ("lies outside its parent " + Rect(parent->rect()) + " at " + Rect(w->geometry())).c_str()));
  }
  // Only statics and buttons are measured; the text of an edit field or list is content that may
  // scroll.
  bool texted = (c->kind == NX_CTL_STATIC && !IsPicture(c)) || c->kind == NX_CTL_BUTTON;
  if (!texted || c->text.empty())
    return;
  QSize needs = TextNeeds(c, QFontMetrics(w->font()), w->width());
  if (needs.width() > w->width() || needs.height() > w->height()) {
    char what[256];
    snprintf(what, sizeof what, "its text \"%s\" needs %dx%d pixels, the control has %dx%d", c->text.c_str(),
             needs.width(), needs.height(), w->width(), w->height());
    faults.push_back(Fault(t, c, what));
  }
}

void CheckControls(UINT t, const std::vector<HWND> &shown, std::vector<std::string> &faults)
{
  for (HWND c : shown)
    CheckControl(t, c, faults);
  // Controls on top of each other; a group box frames others by design. A
  // dialog has a few dozen controls at most.
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t j = i + 1; j < shown.size(); ++j) {
      HWND a = shown[i], b = shown[j];
      // Controls with different parents are skipped because their geometries count from different
      // origins and cannot be compared.
      if (IsGroupBox(a) || IsGroupBox(b) || IsBackground(a) || IsBackground(b) ||
          a->widget->parentWidget() != b->widget->parentWidget())
        continue;
      // Touching is allowed: a control at x 0 of width 50 covers 0 to 49, so a neighbour at x 50
      // does not intersect it.
      if (a->widget->geometry().intersects(b->widget->geometry())) {
        char what[160];
        snprintf(what, sizeof what, "overlaps control %u: %s and %s", b->id, Rect(a->widget->geometry()).c_str(),
                 Rect(b->widget->geometry()).c_str());
        faults.push_back(Fault(t, a, what));
      }
    }
}

// A static text that would fit on one line of at most `oneLine` pixels but
// is shown over several.
void CheckOneLine(UINT t, HWND c, int oneLine, std::vector<std::string> &faults)
{
  // A text with its own line breaks is meant to take several lines, so it is left out.
  if (c->kind != NX_CTL_STATIC || IsPicture(c) || c->text.empty() || c->text.find('\n') != std::string::npos)
    return;
  QFontMetrics fm(c->widget->font());
  QString text = NxShownText(c->text.c_str());
  int width = fm.horizontalAdvance(text);
  if (width > oneLine)
    return;
  QRect wrapped = fm.boundingRect(QRect(0, 0, std::max(1, c->widget->width()), 100000), Qt::TextWordWrap, text);
  // Anything above one line, with a pixel to spare, is wrapped. With a line spacing of 16, a 200
  // pixel text in a 120 pixel control comes to about 32, over the limit of 17, and is reported if
  // oneLine is at least 200.
  if (wrapped.height() > fm.lineSpacing() + 1) {
    char what[256];
    snprintf(what, sizeof what, "its text \"%s\" (%d pixels) is wrapped in a control %d pixels wide", c->text.c_str(),
             width, c->widget->width());
    faults.push_back(Fault(t, c, what));
  }
}

}  // namespace

std::vector<std::string> NxCheckShownLayout(CWnd *wnd, int oneLine)
{
  std::vector<std::string> faults;
  HWND h = wnd ? wnd->m_hWnd : nullptr;
  if (!h || !h->widget)
    return faults;
  // Delivers queued layout requests now; otherwise the geometries measured below could be those
  // from before the last change.
  QApplication::sendPostedEvents();
  std::vector<HWND> shown;
  // Children of kind 0 are passed over, as the checks choose their rules by kind.
  for (HWND c : h->children)
    if (c->widget && c->kind && c->widget->isVisibleTo(h->widget))
      shown.push_back(c);
  CheckControls(h->id, shown, faults);
  for (HWND c : shown)
    CheckOneLine(h->id, c, oneLine, faults);
  return faults;
}

std::vector<std::string> NxCheckDialogLayout(const NxDlgTemplate *t)
{
  std::vector<std::string> faults;
  if (!t)
    return faults;
  CWnd probe;
  HWND h = NxCreateDialogWindow(&probe, t, nullptr, false);
  if (!h) {
    faults.push_back(Fault(t, nullptr, "cannot be made"));
    return faults;
  }
  QWidget *dialog = h->widget;
  dialog->show();
  // Qt lays out lazily; this makes the layout place the controls before they are measured.
  if (QLayout *layout = dialog->layout())
    layout->activate();
  QApplication::sendPostedEvents();
  std::vector<HWND> shown;
  for (HWND c : h->children)
    if (c->widget && c->widget->isVisibleTo(dialog))
      shown.push_back(c);
  CheckControls(t->id, shown, faults);
  NxDestroyWindow(h);
  // The probe outlives the window by a moment, so it must not keep the handle just destroyed.
  probe.m_hWnd = nullptr;
  return faults;
}

std::vector<std::string> NxCheckInstalledDialogLayouts(const char *name)
{
  std::vector<std::string> all;
  for (const NxDlgTemplate *t : NxInstalledDialogTemplates())
    for (std::string &fault : NxCheckDialogLayout(t))
      all.push_back(std::string(name ? name : "") + ": " + fault);
  return all;
}

std::vector<std::string> NxCheckShownComboTexts(CWnd *wnd)
{
  std::vector<std::string> faults;
  HWND h = wnd ? wnd->m_hWnd : nullptr;
  if (!h || !h->widget)
    return faults;
  QApplication::sendPostedEvents();
  std::vector<HWND> all{h};
  // Walks the whole window tree, appending children while it runs. It goes by index because
  // push_back may move the vector's storage and make iterators invalid.
  for (size_t i = 0; i < all.size(); ++i)
    for (HWND c : all[i]->children)
      all.push_back(c);
  for (HWND c : all) {
    if (c->kind != NX_CTL_COMBOBOX || (c->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) ||
        !c->widget->isVisibleTo(h->widget))
      continue;
    QComboBox *combo = NxComboWidget(c);
    // An editable box lets its text scroll, and an empty choice has nothing to cut.
    if (!combo || combo->isEditable() || combo->currentText().isEmpty())
      continue;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    option.currentText = combo->currentText();
    // The style's room for the text, without the frame and the drop-down arrow. A 90 pixel choice
    // in an 84 pixel field is reported; one of exactly 84 fits.
    QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    int needs = QFontMetrics(combo->font()).horizontalAdvance(option.currentText);
    if (needs > field.width()) {
      char what[256];
      snprintf(what, sizeof what, "its choice \"%s\" needs %d pixels, the box shows %d", NxStdStr(option.currentText).GetString(),
               needs, field.width());
      faults.push_back(Fault(h->id, c, what));
    }
  }
  return faults;
}
