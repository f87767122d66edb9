// A question the program takes back while it stands, because what it asks
// about ended meanwhile: the answer it offers to stop waiting for came, or
// the connection it waits on closed.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/core/msgbox.h"

// What a box service whose boxes stand while their loop runs (the screen's)
// offers besides: how many boxes stand now, one opened inside the loop of
// the other, and the closing of the one at depth (0 the outermost) with
// every box opened over it, as if dismissed. A service that answers at once
// has none standing and need not offer it.
class NxStandingBoxes {
public:
  virtual ~NxStandingBoxes() = default;
  virtual size_t OpenBoxCount() = 0;
  virtual void CloseBoxesFrom(size_t depth) = 0;
};

// Ask shows the box (AfxMessageBox); TakeBack, from code that the box's loop
// runs, closes it (and whatever box was opened over it), and Ask then
// returns the dismissing answer (NxDismissButton). The object lives on the
// stack of the code that asks, not in the object that owns the question:
// that owner may be gone once the box returns, and TakenBack() tells the
// asking code so before it touches anything of it.
class NxTakeBackBox {
public:
  NxTakeBackBox() = default;
  NxTakeBackBox(const NxTakeBackBox &) = delete;
  NxTakeBackBox &operator=(const NxTakeBackBox &) = delete;

  int Ask(UINT idPrompt, UINT type);
  int Ask(const char *text, UINT type);
  // Nothing when the box does not stand (not yet shown, or answered).
  void TakeBack();
  bool Standing() const { return m_standing; }
  bool TakenBack() const { return m_takenBack; }

private:
  int Run(const std::function<int()> &show, UINT type);
  size_t m_depth = 0;
  bool m_standing = false;
  bool m_takenBack = false;
};

// The owner's side of a question it may take back: slot points at the box
// while it stands, asking is true while it is open. NxAskTakeBack asks with a
// box on its own stack and returns false when the box was taken back, having
// touched neither slot nor asking since (their owner may be gone then);
// otherwise it clears both and puts the answer in *answer.
bool NxAskTakeBack(NxTakeBackBox *&slot, bool &asking, UINT idPrompt, UINT type, int *answer);
// Forgets the standing question (slot, asking) before taking it back, since
// taking it back returns its asker, which must find it gone. Nothing when
// none stands.
void NxTakeBackStanding(NxTakeBackBox *&slot, bool &asking);
