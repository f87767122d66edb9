// Grid cells: each column of the log grid owns one cell object that it
// reuses for every row. The row painter loads a record's field into it,
// hands it the colours and the selected state, and lets it draw itself; the
// export writes its text. Three kinds: a text, a value's symbol with its
// display name, and a symbol named by one sub-field beside the text of another.
#pragma once

#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/object.h"
#include "platform/qt/cdc.h"

class NxSet;
class CNxMenuObj;
class CAuditraListColumn;

// Flag words of the cells' drawing.
enum : DWORD {
  AUDITRA_CELL_TEXT = 0x22000024,
  AUDITRA_CELL_SYMBOL = 0x02000024,
  AUDITRA_CELL_SELECTED = 0x04000010,
  AUDITRA_CELL_TRANSPARENT = 0x40000000,
};

// The one drawing call of all cells: the object painter with the 8-point font.
void DrawCellItem(CDC *dc, const RECT *rect, COLORREF symbolColour, CBitmap *symbol, const char *text, DWORD flags,
                  COLORREF textColour);

class CCellObject : public CObject {
  DECLARE_DYNAMIC(CCellObject)
public:
  ~CCellObject() override;

  virtual void SetupFromColumn(CAuditraListColumn *column);
  virtual void Draw(CDC *dc, const RECT *rect) = 0;
  // Loads the text of record's field (null or a missing field: empty).
  virtual void SetValue(NxSet *record);
  virtual void SetTextColor(COLORREF colour) { m_textColour = colour; }
  // The value object whose name equals name (the cell's text when null), any case.
  virtual CNxMenuObj *FindValueObject(const char *name);
  // "text" and two blanks; a quote inside is doubled so that the line splits
  // back into its fields.
  virtual void WriteText(FILE *file);
  virtual void SetSelected(bool selected) { m_selected = selected; }

  void SetMetrics(int widthInChars, int charHeight, int averageCharWidth)
  {
    m_widthInChars = widthInChars;
    m_charHeight = charHeight;
    m_averageCharWidth = averageCharWidth;
  }
  const CString &GetText() const { return m_text; }
  const CString &GetFieldName() const { return m_fieldName; }
  const std::vector<CNxMenuObj *> &GetValueObjects() const { return m_values; }

protected:
  CCellObject() = default;
  // Draws text alone, as a text cell does.
  void DrawText(CDC *dc, const RECT *rect, const char *text);
  // Draws the symbol of value with text.
  void DrawSymbol(CDC *dc, const RECT *rect, CNxMenuObj *value, const char *text);

  // A value's display name, else its name.
  const char *DisplayName(CNxMenuObj *value) const;

  CString m_fieldName;
  COLORREF m_textColour = 0;
  COLORREF m_symbolColour = RGB(0, 255, 0);
  std::vector<CNxMenuObj *> m_values;
  std::vector<CString> m_valueNames;  // the values' set names, else their keys in the list
  CString m_text;
  bool m_selected = false;
  int m_widthInChars = -1, m_charHeight = -1, m_averageCharWidth = -1;
};

class CCellTextObject : public CCellObject {
  DECLARE_DYNCREATE(CCellTextObject)
public:
  void Draw(CDC *dc, const RECT *rect) override;
};

class CCellIconObject : public CCellObject {
  DECLARE_DYNCREATE(CCellIconObject)
public:
  void Draw(CDC *dc, const RECT *rect) override;
};

class CCellTextIconObject : public CCellObject {
  DECLARE_DYNCREATE(CCellTextIconObject)
public:
  void Draw(CDC *dc, const RECT *rect) override;
  void SetValue(NxSet *record) override;
  const CString &GetIconName() const { return m_iconName; }

private:
  CString m_iconName;
};
