// Key objects (the manually keyed security associations of manual IPsec,
// kept on the server outside the objects database and fetched, saved and
// deleted with requests of their own) and time objects (the time ranges of
// the time table, saved and removed as every database object).
#pragma once

#include <string>

#include "common/nxbaseobj.h"

class CNxKeyObj : public CNxObject {
  DECLARE_DYNCREATE(CNxKeyObj)
public:
  // Leaves the object in its category (the caller removes it); nothing is sent.
  int RemoveFromServer() override;
  // Message 583 (not editable by this version), then 2.
  int Edit() override;
  int Fetch() override;
  int SaveToServer() override;
};

// An SPI key: "get-spi-key", "set-spi-key", "delete-spi-key" with body key `spi`.
class CNxSpiKeyObj : public CNxKeyObj {
  DECLARE_DYNCREATE(CNxSpiKeyObj)
public:
  // The delete's result: 1 accepted (or local mode), 0 refused, so that a
  // caller can keep the key. The object stays in its category.
  int RemoveFromServer() override;
  NX_SYMBOL_MEMBERS
  // Does not change the fetched flag.
  int Fetch() override;
  // Stores the key; a key renamed since its edit began (its rename marker
  // names another SPI) then has its old entry deleted: 1 when both were
  // accepted (or local mode). Composed of the two calls below.
  int SaveToServer() override;
  // The SPI its rename marker names when that is another than its own
  // (empty: not renamed since its edit began).
  std::string FormerSpi();
  // The key stored under its SPI as it is now ("set-spi-key"): 1 accepted
  // (or local mode), 0 refused or not answered.
  int StoreUnderItsSpi();
  // The server's entry under spi deleted ("delete-spi-key", named by the
  // SPI alone): 0 done (or local mode), NX_RESULT_NO_REPLY and above not
  // known, else refused.
  int DeleteEntry(const char *spi);
};

class CNxTimeGenObj : public CNxObject {
  DECLARE_DYNCREATE(CNxTimeGenObj)
public:
  // Message 583 (not editable by this version), then 2.
  int Edit() override;
};

class CNxTimeObj : public CNxTimeGenObj {
  DECLARE_DYNCREATE(CNxTimeObj)
public:
  // The longest name a time object takes.
  static constexpr int kMaxNameLength = 11;
  NX_SYMBOL_MEMBERS
};
