// The marks of unsaved work as they were before a change (the object
// tables', the policy's, each category's, each kind of rules'), and where
// the count of every change of a mark (NxUnsavedMarksStamp) stood once the
// change was done. A change taken back whole by its late answer left
// nothing to save: its marks go back as they were, but only while nothing
// was marked or saved since, so that no later edit the person made while
// the answer was out is hidden.
#pragma once

#include <functional>
#include <vector>

#include "common/nxobjstore.h"
#include "platform/core/cstring.h"

class CRwMarksBefore {
public:
  // The marks now.
  CRwMarksBefore();
  // The change is done: every mark it made is made.
  void Done();
  // Whether nothing was marked or saved since Done.
  bool Untouched() const;
  // The marks as they were, whatever the change and its take-back marked.
  void PutBack() const;
  // takeBack (a late refusal's, which gives the words of what went back),
  // so that once it took something back and nothing was marked since the
  // change was done, the marks are as before the change. Done is noted now.
  std::function<std::vector<CString>()> Around(std::function<std::vector<CString>()> takeBack);

private:
  CNxObjectStore *m_store = nullptr;
  int m_objects = 0, m_policy = 0;
  int m_categories[NXCAT_COUNT] = {};
  int m_kinds[3] = {};
  bool m_kindsTaken = false;
  bool m_done = false;
  unsigned long m_stamp = 0;
};
