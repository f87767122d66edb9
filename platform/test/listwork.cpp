/*
 * Reads the counters kept as dynamic properties on the QListWidget behind a list box; a property
 * never set reads as 0.
 */
#include "platform/test/listwork.h"

#include <QListWidget>

#include "platform/qt/window.h"
#include "platform/qt/wininternal.h"

NxListWork NxListWorkOf(CWnd *list)
{
  NxListWork work;
  auto *widget = list && list->m_hWnd ? qobject_cast<QListWidget *>(list->m_hWnd->widget) : nullptr;
  if (!widget)
    return work;
  work.insertions = widget->property("nxInsertions").toLongLong();
  work.itemChanges = widget->property("nxItemChanges").toLongLong();
  return work;
}
