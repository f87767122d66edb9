// A box service under which "Slow response from server. Abort?" stands as
// on the screen: while it stands, whileAsked runs (the server lets its
// answer go), and the box's loop runs until the program takes the question
// back; a person who sees it stand after the answer answers Yes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/core/takebackbox.h"
#include "platform/test/waitbound.h"

class StandingQuestionBoxes : public NxMessageBoxService, public NxStandingBoxes {
public:
  explicit StandingQuestionBoxes(std::function<void()> whileAsked)
      : m_prev(NxGetMessageBoxService()), m_whileAsked(std::move(whileAsked))
  {
    NxSetMessageBoxService(this);
  }
  ~StandingQuestionBoxes() override { NxSetMessageBoxService(m_prev); }
  int Show(const char *text, const char *, UINT type) override
  {
    said.push_back(text ? text : "");
    if ((type & MB_TYPEMASK) == MB_OK)
      return IDOK;
    const size_t depth = m_standing.size();
    m_standing.push_back(false);
    m_whileAsked();
    // The box's loop, until the program takes the question back.
    const bool taken = NxPumpUntil([&] { return bool(m_standing[depth]); }, 5000);
    m_standing.pop_back();
    takenBack += taken;
    return taken ? NxDismissButton(type) : IDYES;
  }
  size_t OpenBoxCount() override { return m_standing.size(); }
  void CloseBoxesFrom(size_t depth) override
  {
    for (size_t i = depth; i < m_standing.size(); ++i)
      m_standing[i] = true;
  }
  std::vector<std::string> said;
  int takenBack = 0;

private:
  NxMessageBoxService *m_prev;
  std::function<void()> m_whileAsked;
  std::vector<bool> m_standing;
};

