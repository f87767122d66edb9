/*
 * Defines the resource object classes: a base that can't be edited, four concrete types stamped
 * out by one macro, and a resource group. The concrete types look up a registered editor at run
 * time and fall back to the base.
 */
#include "common/nxresobj.h"

#include "common/nxclassdefs.h"

IMPLEMENT_DYNCREATE(CNxResObj, CNxObject)

int CNxResObj::Edit() { return NxShowNotEditable(); }
// Reached for a concrete type when it has no editor, or when its editor supplies no initDefaults.
void CNxResObj::InitDefaults() { NxShowNotEditable(); }

// The defaults of a new resource are the editor's; without it, the base's.
#define NX_RES_IMPL(cls, typeName, bitmapName)                                                    \
  IMPLEMENT_DYNCREATE(cls, CNxResObj)                                                             \
  NX_CLASS_SYMBOL(cls, typeName, bitmapName)                                                      \
  NX_EDIT_OR_BASE(cls, CNxResObj)                                                                 \
  void cls::InitDefaults() {                                                                      \
    const NxObjectEditor *editor = NxFindObjectEditor(this);                                      \
    if (editor && editor->initDefaults)                                                           \
      editor->initDefaults(this);                                                                 \
    else                                                                                          \
      CNxResObj::InitDefaults();                                                                  \
  }

// The class, its type name and its bitmap name must be given together here, as the macro also
// writes the class's InitDefaults.
NX_RES_IMPL(CNxUriResObj, "uri", "SYMBOL_URI_RESOURCE")
NX_RES_IMPL(CNxETMUriResObj, "etm-uri", "SYMBOL_ETM_URI_RESOURCE")
NX_RES_IMPL(CNxSmtpResObj, "smtp", "SYMBOL_SMTP_RESOURCE")
NX_RES_IMPL(CNxFtpResObj, "ftp", "SYMBOL_FTP_RESOURCE")

IMPLEMENT_DYNCREATE(CNxResGroupObj, CNxGroupObj)
NX_CLASS_SYMBOL(CNxResGroupObj, "group", "symbol_group")
int CNxResGroupObj::Edit() { return NxRunObjectEditor(this); }
