/*
 * Compares the texts a program showed with a table of the words each request allows, and returns
 * the faults as sentences, empty when there are none. JudgeOutcomes finds each sent subject's row
 * with FindOutcomeRow and looks for that row's words through Says, which matches by a literal
 * fragment. The box judges and RowsNotReached stand apart from it and keep no state between calls.
 */
#include "outcomes.h"

#include <strings.h>

#include <cctype>

#include <set>

namespace sweep {

namespace {

std::string Lower(std::string s)
{
  for (char &c : s)
    c = char(tolower(static_cast<unsigned char>(c)));
  return s;
}

// The part of word a text must hold: its first literal part between its
// places ("%1", "%2"), trimmed, of at least a few letters ("": none).
std::string Fragment(const std::string &word)
{
  // For "%1 was refused by the server" the part before the place is empty and too short, so the
  // search goes on past "%1" and gives "was refused by the server". A word that ends with its
  // place leaves at equal to the size, where substr still gives an empty part.
  constexpr size_t kShortest = 4;
  for (size_t at = 0; at <= word.size();) {
    size_t place = word.find('%', at);
    std::string part = word.substr(at, place == std::string::npos ? std::string::npos : place - at);
    const size_t first = part.find_first_not_of(" \n");
    const size_t last = part.find_last_not_of(" \n");
    part = first == std::string::npos ? std::string() : part.substr(first, last - first + 1);
    if (part.size() >= kShortest)
      return part;
    if (place == std::string::npos)
      break;
    at = place + 1;
    while (at < word.size() && isdigit(static_cast<unsigned char>(word[at])))
      ++at;
  }
  return std::string();
}

// Whether one of said holds word (see OutcomeRow).
bool Says(const std::vector<std::string> &said, const std::string &word, std::string *which)
{
  const std::string part = Fragment(word);
  // An empty fragment would be found in every text, so a word without a usable part matches
  // nothing.
  if (part.empty())
    return false;
  for (const std::string &s : said)
    if (s.find(part) != std::string::npos) {
      *which = s;
      return true;
    }
  return false;
}

}  // namespace

// Gives the first row that matches, case ignored, so a row for one subject must stand before a
// wildcard that also covers it. The row "get*" compares three letters and takes "GetList"; the row
// "*" takes every subject. The pointer is into table and lives no longer than it.
const OutcomeRow *FindOutcomeRow(const std::vector<OutcomeRow> &table, const std::string &subject)
{
  const std::string wanted = Lower(subject);
  for (const OutcomeRow &row : table) {
    std::string s = Lower(row.subject);
    if (!s.empty() && s.back() == '*' ? wanted.compare(0, s.size() - 1, s, 0, s.size() - 1) == 0 : s == wanted)
      return &row;
  }
  return nullptr;
}

std::vector<std::string> JudgeOutcomes(PeerAnswers peer, const std::vector<OutcomeRow> &table,
                                       const std::vector<SentRequest> &sent, const std::vector<std::string> &said,
                                       const std::string &reason)
{
  std::vector<std::string> faults;
  std::set<std::string> seen;  // one word per subject and step
  for (const SentRequest &r : sent) {
    // Subjects are told apart in lower case, so a request sent five times in one step gives its
    // faults once.
    if (!seen.insert(Lower(r.subject)).second)
      continue;
    const OutcomeRow *row = FindOutcomeRow(table, r.subject);
    if (!row) {
      faults.push_back("sent \"" + r.subject + "\", which has no row in the table of outcomes");
      continue;
    }
    // This comes after the look-up, so a request that waits for nothing still needs a row.
    if (!r.waits || !row->answered)
      continue;
    std::string which;
    if (peer == PeerAnswers::Held) {
      for (const std::string &w : row->done)
        if (Says(said, w, &which))
          faults.push_back("says \"" + which + "\" (done) while the answer to \"" + r.subject + "\" is out");
      for (const std::string &w : row->refused)
        if (Says(said, w, &which))
          faults.push_back("says \"" + which + "\" (failed) while the answer to \"" + r.subject + "\" is out");
    } else {
      // The reason goes through the same fragment rule as the table's words: it needs a part of
      // four characters or more to be found.
      if (!Says(said, reason, &which))
        faults.push_back("the server refused \"" + r.subject + "\" with \"" + reason +
                         "\", which no box and no status bar shows");
      for (const std::string &w : row->done)
        if (Says(said, w, &which))
          faults.push_back("says \"" + which + "\" (done) though the server refused \"" + r.subject + "\"");
      for (const std::string &w : row->notKnown)
        if (Says(said, w, &which))
          faults.push_back("says \"" + which + "\" (not known) though the server answered \"" + r.subject + "\"");
    }
  }
  return faults;
}

bool SaysWord(const std::vector<std::string> &said, const std::string &word)
{
  std::string which;
  return Says(said, word, &which);
}

// Counts boxes, not occurrences, and looks for the word whole rather than by its fragment. An
// empty word would be in every box, so it gives no faults.
std::vector<std::string> JudgeOneBox(const std::vector<std::string> &boxes, const std::string &word)
{
  std::vector<std::string> faults;
  if (word.empty())
    return faults;
  size_t count = 0;
  for (const std::string &b : boxes)
    if (b.find(word) != std::string::npos)
      ++count;
  if (count > 1)
    faults.push_back(std::to_string(count) + " boxes for one command say \"" + word + "\"");
  return faults;
}

std::vector<std::string> JudgeRefusalBox(const std::vector<std::string> &boxes, const std::string &reason)
{
  std::vector<std::string> faults;
  if (reason.empty())
    return faults;
  // The size of boxes stands for "not found" and also ends the loop below at the first match.
  size_t first = boxes.size();
  for (size_t i = 0; i < boxes.size() && first == boxes.size(); ++i)
    if (boxes[i].find(reason) != std::string::npos)
      first = i;
  if (first == boxes.size())
    return faults;
  std::string trimmed = boxes[first];
  while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == ' '))
    trimmed.pop_back();
  if (trimmed == reason)
    faults.push_back("the box gives the server's reason alone, naming nothing that was refused");
  // Of a question, the refusal and a warning, first is 1, so only the warning is a fault.
  for (size_t i = first + 1; i < boxes.size(); ++i)
    faults.push_back("another box after the refusal's: \"" + boxes[i] + "\"");
  return faults;
}

std::vector<std::string> RowsNotReached(const std::vector<OutcomeRow> &table, const std::vector<std::string> &sent)
{
  // Rows are known by their address in table. A row counts as reached only when FindOutcomeRow
  // chooses it, so one hidden behind an earlier wildcard is reported.
  std::set<const OutcomeRow *> reached;
  for (const std::string &subject : sent)
    if (const OutcomeRow *row = FindOutcomeRow(table, subject))
      reached.insert(row);
  std::vector<std::string> missing;
  for (const OutcomeRow &row : table)
    if (!reached.count(&row))
      missing.push_back(row.subject);
  return missing;
}

}  // namespace sweep
