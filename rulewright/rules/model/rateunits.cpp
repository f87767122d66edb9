/*
 * Converts bandwidth rates between whole bytes per second and the unit named by m_unitName, and
 * checks and prints numbers. SelectUnit copies the unit's factors into the fields that ToUnits and
 * FromUnits read, so it must run again after m_unitName changes. IsNumber and FormatDoubleTrimmed
 * work the same whatever the unit.
 */
#include "rules/model/rateunits.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNAMIC(CRateUnitSettings, CObject)

namespace {

struct UnitRow {
  const char *name;
  int multiplier;
  int divisor;
};
// Bytes per second are value * multiplier / divisor: 1500 Kbps is 1500 * 1024 / 8 = 192000.
const UnitRow kUnits[] = {
    {"bps", 1, 8}, {"Bps", 1, 1}, {"Kbps", 1024, 8}, {"KBps", 1024, 1}, {"Mbps", 1048576, 8}, {"MBps", 1048576, 1},
};
constexpr double kMaxBytesPerSecond = 2147483647.0;

}  // namespace

CRateUnitSettings::CRateUnitSettings() : m_unitName("Bps"), m_defaults{1000, 10, 192000, 20, 10, 5}
{
  SelectUnit();
}

void CRateUnitSettings::SelectUnit()
{
  const UnitRow *row = &kUnits[1];
  for (const UnitRow &u : kUnits)
    if (std::strcmp(u.name, m_unitName) == 0)
      row = &u;
  if (std::strcmp(row->name, m_unitName) != 0)
    m_unitName = row->name;
  m_multiplier = row->multiplier;
  m_divisor = row->divisor;
  // Comes last because ToUnits reads both factors.
  m_largest = ToUnits(kMaxBytesPerSecond);
}

double CRateUnitSettings::ToUnits(double bytesPerSecond) const
{
  return bytesPerSecond * m_divisor / m_multiplier;
}

int CRateUnitSettings::FromUnits(double value) const
{
  double bytes = value * m_multiplier / m_divisor;
  if (std::isnan(bytes) || bytes <= 0)
    return 0;
  // Tested before the cast, as converting an out-of-range double to int is undefined.
  if (bytes >= kMaxBytesPerSecond)
    return 2147483647;
  return int(bytes);
}

bool CRateUnitSettings::IsNumber(const char *text)
{
  if (!text)
    return false;
  const char *p = text;
  while (*p == ' ' || *p == '\t')
    ++p;
  if (*p == '+' || *p == '-')
    ++p;
  int digits = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    ++p;
    ++digits;
  }
  if (*p == '.') {
    ++p;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
      ++p;
      ++digits;
    }
  }
  // Digits on either side of the point count, so "5." and ".5" pass but "." fails.
  if (!digits)
    return false;
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (*p == '+' || *p == '-')
      ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p)))
      return false;
    while (std::isdigit(static_cast<unsigned char>(*p)))
      ++p;
  }
  while (*p == ' ' || *p == '\t')
    ++p;
  return *p == '\0';
}

void FormatDoubleTrimmed(double value, CString &out)
{
  // The largest double prints 309 digits before the point, so 400 holds any value.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%f", value);
  size_t n = std::strlen(buf);
  // Only the zeros of the fraction go: "%f" always writes a point.
  if (std::strchr(buf, '.')) {
    while (n > 0 && buf[n - 1] == '0')
      buf[--n] = '\0';
    if (n > 0 && buf[n - 1] == '.')
      buf[--n] = '\0';
  }
  out = n ? buf : "0";
}
