// Where the person's unsaved work goes when the server can no longer take
// it (a lost connection, an end signal): a copy of the policy written as a
// local policy into a new "policy-" folder of the recovery folder
// ($XDG_DATA_HOME/nexora/recovery, or ~/.local/share/...), else into a new
// private folder under the temporary folder, else into one the person
// chooses. A folder that did not take the copy goes again, and what went
// wrong is said with the file and the reason.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/msgbox.h"

// Writes the copy into folder, which exists; 1 when every file was written,
// else why names the file and the reason.
using RwCopyWriter = std::function<int(const std::string &folder, std::string &why)>;

// Where the work was kept, and what is said of it.
struct RwRecoveryOutcome {
  std::string tried, why;  // the recovery folder (that took it, or failed), and why it failed
  std::string aside;       // the temporary folder that took it instead
  std::string asideWhy;    // why no temporary folder took it ("PATH: reason")
  bool kept = false;
  // The removals the copy does not hold, their outcome not known when it was
  // written: the objects are in it as they were.
  std::vector<std::string> removalsNotHeld;
  // The removals the server took that the copy does not hold, the rest of
  // their change not followed: the objects, and what names them, are in it
  // as they were before.
  std::vector<std::string> removalsTaken;
  // The changes in it as given whose answers had not come (their words:
  // "the save of a"), and the objects whose wizard's run, waiting for such
  // an answer, the end or the close left unfinished.
  std::vector<std::string> notKnown;
  std::vector<std::string> wizardRunsLost;
};

// The recovery folder, else a private temporary folder.
RwRecoveryOutcome RwKeepInRecoveryFolder(const RwCopyWriter &write);
// What is said of the outcome; *icon the box's icon. Work no folder took is
// asked a folder for, unless the program is ending.
CString RwRecoveryOutcomeText(const RwRecoveryOutcome &outcome, UINT *icon, bool ending = false);
void RwShowRecoveryOutcome(const RwRecoveryOutcome &outcome);
// The folder dialog, again after each folder that did not take the work
// (its reason said), until one takes it (1, its box said; kept runs before
// the box) or the person cancels, or the program's end closes it (0).
int RwKeepInAChosenFolder(const RwCopyWriter &write, const std::function<void()> &kept = nullptr);

// While one is alive, the boxes that would be shown are not: each is
// answered with its dismissal, and the first one's text kept. For the
// copy's writes, whose failures are told in the copy's own box.
class CRwHeldBoxes : public NxMessageBoxService {
public:
  CRwHeldBoxes();
  ~CRwHeldBoxes() override;
  CRwHeldBoxes(const CRwHeldBoxes &) = delete;
  CRwHeldBoxes &operator=(const CRwHeldBoxes &) = delete;
  int Show(const char *text, const char *caption, UINT type) override;
  void CloseOpenBoxes() override;
  const std::string &First() const { return m_first; }

private:
  NxMessageBoxService *m_prev;
  std::string m_first;
};
