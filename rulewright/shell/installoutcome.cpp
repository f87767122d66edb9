/*
 * Keeps one record per request of the current report and turns the records into its closing text.
 * A record starts out running when its request is sent, or already failed when nothing was sent
 * for its targets. An end settles it; giving up after a silence stops it but keeps its unanswered
 * mark, by which a late end can still find it. Reset comes first, and Sent before the command goes
 * out, so that an answer finds its record.
 */
#include "shell/installoutcome.h"

CInstallOutcome g_installOutcome;

namespace {

// Indexed by the INSTALL_ kinds: the order must follow that enum.
const char *const kKindNames[] = {"Security policy", "Bandwidth policy", "Compression policy", "User database"};

}  // namespace

void CInstallOutcome::Reset(int operation) {
  m_operation = operation;
  m_requests.clear();
}

void CInstallOutcome::Sent(int seq, int kind, std::vector<std::string> targets) {
  m_requests.push_back({seq, kind, std::move(targets), true, false, false});
}

void CInstallOutcome::LeftOut(int kind, std::vector<std::string> targets) {
  // Not running and with seq -1, the record is passed over by Ended and HeardLate, so it stays
  // failed until Reset.
  m_requests.push_back({-1, kind, std::move(targets), false, true, false});
}

bool CInstallOutcome::Ended(int seq, bool failed) {
  bool matched = false;
  for (Request &r : m_requests) {
    // A settled request is skipped, so a second end returns false and cannot overwrite the first
    // result.
    if (!r.running || (seq >= 0 && r.seq != seq))
      continue;
    r.running = false;
    r.failed = failed;
    r.unanswered = false;
    matched = true;
    if (seq >= 0)
      break;
  }
  return matched;
}

void CInstallOutcome::Unanswered(int seq) {
  for (Request &r : m_requests)
    if (r.running && r.seq == seq)
      r.unanswered = true;
}

void CInstallOutcome::GaveUp(int seq) {
  for (Request &r : m_requests)
    if (r.running && r.seq == seq) {
      r.running = false;
      // Cleared so that LastLine lists the request as unknown only, not as refused too.
      r.failed = false;
      r.unanswered = true;
    }
}

bool CInstallOutcome::IsSettled(int seq) const {
  if (seq < 0)
    return false;
  for (const Request &r : m_requests)
    if (r.seq == seq)
      return !r.running;
  return false;
}

bool CInstallOutcome::HeardLate(int seq, bool failed) {
  bool heard = false;
  for (Request &r : m_requests)
    if (r.seq >= 0 && (seq < 0 || r.seq == seq) && !r.running && r.unanswered) {
      r.unanswered = false;
      r.failed = failed;
      heard = true;
    }
  return heard;
}

bool CInstallOutcome::AnyFailed() const {
  for (const Request &r : m_requests)
    if (r.failed)
      return true;
  return false;
}

bool CInstallOutcome::AnyUnknown() const {
  // A silent request that still runs may yet end, so it does not count here.
  for (const Request &r : m_requests)
    if (r.unanswered && !r.running)
      return true;
  return false;
}

template <class Pick> std::string CInstallOutcome::Listed(Pick pick, const char *separator) const {
  std::string line;
  // Grouping by kind merges requests: security on a, bandwidth on c, security on b gives "Security
  // policy on a, b", then "Bandwidth policy on c".
  for (int kind = INSTALL_SECURITY; kind <= INSTALL_USER_DATABASE; ++kind) {
    std::string targets;
    for (const Request &r : m_requests) {
      if (!pick(r) || r.kind != kind)
        continue;
      for (const std::string &t : r.targets)
        targets += (targets.empty() ? "" : ", ") + t;
    }
    if (targets.empty())
      continue;
    line += (line.empty() ? "" : separator) + std::string(kKindNames[kind]) + " on " + targets;
  }
  return line;
}

std::string CInstallOutcome::LastLine() const {
  const bool failed = AnyFailed(), unknown = AnyUnknown();
  if (!failed && !unknown)
    return "Operation completed.\n";
  std::string text;
  if (failed)
    text = (m_operation == 1 ? "Not uninstalled: " : "Not installed: ") +
           Listed([](const Request &r) { return r.failed; }, "; ") + ".\n";
  if (unknown) {
    // Whether the server did it is not known: only the server can tell.
    bool policy = false;
    // An unknown user database alone does not bring up the Installed Policies hint.
    for (const Request &r : m_requests)
      policy = policy || (r.unanswered && !r.running && r.kind != INSTALL_USER_DATABASE);
    text += "No answer from the server: the " +
            Listed([](const Request &r) { return r.unanswered && !r.running; }, " and the ") + " may still be " +
            (m_operation == 1 ? "uninstalled" : "installed") + ".";
    if (policy)
      text += " File > Installed Policies shows what the server holds.";
    text += "\n";
  }
  return text;
}
