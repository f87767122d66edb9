#include "platform/qt/waitcursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
int g_waitDepth = 0;
long g_waitsShown = 0;

// Without a GUI application (a test of the model alone) there is no cursor.
bool HasCursor() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr; }
}  // namespace

CWaitCursor::CWaitCursor()
{
  ++g_waitDepth;
  ++g_waitsShown;
  if (HasCursor())
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

CWaitCursor::~CWaitCursor()
{
  --g_waitDepth;
  if (HasCursor())
    QGuiApplication::restoreOverrideCursor();
}

int NxWaitCursorDepth() { return g_waitDepth; }
long NxWaitCursorsShown() { return g_waitsShown; }
