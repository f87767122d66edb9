// Resource objects: the content-level resources that rules attach to a
// service (URI, URI for traffic control, SMTP, FTP) and groups of resources.
#pragma once

#include "common/nxgroupobj.h"

class CNxResObj : public CNxObject {
  DECLARE_DYNCREATE(CNxResObj)
public:
  // Both show message 583 (not editable by this version); Edit then gives 2.
  int Edit() override;
  void InitDefaults() override;
};

#define NX_RES_CLASS(cls)                                                                         \
  class cls : public CNxResObj {                                                                  \
    DECLARE_DYNCREATE(cls)                                                                        \
  public:                                                                                         \
    CBitmap *GetBitmap(int printing) override;                                                   \
    int Edit() override;                                                                         \
    void InitDefaults() override;                                                                \
    CNxSymbolInfo *GetSymbolInfo() override;                                                     \
  };
NX_RES_CLASS(CNxUriResObj)
NX_RES_CLASS(CNxETMUriResObj)
NX_RES_CLASS(CNxSmtpResObj)
NX_RES_CLASS(CNxFtpResObj)
#undef NX_RES_CLASS

// A group of resources: a group with its own symbol and dialog.
class CNxResGroupObj : public CNxGroupObj {
  DECLARE_DYNCREATE(CNxResGroupObj)
public:
  CBitmap *GetBitmap(int printing) override;
  int Edit() override;
  CNxSymbolInfo *GetSymbolInfo() override;
};
