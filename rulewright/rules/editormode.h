// The editor's application mode word (standard, router management, VLAN) as
// the rule grid and the object managers read it: the features of the mode
// and the sub-menus of the cell-menu resource that the cells and managers
// offer. The shell's CAppConf adds the main menu and tool bar of the mode.
#pragma once

#include "platform/core/object.h"

enum : unsigned {
  RW_MODE_NONE = 0,
  RW_MODE_STANDARD = 0xFFFF,
  RW_MODE_ROUTERS = 259,
  RW_MODE_VLAN = 1024,
};

// Feature bits of the mode word.
enum : unsigned {
  RW_FEATURE_ADDRESS_TRANSLATION = 4,
  RW_FEATURE_TIME_COLUMN = 16,
  RW_FEATURE_PROTOCOL_TYPE = 32,
  RW_FEATURE_ACCESS_LISTS = 256,
  RW_FEATURE_ALL_PROPERTIES = 512,
  RW_FEATURE_VLAN = 1024,
};

class CEditorMode : public CObject {
  DECLARE_DYNAMIC(CEditorMode)
public:
  CEditorMode() = default;
  ~CEditorMode() override;

  unsigned GetMode() const { return m_mode; }
  BOOL HasFeature(unsigned bits) const { return (m_mode & bits) != 0; }

  int GetSourceCellMenuIndex() const;
  int GetServiceCellMenuIndex() const;
  int GetServiceNewMenuIndex() const;
  int GetNetObjManagerMenuIndex() const;
  int GetDestinationNewMenuIndex() const;
  int GetSourceNewMenuIndex() const;
  int GetResourceManagerMenuIndex() const;
  int GetServiceManagerMenuIndex() const;
  int GetServerManagerMenuIndex() const;

protected:
  unsigned m_mode = RW_MODE_NONE;
};
