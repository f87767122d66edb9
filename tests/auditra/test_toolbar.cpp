// The log viewer's tool bar as a person meets it: while the pointer rests on
// a button the status bar says what the button does.
#include "auditrafixture.h"

#include "platform/core/strtable.h"
#include "platform/test/uidriver.h"

namespace {

class AuditraToolBar : public AuditraFixture {};

// Fly-by help: each button's prompt (its string's text before the line
// break) while the pointer rests on it, and the idle text again once the
// pointer has left it.
TEST_F(AuditraToolBar, AButtonsPromptShowsWhileThePointerRestsOnIt)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver ui(Frame());
  std::vector<UINT> buttons = ui.ToolButtonCommands();
  ASSERT_GE(buttons.size(), 14u);
  for (UINT id : buttons) {
    SCOPED_TRACE(id);
    CString text;
    ASSERT_TRUE(AfxLoadString(id, text));
    const std::string full = text.GetString();
    const std::string prompt = full.substr(0, full.find('\n'));
    ASSERT_FALSE(prompt.empty());
    CString after;
    EXPECT_EQ(prompt, std::string(ui.ToolButtonPrompt(id, &after).GetString()));
    EXPECT_EQ("For Help, press F1", std::string(after.GetString()));
  }
}

}  // namespace
