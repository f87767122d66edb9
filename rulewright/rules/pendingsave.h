// A save whose answers are out: which part of it (the objects, or a kind of
// rule base) each unanswered request was for, until its late answer comes.
// The save went on as if each part were stored; a late refusal makes its
// part unsaved again.
#pragma once

#include <algorithm>
#include <map>
#include <vector>

class CPendingSave {
public:
  static constexpr int kObjects = -1;
  static constexpr int kNone = -2;
  // The requests numbered first to last (both included) went for part.
  void Part(int part, int first, int last)
  {
    if (first <= last)
      m_parts.push_back(Range{part, first, last});
  }
  // The save's requests that went unanswered: their late answers are awaited.
  void Await(const std::vector<int> &numbers)
  {
    for (int number : numbers)
      for (const Range &range : m_parts)
        if (number >= range.first && number <= range.last)
          m_awaited[number] = range.part;
    m_parts.clear();
  }
  // The late answer to number: its part (kNone when it is not awaited).
  int Heard(int number, bool refused)
  {
    auto it = m_awaited.find(number);
    if (it == m_awaited.end())
      return kNone;
    int part = it->second;
    m_awaited.erase(it);
    m_refused = m_refused || refused;
    return part;
  }
  bool IsAwaiting() const { return !m_awaited.empty(); }
  // The parts whose answers are awaited now, and their requests.
  std::vector<int> AwaitedParts() const
  {
    std::vector<int> parts;
    for (const auto &[number, part] : m_awaited)
      if (std::find(parts.begin(), parts.end(), part) == parts.end())
        parts.push_back(part);
    return parts;
  }
  std::vector<int> AwaitedNumbers() const
  {
    std::vector<int> numbers;
    for (const auto &entry : m_awaited)
      numbers.push_back(entry.first);
    return numbers;
  }
  // A later save stored their parts again and was answered: these answers,
  // should they still come, settle nothing.
  void Forget(const std::vector<int> &numbers)
  {
    for (int number : numbers)
      m_awaited.erase(number);
  }
  // Whether a late answer said no since the last call.
  bool TakeRefused()
  {
    bool refused = m_refused;
    m_refused = false;
    return refused;
  }

private:
  struct Range {
    int part, first, last;
  };
  std::vector<Range> m_parts;
  std::map<int, int> m_awaited;
  bool m_refused = false;
};
