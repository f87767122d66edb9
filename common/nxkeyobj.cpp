#include "common/nxkeyobj.h"

#include "common/nxclassdefs.h"

IMPLEMENT_DYNCREATE(CNxKeyObj, CNxObject)

int CNxKeyObj::RemoveFromServer() { return 1; }
int CNxKeyObj::Edit() { return NxShowNotEditable(); }
int CNxKeyObj::Fetch() { return 1; }
int CNxKeyObj::SaveToServer() { return 1; }

IMPLEMENT_DYNCREATE(CNxSpiKeyObj, CNxKeyObj)
NX_CLASS_SYMBOL(CNxSpiKeyObj, "spi", "SYMBOL_SPI_RESOURCE")
NX_EDIT_OR_BASE(CNxSpiKeyObj, CNxKeyObj)

int CNxSpiKeyObj::RemoveFromServer() { return NxSendOwnSet(this, "delete-spi-key", "spi"); }
int CNxSpiKeyObj::Fetch() { return NxFetchOwnSet(this, "get-spi-key", "spi"); }
int CNxSpiKeyObj::SaveToServer() { return NxSendOwnSet(this, "set-spi-key", "spi"); }

IMPLEMENT_DYNCREATE(CNxTimeGenObj, CNxObject)
int CNxTimeGenObj::Edit() { return NxShowNotEditable(); }

IMPLEMENT_DYNCREATE(CNxTimeObj, CNxTimeGenObj)
NX_CLASS_SYMBOL(CNxTimeObj, "time", "SYMBOL_TIME")
NX_EDIT_OR_BASE(CNxTimeObj, CNxTimeGenObj)
