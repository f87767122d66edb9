#include "platform/qt/dlgtemplate.h"

#include <QBoxLayout>
#include <QFont>
#include <QGridLayout>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/qt/cdcinternal.h"
#include "platform/qt/controls.h"
#include "platform/qt/wininternal.h"

namespace {

struct Table {
  const NxDlgTemplate *templates;
  size_t count;
};

std::vector<Table> &Tables()
{
  static std::vector<Table> tables;
  return tables;
}

bool IsField(const NxDlgItem &item)
{
  return item.kind == NX_CTL_EDIT || item.kind == NX_CTL_COMBOBOX || item.kind == NX_CTL_LISTBOX ||
         item.kind == NX_CTL_SPIN;
}
bool IsGroupBox(const NxDlgItem &item)
{
  return item.kind == NX_CTL_BUTTON && (item.style & BS_TYPEMASK) == BS_GROUPBOX;
}
bool IsPushButton(const NxDlgItem &item)
{
  DWORD type = item.style & BS_TYPEMASK;
  return item.kind == NX_CTL_BUTTON && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}
bool IsBuddySpin(const NxDlgItem &item) { return item.kind == NX_CTL_SPIN && (item.style & UDS_AUTOBUDDY); }
bool AutoLayout(const NxDlgTemplate *t) { return t->cx == 0 && t->cy == 0; }
bool IsNumberField(const NxDlgItem &item) { return item.kind == NX_CTL_EDIT && (item.style & ES_NUMBER); }

// A label keeps its text on one line up to this width; a longer one wraps.
constexpr int kOneLineLabel = 320;
// The longest text taken as a field's unit ("Seconds", "Bytes (0 for infinity)").
constexpr size_t kUnitChars = 32;

// Whether a text marks a letter as its access key ("&&" is a plain '&').
bool HasAccessKey(const char *text)
{
  for (const char *p = text; *p; ++p) {
    if (*p != '&')
      continue;
    if (p[1] != '&')
      return p[1] != '\0';
    ++p;
  }
  return false;
}

// A short text right after a field that labels no field of its own: the
// field's unit, kept on the field's row.
bool IsUnit(const NxDlgTemplate *t, size_t i, size_t end)
{
  const NxDlgItem &item = t->items[i];
  if (item.kind != NX_CTL_STATIC || (item.style & SS_TYPEMASK) == SS_BITMAP || !item.caption || !*item.caption)
    return false;
  if (i + 1 < end && IsField(t->items[i + 1]))
    return false;
  // A text with an access key, or one right before a list, heads what
  // follows it ("&HTTP Servers:" over its list), whatever its length.
  if (HasAccessKey(item.caption))
    return false;
  if (i + 1 < end && (t->items[i + 1].kind == NX_CTL_LISTVIEW || t->items[i + 1].kind == NX_CTL_TREEVIEW))
    return false;
  return strlen(item.caption) <= kUnitChars && !strchr(item.caption, '\n');
}

// A label as wide as its text on one line, where that fits.
void KeepOnOneLine(QWidget *w)
{
  auto *label = qobject_cast<QLabel *>(w);
  if (!label)
    return;
  int width = QFontMetrics(label->font()).horizontalAdvance(label->text()) + 2;
  label->setMinimumWidth(std::min(width, kOneLineLabel));
}

// A number field is as wide as ten digits, not the page.
void FitNumber(QWidget *w)
{
  QFontMetrics fm(w->font());
  w->setFixedWidth(fm.horizontalAdvance(QString(10, QChar('0'))) + 12);
}

// The laid-out form: rows of label and field, group boxes, a button row.
void LayOut(QWidget *dialog, const NxDlgTemplate *t, const std::vector<HWND> &controls)
{
  auto *outer = new QVBoxLayout(dialog);
  size_t n = t->count;
  size_t buttonsFrom = n;
  while (buttonsFrom > 0 && IsPushButton(t->items[buttonsFrom - 1]))
    --buttonsFrom;
  QGridLayout *grid = nullptr;
  int row = 0;
  auto newGrid = [&](QBoxLayout *into, QWidget *owner) {
    grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    if (owner)
      owner->setLayout(grid);
    else if (into)
      into->addLayout(grid);
    row = 0;
  };
  newGrid(outer, nullptr);
  for (size_t i = 0; i < buttonsFrom; ++i) {
    const NxDlgItem &item = t->items[i];
    QWidget *w = controls[i]->widget;
    if (IsGroupBox(item)) {
      outer->addWidget(w);
      newGrid(nullptr, w);
      continue;
    }
    if (item.kind == NX_CTL_STATIC && i + 1 < buttonsFrom && IsField(t->items[i + 1])) {
      KeepOnOneLine(w);
      grid->addWidget(w, row, 0);
      // The field, the up-down control that takes it as its buddy at its
      // end, and its unit after them.
      auto *line = new QHBoxLayout;
      line->setSpacing(0);
      QWidget *field = controls[i + 1]->widget;
      bool number = IsNumberField(t->items[i + 1]);
      if (number)
        FitNumber(field);
      line->addWidget(field, number ? 0 : 1);
      size_t next = i + 2;
      if (next < buttonsFrom && IsBuddySpin(t->items[next]))
        line->addWidget(controls[next++]->widget);
      if (next < buttonsFrom && IsUnit(t, next, buttonsFrom)) {
        QWidget *unit = controls[next++]->widget;
        KeepOnOneLine(unit);
        if (auto *label = qobject_cast<QLabel *>(unit))
          label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        line->addSpacing(6);
        line->addWidget(unit);
      }
      if (number)
        line->addStretch(1);
      grid->addLayout(line, row, 1);
      ++row;
      i = next - 1;
      continue;
    }
    grid->addWidget(w, row++, 0, 1, 2);
  }
  outer->addStretch(1);
  if (buttonsFrom < n) {
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (size_t i = buttonsFrom; i < n; ++i)
      buttons->addWidget(controls[i]->widget);
    outer->addLayout(buttons);
  }
}

}  // namespace

void NxAddDialogTemplates(const NxDlgTemplate *templates, size_t count)
{
  if (templates && count)
    Tables().push_back({templates, count});
}

void NxClearDialogTemplates() { Tables().clear(); }

const NxDlgTemplate *NxFindDialogTemplate(UINT id)
{
  auto &tables = Tables();
  for (auto t = tables.rbegin(); t != tables.rend(); ++t)
    for (size_t i = 0; i < t->count; ++i)
      if (t->templates[i].id == id)
        return &t->templates[i];
  return nullptr;
}

std::vector<const NxDlgTemplate *> NxInstalledDialogTemplates()
{
  std::vector<const NxDlgTemplate *> all;
  std::unordered_map<UINT, bool> seen;
  for (const Table &t : Tables())
    for (size_t i = 0; i < t.count; ++i)
      if (!seen[t.templates[i].id]) {
        seen[t.templates[i].id] = true;
        all.push_back(NxFindDialogTemplate(t.templates[i].id));
      }
  return all;
}

CSize NxTemplatePixelSize(const NxDlgTemplate *t)
{
  if (!t)
    return CSize();
  if (AutoLayout(t)) {
    // Measured from its controls: made once, out of sight, and kept.
    static std::unordered_map<const NxDlgTemplate *, CSize> measured;
    if (auto it = measured.find(t); it != measured.end())
      return it->second;
    CWnd probe;
    CSize size;
    if (HWND h = NxCreateDialogWindow(&probe, t, nullptr, false)) {
      QSize hint = h->widget->sizeHint().expandedTo(h->widget->minimumSizeHint());
      size = CSize(hint.width(), hint.height());
      NxDestroyWindow(h);
    }
    probe.m_hWnd = nullptr;
    measured[t] = size;
    return size;
  }
  int bx = NxDialogBaseX(t->font, t->pointSize), by = NxDialogBaseY(t->font, t->pointSize);
  return CSize(MulDiv(t->cx, bx, 4), MulDiv(t->cy, by, 8));
}

bool NxTemplateLaidOut(const NxDlgTemplate *t) { return t && AutoLayout(t); }

HWND NxCreateDialogWindow(CWnd *owner, const NxDlgTemplate *t, CWnd *parent, bool child)
{
  if (!owner || !t || owner->m_hWnd)
    return nullptr;
  NxEnsureGuiApp();
  QWidget *host = child && parent && parent->m_hWnd ? parent->m_hWnd->widget : nullptr;
  // A dialog paints through its OnPaint (a picture drawn behind its controls).
  QWidget *dialog = NxNewPaintedWidget(host);
  dialog->setFont(NxDialogFont(t->font, t->pointSize));
  if (!child) {
    Qt::WindowFlags flags = Qt::Dialog;
    if (!t->caption && !(t->style & WS_CAPTION)) {
      flags |= Qt::FramelessWindowHint;
      // Its dialog frame is drawn by the window itself (window.cpp).
      if (t->style & DS_MODALFRAME)
        dialog->setProperty(kNxDrawsDialogFrame, true);
    }
    dialog->setWindowFlags(flags);
    dialog->setWindowTitle(NxQStr(t->caption));
  }
  HWND h = NxAttachWindow(dialog, owner, child ? (parent ? parent->m_hWnd : nullptr) : nullptr, t->id, 0,
                          t->style | (child ? WS_CHILD : WS_POPUP));
  h->topLevel = !child;
  h->sizeNotices = !child;
  h->text = t->caption ? t->caption : "";
  NxHookInput(h, dialog);

  int bx = NxDialogBaseX(t->font, t->pointSize), by = NxDialogBaseY(t->font, t->pointSize);
  std::vector<HWND> controls;
  controls.reserve(t->count);
  bool automatic = AutoLayout(t);
  for (size_t i = 0; i < t->count; ++i) {
    const NxDlgItem &item = t->items[i];
    RECT r{0, 0, 0, 0};
    if (!automatic)
      r = RECT{MulDiv(item.x, bx, 4), MulDiv(item.y, by, 8), MulDiv(item.x + item.cx, bx, 4),
               MulDiv(item.y + item.cy, by, 8)};
    HWND c = NxCreateControl(owner, item.kind, item.id, item.caption, item.style, r);
    if (!c) {
      NxDestroyWindow(h);
      return nullptr;
    }
    controls.push_back(c);
  }
  if (automatic) {
    LayOut(dialog, t, controls);
    dialog->adjustSize();
  } else {
    dialog->resize(MulDiv(t->cx, bx, 4), MulDiv(t->cy, by, 8));
    if (!child)
      dialog->move(MulDiv(t->x, bx, 4), MulDiv(t->y, by, 8));
  }
  // A sizing frame in the template: a person may make the window larger.
  if (!child && (t->style & WS_THICKFRAME))
    NxMakeDialogResizable(h);
  return h;
}
