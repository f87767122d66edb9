/*
 * Follows one released refusal at a time through the growing list of box texts a sweep has shown.
 * LetGo notes the place in that list, Told and Judge search only from there on, and Judge ends the
 * refusal so that it is judged once. Judge has to run before the next LetGo, which overwrites the
 * place and the window name still pending. SettleUntilRead feeds Told with the texts of the
 * sweep's own message box service.
 */
#include "tests/sweep/harness/laterefusals.h"

#include <utility>

#include "platform/core/modalstand.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/window.h"
#include "platform/test/uidriver.h"
#include "tests/sweep/harness/sweep.h"

namespace sweep {

namespace {

// What a box holding the refusal must not say instead of the server's words.
constexpr const char *kUnknown = "Unknown error.";

std::string Trimmed(std::string text)
{
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  return text;
}

}  // namespace

LateRefusals::LateRefusals(std::string reason) : m_reason(std::move(reason)) {}

void LateRefusals::LetGo(const std::string &under, size_t shown)
{
  m_pending = true;
  m_under = under.empty() ? "no window" : under;
  // With shown at 3, the texts at 0 to 2 are older than this refusal and are not searched.
  m_from = shown;
  ++m_letGo;
  m_underWindows += !under.empty();
}

bool LateRefusals::Told(const std::vector<std::string> &shown) const
{
  for (size_t i = m_from; i < shown.size(); ++i)
    if (shown[i].find(m_reason) != std::string::npos)
      return true;
  return false;
}

void LateRefusals::Judge(const std::vector<std::string> &shown)
{
  if (!m_pending)
    return;
  m_pending = false;
  const std::string where = "the refusal let go " + std::to_string(m_letGo) + " under " + m_under;
  size_t told = 0;
  for (size_t i = m_from; i < shown.size(); ++i) {
    if (shown[i].find(kUnknown) != std::string::npos)
      m_faults.push_back(where + " is said as \"" + shown[i] + "\"");
    if (shown[i].find(m_reason) == std::string::npos)
      continue;
    ++told;
    // Trailing line ends and spaces do not count as naming something: the reason followed by a
    // newline is still the reason alone.
    if (Trimmed(shown[i]) == m_reason)
      m_faults.push_back(where + " gives the server's words alone, naming nothing that was refused");
  }
  if (told == 0)
    m_faults.push_back(where + " was never told (the server's words \"" + m_reason + "\" were lost)");
  else if (told > 1)
    m_faults.push_back(where + " was told " + std::to_string(told) + " times");
}

std::string WhatStandsInFront()
{
  auto *boxes = dynamic_cast<DefaultBoxes *>(NxGetMessageBoxService());
  if (boxes && boxes->OpenBoxCount() > 0 && !boxes->Texts().empty())
    return "the box \"" + boxes->Texts().back() + "\"";
  if (!NxModalStands())
    return std::string();
  // A menu stands over the window the person last used, which stays active.
  CWnd *active = NxUiDriver::ActiveWindow();
  // With a modal standing, a main window that has no template id can only be active because a menu
  // is open over it.
  const UINT id = active ? NxUiDriver::TemplateOf(active) : 0;
  if (!active || (!id && active == AfxGetMainWnd()))
    return "a menu";
  return "the window \"" + std::string(NxUiDriver::CaptionOf(active).GetString()) + "\"" +
         (id ? " (" + std::to_string(id) + ")" : std::string());
}

std::vector<std::string> SweepBoxTexts()
{
  auto *boxes = dynamic_cast<DefaultBoxes *>(NxGetMessageBoxService());
  return boxes ? boxes->Texts() : std::vector<std::string>();
}

void LateRefusals::SettleUntilRead(const std::function<bool()> &heldForLater) const
{
  NxUiDriver::SettleUntil([&] { return Told(SweepBoxTexts()) || heldForLater(); }, 2000);
  // The wait may stop with messages still queued by the telling, so the queue is emptied before
  // the caller goes on.
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
}

}  // namespace sweep
