/*
 * Draws and exports the cells of the log grid, with one class each for text, symbol, and text with
 * symbol. SetupFromColumn builds the value objects of a column's enumerated values; SetValue then
 * takes each record's field, and Draw or WriteText uses what it stored. A cell whose value matches
 * no value object is drawn as plain text.
 */
#include "auditra/cellobj.h"

#include <cctype>
#include <cstdio>
#include <strings.h>

#include "auditra/columnlayout.h"
#include "auditra/valueobjs.h"
#include "common/nxdraw.h"
#include "nxset/nxset.h"

IMPLEMENT_DYNAMIC(CCellObject, CObject)
IMPLEMENT_DYNCREATE(CCellTextObject, CCellObject)
IMPLEMENT_DYNCREATE(CCellIconObject, CCellObject)
IMPLEMENT_DYNCREATE(CCellTextIconObject, CCellObject)

namespace {

// Returns null when the set or key is missing; the caller turns that into an empty string.
const char *Leaf(NxSet *set, const char *key)
{
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

}  // namespace

void DrawCellItem(CDC *dc, const RECT *rect, COLORREF symbolColour, CBitmap *symbol, const char *text, DWORD flags,
                  COLORREF textColour)
{
  NxDrawItem(dc, rect, symbolColour, symbol, text, flags, nullptr, 8, textColour);
}

CCellObject::~CCellObject()
{
  // The cell owns the value objects that SetupFromColumn made.
  for (CNxMenuObj *v : m_values)
    delete v;
}

void CCellObject::SetupFromColumn(CAuditraListColumn *column)
{
  m_fieldName = column->GetFieldName();
  NxSet *vals = column->GetSet() ? column->GetSet()->Find(NxAtom("cell_enum_vals")) : nullptr;
  for (int i = 0; vals && i < vals->Count(); ++i) {
    NxSet *value = vals->ValueAt(i);
    if (!value)
      continue;
    // The value objects give their list symbols, not their icons.
    SetAttrString(value, NxAtom("get_symbol_for_list"), "true");
    // A value without a name of its own goes by its key in cell_enum_vals. The two vectors grow
    // together, so entry i of m_valueNames always belongs to entry i of m_values.
    const char *name = *value->Name().Text() ? value->Name().Text() : vals->KeyAt(i).Text();
    m_values.push_back(MakeValueObject(value, name));
    m_valueNames.push_back(name);
  }
}

void CCellObject::SetValue(NxSet *record)
{
  NxSet *value = record && !m_fieldName.IsEmpty() ? record->Find(NxAtom(m_fieldName)) : nullptr;
  // A missing field clears the text, so the previous record's value does not stay in the cell.
  m_text = value ? value->Name().Text() : "";
}

CNxMenuObj *CCellObject::FindValueObject(const char *name)
{
  // Null means the cell's own text, while an empty name finds nothing. Case is ignored and the
  // first match wins, so "Accept" finds "accept".
  const char *wanted = name ? name : m_text.GetString();
  if (!wanted || !*wanted)
    return nullptr;
  for (size_t i = 0; i < m_values.size(); ++i)
    if (strcasecmp(m_valueNames[i], wanted) == 0)
      return m_values[i];
  return nullptr;
}

// Quotes inside the text are doubled: say "hi" is written as "say ""hi""", followed by two spaces.
void CCellObject::WriteText(FILE *file)
{
  fputc('"', file);
  for (const char *p = m_text.GetString(); *p; ++p) {
    if (*p == '"')
      fputc('"', file);
    fputc(*p, file);
  }
  fputs("\"  ", file);
}

const char *CCellObject::DisplayName(CNxMenuObj *value) const
{
  // The object's own name comes first, then the name it was registered under.
  const char *name = value->GetName();
  if (name && *name)
    return name;
  for (size_t i = 0; i < m_values.size(); ++i)
    if (m_values[i] == value)
      return m_valueNames[i];
  return "";
}

void CCellObject::DrawText(CDC *dc, const RECT *rect, const char *text)
{
  DWORD flags = AUDITRA_CELL_TEXT | (m_selected ? DWORD(AUDITRA_CELL_SELECTED) : DWORD(0));
  DrawCellItem(dc, rect, 0, nullptr, text, flags, m_textColour);
}

void CCellObject::DrawSymbol(CDC *dc, const RECT *rect, CNxMenuObj *value, const char *text)
{
  // Printing takes bitmap 1 in black and leaves out the transparent flag; the screen takes bitmap
  // 0 in the symbol colour.
  bool printing = NxDrawIsPrinting(dc);
  DWORD flags = AUDITRA_CELL_SYMBOL | (m_selected ? DWORD(AUDITRA_CELL_SELECTED) : DWORD(0));
  if (!printing)
    flags |= AUDITRA_CELL_TRANSPARENT;
  // The one-bit symbol prints in black, as the text does: the page is black
  // and white.
  DrawCellItem(dc, rect, printing ? RGB(0, 0, 0) : m_symbolColour, value->GetBitmap(printing ? 1 : 0), text, flags,
               m_textColour);
}

void CCellTextObject::Draw(CDC *dc, const RECT *rect) { DrawText(dc, rect, m_text); }

void CCellIconObject::Draw(CDC *dc, const RECT *rect)
{
  if (CNxMenuObj *value = FindValueObject(nullptr))
    DrawSymbol(dc, rect, value, DisplayName(value));
  else
    DrawText(dc, rect, m_text);
}

void CCellTextIconObject::SetValue(NxSet *record)
{
  // Here the field is a set with separate text_val and icon_val entries, so its own name is not
  // used. Both members are reset when it is missing.
  NxSet *value = record && !m_fieldName.IsEmpty() ? record->Find(NxAtom(m_fieldName)) : nullptr;
  if (!value) {
    m_text = "";
    m_iconName = "";
    return;
  }
  const char *text = Leaf(value, "text_val");
  const char *icon = Leaf(value, "icon_val");
  m_text = text ? text : "";
  m_iconName = icon ? icon : "";
}

void CCellTextIconObject::Draw(CDC *dc, const RECT *rect)
{
  // The symbol is looked up by icon name but drawn with the cell's text beside it, not with the
  // value object's name.
  CNxMenuObj *value = m_iconName.IsEmpty() ? nullptr : FindValueObject(m_iconName);
  if (value)
    DrawSymbol(dc, rect, value, m_text);
  else
    DrawText(dc, rect, m_text);
}
