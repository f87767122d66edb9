/*
 * Formats the message, taking null for either argument as empty text and adding the joining space
 * only when notDone has words, then shows it.
 */
#include "common/modulegone.h"

#include "platform/core/msgbox.h"

CString NxModuleGoneText(const char *module, const char *notDone)
{
  CString text;
  text.Format("The module %s is no longer among the server's objects: another administrator has changed them.%s%s",
              module ? module : "", notDone && *notDone ? " " : "", notDone ? notDone : "");
  return text;
}

void NxTellModuleGone(const char *module, const char *notDone)
{
  AfxMessageBox(NxModuleGoneText(module, notDone), MB_OK | MB_ICONWARNING);
}
