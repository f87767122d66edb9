// Component states and state transitions of a module's firewall product. A
// status object's class stands for its state; a change of class names a
// transition ("installed to not installed"), whose class is bound to one of
// the document's six action settings.
#pragma once

#include "platform/core/cstring.h"
#include "platform/core/object.h"

class NxSet;
class CSsDoc;

class CSsCompStat : public CObject {
  DECLARE_DYNAMIC(CSsCompStat)
public:
  ~CSsCompStat() override;
  // Takes a reference on set and releases the one it held.
  void SetSet(NxSet *set);
  NxSet *GetSet() const { return m_set; }
  const char *GetState() const;
  const char *GetObjectName() const;

protected:
  CSsCompStat() = default;
  NxSet *m_set = nullptr;
};

class CCompStatInstalled : public CSsCompStat {
  DECLARE_DYNCREATE(CCompStatInstalled)
};
class CCompStatUnresolved : public CSsCompStat {
  DECLARE_DYNCREATE(CCompStatUnresolved)
};
class CCompStatDisconnected : public CSsCompStat {
  DECLARE_DYNCREATE(CCompStatDisconnected)
};
class CCompStatUnknown : public CSsCompStat {
  DECLARE_DYNCREATE(CCompStatUnknown)
};

struct CSsStateRow {
  const char *state;
  const CRuntimeClass *cls;
};
// The state table, in look-up order; kSsStateUnknown is the row of "unknown".
const CSsStateRow *SsStateTable();
constexpr int kSsStateCount = 4;
constexpr int kSsStateUnknown = 3;

class CStateTransit : public CObject {
  DECLARE_DYNAMIC(CStateTransit)
public:
  // The command the policy properties give for the action setting; empty
  // when the setting is blank or the properties lack it.
  virtual CString GetActionCommand();
  virtual CString GetActionSetting();
  virtual void SetActionSetting(const char *setting);

  CSsDoc *m_doc = nullptr;

protected:
  CStateTransit() = default;
};

// A transition bound to the document's action setting of its row.
class CStateTransitRow : public CStateTransit {
  DECLARE_DYNAMIC(CStateTransitRow)
public:
  CString GetActionCommand() override;
  CString GetActionSetting() override;
  void SetActionSetting(const char *setting) override;

protected:
  explicit CStateTransitRow(int row) : m_row(row) {}
  int m_row;
};

#define NB_DECLARE_TRANSIT(name, row)                  \
  class name : public CStateTransitRow {               \
    DECLARE_DYNCREATE(name)                            \
  public:                                              \
    name() : CStateTransitRow(row) {}                  \
  };
NB_DECLARE_TRANSIT(CStateTransitInstldNtinstld, 0)
NB_DECLARE_TRANSIT(CStateTransitInstldDscnctd, 1)
NB_DECLARE_TRANSIT(CStateTransitNtinstldInstld, 2)
NB_DECLARE_TRANSIT(CStateTransitNtinstldDscnctd, 3)
NB_DECLARE_TRANSIT(CStateTransitDscnctdInstld, 4)
NB_DECLARE_TRANSIT(CStateTransitDscnctdNtinstld, 5)
#undef NB_DECLARE_TRANSIT

struct CSsTransitionRow {
  const char *text;
  const CRuntimeClass *cls;
  const char *defaultSetting;
};
// The transition table, in look-up order (also the settings file's order).
const CSsTransitionRow *SsTransitionTable();
constexpr int kSsTransitionCount = 6;
