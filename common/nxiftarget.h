// An interface target: one interface of a gateway with a traffic direction,
// as the bandwidth and compression rules install on it and as the monitor
// lists it. Its set is {interface, target, direction}; the uid, the label and
// the two rates live only in the object.
#pragma once

#include <vector>

#include "common/nxnetobj.h"
#include "platform/core/cstring.h"

class CObList;

// Directions of a target.
enum { NXIF_INBOUND = 0, NXIF_OUTBOUND = 1, NXIF_EITHERBOUND = 2 };

class CInterfaceTargetObj : public CNxInterface {
  DECLARE_DYNCREATE(CInterfaceTargetObj)
public:
  // The All target: the store's All object, named "All", eitherbound.
  CInterfaceTargetObj();
  CInterfaceTargetObj(CNxObject *gateway, const CString &interfaceName, const CString &uid, int direction,
                      const CString &label, int inboundRate = 0, int outboundRate = 0);
  ~CInterfaceTargetObj() override;

  // "SYMBOL_IF_IN", "SYMBOL_IF_OUT" or "SYMBOL_IF_ANY" by direction.
  CBitmap *GetBitmap(int printing) override;
  // The gateway's own editor, found by name among the network objects; 2
  // when the store no longer has it.
  int Edit() override;
  // A network object: whether it is the gateway; another target: whether
  // this one lies within it.
  int IsSameObject(CNxObject *other) override;
  // A target with the same members. Its set is a copy: a later change of one
  // (a merged direction, a renamed interface) never rewrites the other.
  CNxObject *Clone(int runOnLoaded, int context) override;
  // Same gateway object, same interface name (exact text), same direction.
  virtual int Equals(CInterfaceTargetObj *other);

  CNxObject *GetGateway() const { return m_gateway; }
  const CString &GetInterfaceName() const { return m_interfaceName; }
  const CString &GetUid() const { return m_uid; }
  int GetDirection() const { return m_direction; }
  const CString &GetLabel() const { return m_label; }
  void SetLabel(const char *label) { m_label = label ? label : ""; }
  int GetInboundRate() const { return m_inboundRate; }
  int GetOutboundRate() const { return m_outboundRate; }
  // Each also writes its attribute of the set (made when there is none) and
  // marks the category modified when the target is filed in one.
  void SetGateway(CNxObject *gateway);
  void SetInterfaceName(const char *name);
  void SetDirection(int direction);

  int IsAll() const;
  // A network object as a whole: no interface named.
  int IsWholeGateway() const;
  int IsWithin(CInterfaceTargetObj *other) const;
  // The index of the first entry of list equal to this target, -1 when none.
  int FindInList(CObList *list);
  // Reads the gateway's interface again by uid (a named target without one
  // is found by its name and takes that interface's uid): the interface name
  // follows a rename and a direction that was switched off goes. 1 when the
  // target still stands (changed as needed), 0 when it must leave its cell
  // (then nothing was changed). prefix names the interface settings that
  // say which directions are active ("qd" bandwidth, "slc" compression).
  int Revalidate(const char *prefix = "qd");
  // How the target stands against its gateway's interfaces as they are now,
  // changing nothing: 0 when it no longer stands (its interface is gone, or
  // each direction it names is off); else 1, with *entry its interface
  // entry (null for All, a whole gateway, or a gateway that is no network
  // object) and *direction what its stored direction leaves active. Load
  // and Revalidate judge alike through it.
  int Judge(const char *prefix, NxSet **entry, int *direction) const;
  // A target just read from a rule: judged as Revalidate judges it, marked
  // invalid when it no longer stands, and showing the direction left when
  // one side is off. Its set stays as read, so that a save writes the rule
  // as stored.
  void JudgeStored(const char *prefix = "qd");

  // Set when a target that failed its revalidation stays in its cell.
  int IsInvalid() const { return m_invalid; }
  void SetInvalid(int invalid) { m_invalid = invalid ? 1 : 0; }

  // "In" or "Out", the rate as the program shows rates, and the unit.
  static CString MakeDirectionLabel(int direction, int bytesPerSecond);
  // The label of direction on an interface entry: its rate that way.
  static CString LabelOf(NxSet *entry, int direction);
  // How a label shows a rate ("<value> <unit>"); the program installs the
  // form of its rate units. Null: bytes per second.
  using RateFormatter = CString (*)(int bytesPerSecond);
  static void SetRateFormatter(RateFormatter formatter);

  // An interface entry's rate under key: decimal bytes per second, 0 when
  // it is not a number, held to the int range.
  static int RateOf(NxSet *entry, const char *key);
  static const char *DirectionText(int direction);
  // "inbound" 0, "outbound" 1, anything else 2.
  static int DirectionFromText(const char *text);

private:
  friend class CInterfaceTargetMemo;
  void Build();
  static void AddInstance();

  CString m_uid;
  CNxObject *m_gateway = nullptr;
  CString m_interfaceName;
  int m_direction = NXIF_EITHERBOUND;
  CString m_label;
  int m_outboundRate = 0;
  int m_inboundRate = 0;
  int m_invalid = 0;
};

// The targets a gateway's OK revalidates, as they were: an OK the server
// then refuses, and the person cancels, leaves its rules as they were. While
// a memo notes, each target Revalidate reads is noted before it is changed
// (once); PutBack puts every noted target back.
class CInterfaceTargetMemo {
public:
  CInterfaceTargetMemo();  // notes from now on
  ~CInterfaceTargetMemo();
  CInterfaceTargetMemo(const CInterfaceTargetMemo &) = delete;
  CInterfaceTargetMemo &operator=(const CInterfaceTargetMemo &) = delete;
  // Notes no more (the memo that noted before it notes again).
  void Stop();
  bool IsEmpty() const { return m_noted.empty(); }
  // Each noted target as it was when noted.
  void PutBack();
  // Called by Revalidate.
  static void Note(CInterfaceTargetObj *target);

private:
  struct Noted {
    CInterfaceTargetObj *target;
    NxSet *set;  // a copy (one reference), or null
    CString uid, interfaceName, label;
    int direction, invalid;
  };
  std::vector<Noted> m_noted;
  CInterfaceTargetMemo *m_outer;
  bool m_noting = true;
};
