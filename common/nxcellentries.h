// The list of entries a compound value (service with resource, user group at
// a location) belongs to: the rule cell that holds it. Its editor reads the
// other entries, so that it can refuse a value the list already has.
#pragma once

class CNxObject;

class CNxCellEntries {
public:
  virtual int GetCount() const = 0;
  virtual CNxObject *GetAt(int i) const = 0;

protected:
  ~CNxCellEntries() = default;
};
