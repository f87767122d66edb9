// A refusal that comes late, under each window a sweep meets: before a
// pick the person sends a request that the server holds and will refuse,
// its time-out passes, and under the next window that stands the server
// lets the refusal go. Each refusal let go must be told once, in a box
// that gives the server's words and says what was refused (never the
// words alone, never "Unknown error."), over the window or once it has
// closed, as the program's late work has it: by the time the next request
// is held, or the sweep has ended.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace sweep {

class LateRefusals {
public:
  // reason: the server's words, as the refusal gives them.
  explicit LateRefusals(std::string reason);
  // A held refusal is let go now, under the window named under (empty:
  // none stands); shown: how many boxes the sweep has shown so far.
  void LetGo(const std::string &under, size_t shown);
  // Judges the refusal let go last, if not judged yet, against every box
  // the sweep has shown: the program has had its loop since, every window
  // of the time closed.
  void Judge(const std::vector<std::string> &shown);
  // Whether the refusal let go last has been told by now.
  bool Told(const std::vector<std::string> &shown) const;
  // Just after LetGo under a window: the program's messages run until the
  // refusal is told over the window or heldForLater says it waits for the
  // window to close (the program's late work), then what they queued.
  void SettleUntilRead(const std::function<bool()> &heldForLater) const;
  const std::vector<std::string> &Faults() const { return m_faults; }
  // How many were let go, and how many of them under a window.
  size_t LetGoCount() const { return m_letGo; }
  size_t UnderWindows() const { return m_underWindows; }

private:
  std::string m_reason;
  bool m_pending = false;
  std::string m_under;
  size_t m_from = 0;
  size_t m_letGo = 0;
  size_t m_underWindows = 0;
  std::vector<std::string> m_faults;
};

// What stands in front now, for a fault's words: the box that stands
// innermost, else the innermost modal window's caption; empty when none.
std::string WhatStandsInFront();
// The texts of the boxes the running sweep has shown (its DefaultBoxes,
// the message box service while it runs); empty outside a sweep.
std::vector<std::string> SweepBoxTexts();

}  // namespace sweep
