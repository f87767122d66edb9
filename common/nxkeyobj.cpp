#include "common/nxkeyobj.h"

#include <cstring>
#include <string>

#include "common/nxclassdefs.h"
#include "common/nxrenamemark.h"
#include "common/nxsession.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"

IMPLEMENT_DYNCREATE(CNxKeyObj, CNxObject)

int CNxKeyObj::RemoveFromServer() { return 1; }
int CNxKeyObj::Edit() { return NxShowNotEditable(); }
int CNxKeyObj::Fetch() { return 1; }
int CNxKeyObj::SaveToServer() { return 1; }

IMPLEMENT_DYNCREATE(CNxSpiKeyObj, CNxKeyObj)
NX_CLASS_SYMBOL(CNxSpiKeyObj, "spi", "SYMBOL_SPI_RESOURCE")
NX_EDIT_OR_BASE(CNxSpiKeyObj, CNxKeyObj)

namespace {

// Named as the fetch names a key: the SPI alone, no key material. The
// session's result: 0 done, NX_RESULT_NO_REPLY and above not known, else
// refused.
int deleteSpiKey(CNxSession *session, const char *spi)
{
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  body->Set(NxAtom("spi"), new NxSet(NxAtom(spi)));
  int result = session->SendCommand("delete-spi-key", body, nullptr, 1, 1, 0, 1);
  nxset_release(body);
  return result;
}

}  // namespace

int CNxSpiKeyObj::RemoveFromServer() { return NxSendOwnSet(this, "delete-spi-key", "spi"); }
int CNxSpiKeyObj::Fetch() { return NxFetchOwnSet(this, "get-spi-key", "spi"); }

std::string CNxSpiKeyObj::FormerSpi()
{
  NxSet *set = GetSet();
  const char *name = set ? set->Name().Text() : nullptr;
  const char *marked = set ? GetRefName(set, NxRenameMarkerKey()) : "";
  return marked && *marked && name && strcmp(marked, name) != 0 ? marked : "";
}

int CNxSpiKeyObj::StoreUnderItsSpi() { return NxSendOwnSet(this, "set-spi-key", "spi") ? 1 : 0; }

int CNxSpiKeyObj::DeleteEntry(const char *spi)
{
  CNxSession *session = GetSession();
  if (!session || !spi || !*spi)
    return 0;
  return deleteSpiKey(session, spi);
}

int CNxSpiKeyObj::SaveToServer()
{
  // The server keeps keys by their SPI: a key stored under a new SPI would
  // leave its old entry, which a new login lists again and a rule could
  // pick. The rename marker names the SPI the edit began with; that entry
  // goes once the key is kept under its new one, so that a refused store
  // loses nothing.
  NxSet *set = GetSet();
  const std::string name = set && set->Name().Text() ? set->Name().Text() : "";
  const std::string oldName = FormerSpi();
  if (!StoreUnderItsSpi())
    return 0;
  CNxSession *session = GetSession();
  if (oldName.empty() || !session)
    return 1;
  const int deleted = DeleteEntry(oldName.c_str());
  if (deleted == 0)
    return 1;
  // Unanswered, the server may yet delete it: nothing is taken back on a
  // guess; the late answer tells.
  if (deleted >= NX_RESULT_NO_REPLY || session->IsRunUnanswered())
    return 0;
  // Refused, the old entry stays: the store is refused as a whole, and the entry
  // just made under the new SPI goes again, so that the server keeps the
  // key as the editor, which takes the edit back, does. The refusal has
  // had its box; this one's answer says nothing more.
  DeleteEntry(name.c_str());
  return 0;
}

IMPLEMENT_DYNCREATE(CNxTimeGenObj, CNxObject)
int CNxTimeGenObj::Edit() { return NxShowNotEditable(); }

IMPLEMENT_DYNCREATE(CNxTimeObj, CNxTimeGenObj)
NX_CLASS_SYMBOL(CNxTimeObj, "time", "SYMBOL_TIME")
NX_EDIT_OR_BASE(CNxTimeObj, CNxTimeGenObj)
