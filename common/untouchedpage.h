// What a property page left alone keeps: the set as it was stored. The page
// notes its set before and after its first load, then watches its controls:
// a notification that tells of a change (a click, a typed text, a pick; not
// the focus coming or going) marks it touched. A save made while it is
// untouched is taken back whole, and so is what its first load wrote into
// the set or took out of it, so that an OK of a page the person did not
// touch writes nothing: no key the set was stored without gets the page's
// default, no key the page clears on loading is lost, no word read without
// regard to case is written in the page's case, no list the page reads in
// any order is written in its own.
#pragma once

#include "platform/core/basetypes.h"

class CWnd;
class NxSet;

class CNxUntouchedPage {
public:
  CNxUntouchedPage() = default;
  ~CNxUntouchedPage();
  CNxUntouchedPage(const CNxUntouchedPage &) = delete;
  CNxUntouchedPage &operator=(const CNxUntouchedPage &) = delete;

  // Around the page's first load (later loads note nothing).
  void BeforeFirstLoad(NxSet *set);
  void AfterFirstLoad(NxSet *set);
  // A control's WM_COMMAND (command) or WM_NOTIFY code, sent to page.
  void Notified(CWnd *page, UINT id, UINT code, bool command);
  // Around a later load (the page shown again): what its controls tell
  // while the page fills them is no person's doing.
  void Reloading(bool on) { m_reloading = on; }
  // Noted and not touched since.
  bool Untouched() const { return m_watching && !m_touched; }
  // Around a save of the page: the save of an untouched page is taken back.
  void BeforeSave(NxSet *set);
  void AfterSave(NxSet *set);

private:
  NxSet *m_stored = nullptr;  // before the first load
  NxSet *m_loaded = nullptr;  // after it
  NxSet *m_before = nullptr;  // before the save under way
  bool m_watching = false;
  bool m_touched = false;
  bool m_reloading = false;
};

// Whether two sets are alike: names, keys and values in the same order, to
// any depth.
bool NxSameSetTree(NxSet *a, NxSet *b);
