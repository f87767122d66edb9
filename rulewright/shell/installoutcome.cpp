#include "shell/installoutcome.h"

CInstallOutcome g_installOutcome;

namespace {

const char *const kKindNames[] = {"Security policy", "Bandwidth policy", "Compression policy", "User database"};

}  // namespace

void CInstallOutcome::Reset(int operation) {
  m_operation = operation;
  m_requests.clear();
}

void CInstallOutcome::Sent(int seq, int kind, std::vector<std::string> targets) {
  m_requests.push_back({seq, kind, std::move(targets), true, false});
}

void CInstallOutcome::Ended(int seq, bool failed) {
  for (Request &r : m_requests) {
    if (!r.running || (seq >= 0 && r.seq != seq))
      continue;
    r.running = false;
    r.failed = failed;
    if (seq >= 0)
      break;
  }
}

bool CInstallOutcome::AnyFailed() const {
  for (const Request &r : m_requests)
    if (r.failed)
      return true;
  return false;
}

std::string CInstallOutcome::LastLine() const {
  if (!AnyFailed())
    return "Operation completed.\n";
  std::string line = m_operation == 1 ? "Not uninstalled: " : "Not installed: ";
  bool firstKind = true;
  for (int kind = INSTALL_SECURITY; kind <= INSTALL_USER_DATABASE; ++kind) {
    std::string targets;
    for (const Request &r : m_requests) {
      if (!r.failed || r.kind != kind)
        continue;
      for (const std::string &t : r.targets)
        targets += (targets.empty() ? "" : ", ") + t;
    }
    if (targets.empty())
      continue;
    line += (firstKind ? "" : "; ") + std::string(kKindNames[kind]) + " on " + targets;
    firstKind = false;
  }
  return line + ".\n";
}
