// What the editor has said to the person: the texts of the boxes shown, and
// the word on its status bar.
#pragma once

#include <string>
#include <vector>

#include "platform/test/dialogscript.h"
#include "shell/mainfrm.h"
#include "shell/rulewright.h"

// What each box shown said, in the order shown.
inline std::vector<std::string> ShownBoxTexts(NxTestMessageBoxes &boxes)
{
  std::vector<std::string> out;
  for (auto &b : boxes.Shown())
    out.push_back(b.text);
  return out;
}

// The status bar's first pane, as the screen shows it now.
inline std::string StatusPaneWord(CRulewrightApp *app)
{
  CMainFrame *frame = app ? app->GetMainFrame() : nullptr;
  if (!frame)
    return "(no main window)";
  auto *bar = DYNAMIC_DOWNCAST(CStatusBar, frame->GetMessageBar());
  return bar ? std::string(bar->GetPaneText(0).GetString()) : std::string("(no status bar)");
}
