// The unit in which bandwidth rates are shown, and the conversions between
// bytes per second and that unit.
#pragma once

#include "platform/core/cstring.h"
#include "platform/core/object.h"

class CRateUnitSettings : public CObject {
  DECLARE_DYNAMIC(CRateUnitSettings)
public:
  CRateUnitSettings();

  // Takes the multiplier and divisor of the unit name and recomputes the
  // largest value. A name that is none of the six falls back to "Bps" (the
  // bandwidth properties may hold any text).
  void SelectUnit();
  // bytes per second x divisor / multiplier.
  double ToUnits(double bytesPerSecond) const;
  // value x multiplier / divisor, truncated; saturates at 0 and 2147483647
  // bytes per second instead of overflowing.
  int FromUnits(double value) const;
  // Whether the text converts to a number as the system's variant conversion
  // does: blanks around it, a sign, digits with one decimal point, an exponent.
  static bool IsNumber(const char *text);

  CString m_unitName;
  double m_largest = 0;
  int m_defaults[6];
  CString m_secondText;
  int m_divisor = 1;
  int m_multiplier = 1;
};

// "%f" without its trailing zeros and then without a trailing point; "0"
// when nothing is left.
void FormatDoubleTrimmed(double value, CString &out);
