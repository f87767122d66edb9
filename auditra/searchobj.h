// Find: a column offers one of three kinds of find (a pattern searched
// forward, backward or from the top; the first record at or after a date
// and time; an entry number). The find object wraps the column's find set
// while its dialog runs; the set itself outlives it as the column's last
// find, so the next find on that column opens with the values used last.
// The search itself is the server's.
#pragma once

#include "common/nxbaseobj.h"
#include "platform/core/cstring.h"

class CAuditraListColumn;
class NxSet;

class CSearchObject : public CNxObject {
  DECLARE_DYNCREATE(CSearchObject)
public:
  const char *GetName() override { return m_field; }
  // Runs the class's dialog: 0 after OK, 2 otherwise.
  int Edit() override;

  // "Find" and the column title: every find dialog's caption.
  virtual CString GetCaption();
  virtual CString GetTitle() { return m_title; }
  // Takes the column's name and title; an empty find set gets the class's
  // defaults, one with attributes stays as it is.
  virtual void InitFromColumn(CAuditraListColumn *column);

  const CString &GetField() const { return m_field; }

protected:
  // The class's dialog: its DoModal result.
  virtual INT_PTR RunDialog();
  // Writes the class's default find set.
  virtual void WriteDefaults() {}

  CString m_field;
  CString m_title;
};

class CSearchByPatternObject : public CSearchObject {
  DECLARE_DYNCREATE(CSearchByPatternObject)
protected:
  INT_PTR RunDialog() override;
  void WriteDefaults() override;
};

class CSearchDateTimeObject : public CSearchObject {
  DECLARE_DYNCREATE(CSearchDateTimeObject)
protected:
  INT_PTR RunDialog() override;
  void WriteDefaults() override;
};

class CSearchNumObject : public CSearchObject {
  DECLARE_DYNCREATE(CSearchNumObject)
protected:
  INT_PTR RunDialog() override;
  void WriteDefaults() override;
};

// The class a column's `search_type` (else `goto_type`) asks for, exact
// case; by pattern when neither names a kind of find.
const CRuntimeClass *SearchObjectClass(const char *searchType, const char *gotoType);
// A find object for column over its last find set (or a new unnamed one). 1.
int CreateColumnSearch(CAuditraListColumn *column, CSearchObject **out);
// Runs column's find dialog. 1 on OK: *out is the find set (one reference
// for the caller) and the column keeps it as its last find; 0 on Cancel.
int RunColumnFind(CAuditraListColumn *column, NxSet **out);
