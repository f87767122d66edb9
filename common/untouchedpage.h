// What a property page left alone keeps: the set as it was stored. The page
// notes what it changes of its set before anyone touches it: what its first
// load writes or takes out, and what is set up for it before that (by itself
// or by another page of the sheet, as defaults of what it shows). Then it
// watches its controls: a notification that tells of a change (a click, a
// typed text, a pick; not the focus coming or going) marks it touched. A
// save made while it is untouched is taken back whole, and so is what it
// changed itself, so that an OK of a page the person did not touch writes
// nothing: no key the set was stored without gets the page's default, no
// key the page clears on loading is lost, no word read without regard to
// case is written in the page's case, no list the page reads in any order is
// written in its own.
//
// Only what the page changed is its own to take back: what another page of
// the sheet changes (its save, a button of its own), before this page is
// first loaded or after, stays as that page left it.
#pragma once

#include <vector>

#include "nxset/NxAtom.h"
#include "platform/core/basetypes.h"

class CWnd;
class NxSet;

class CNxUntouchedPage {
public:
  CNxUntouchedPage() = default;
  ~CNxUntouchedPage();
  CNxUntouchedPage(const CNxUntouchedPage &) = delete;
  CNxUntouchedPage &operator=(const CNxUntouchedPage &) = delete;

  // Around what is set up for the page before its first load (ignored once
  // it has loaded).
  void BeforeSetUp(NxSet *set);
  void AfterSetUp(NxSet *set);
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
  // A key the page changed: the set before the change (where the key's
  // value, or its absence, and its place are read) and the value the page
  // left (null: taken out).
  struct Own {
    NxAtom key;
    NxSet *from = nullptr;
    NxSet *left = nullptr;
  };
  void Begin(NxSet *set);
  void End(NxSet *set);
  void PutBack(NxSet *set, const Own &own);

  std::vector<Own> m_own;
  NxSet *m_start = nullptr;   // at the start of the change under way
  NxSet *m_before = nullptr;  // before the save under way
  bool m_loaded = false;
  bool m_watching = false;
  bool m_touched = false;
  bool m_reloading = false;
};

// Whether two sets are alike: names, keys and values in the same order, to
// any depth.
bool NxSameSetTree(NxSet *a, NxSet *b);
