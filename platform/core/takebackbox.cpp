/*
 * Shows a modal question that code running inside the box's own loop can end early. Run blocks in
 * the show callback with m_standing set. A TakeBack made meanwhile marks the box and closes it by
 * depth, and once show returns Run picks the dismissing answer over the real one.
 */
#include "platform/core/takebackbox.h"

namespace {

NxStandingBoxes *StandingBoxes() { return dynamic_cast<NxStandingBoxes *>(NxGetMessageBoxService()); }

}  // namespace

int NxTakeBackBox::Run(const std::function<int()> &show, UINT type)
{
  NxStandingBoxes *boxes = StandingBoxes();
  // Taken before the new box opens, so with 2 standing the count 2 is its own depth.
  m_depth = boxes ? boxes->OpenBoxCount() : 0;
  m_takenBack = false;
  m_standing = true;
  const int answer = show();
  m_standing = false;
  return m_takenBack ? NxDismissButton(type) : answer;
}

int NxTakeBackBox::Ask(UINT idPrompt, UINT type)
{
  return Run([&] { return AfxMessageBox(idPrompt, type); }, type);
}

int NxTakeBackBox::Ask(const char *text, UINT type)
{
  return Run([&] { return AfxMessageBox(text, type); }, type);
}

void NxTakeBackBox::TakeBack()
{
  if (!m_standing || m_takenBack)
    return;
  m_takenBack = true;
  if (NxStandingBoxes *boxes = StandingBoxes())
    boxes->CloseBoxesFrom(m_depth);
}

bool NxAskTakeBack(NxTakeBackBox *&slot, bool &asking, UINT idPrompt, UINT type, int *answer)
{
  asking = true;
  NxTakeBackBox question;
  slot = &question;
  *answer = question.Ask(idPrompt, type);
  if (question.TakenBack())
    return false;
  slot = nullptr;
  asking = false;
  return true;
}

void NxTakeBackStanding(NxTakeBackBox *&slot, bool &asking)
{
  if (!slot)
    return;
  NxTakeBackBox *question = slot;
  slot = nullptr;
  asking = false;
  question->TakeBack();
}
