/*
 * Keeps a process-wide map from template id to page factory and builds sheet pages from it, so a
 * factory counts only for pages made after its registration.
 */
#include "vpn/hostschemepages.h"

#include <map>

IMPLEMENT_DYNAMIC(CHostSchemeStandInPage, CNxPropertyPage)

CHostSchemeStandInPage::CHostSchemeStandInPage(UINT templateId, UINT captionId)
    : CNxPropertyPage(templateId, captionId)
{
}

namespace {

std::map<UINT, RwHostSchemePageFactory> &Factories()
{
  // Built on first use, so a registration during static initialisation finds a constructed map.
  static std::map<UINT, RwHostSchemePageFactory> factories;
  return factories;
}

}  // namespace

void RwRegisterHostSchemePage(UINT templateId, RwHostSchemePageFactory factory)
{
  if (factory)
    Factories()[templateId] = factory;
  else
    Factories().erase(templateId);
}

CNxPropertyPage *RwMakeHostSchemePage(UINT templateId, const RwHostSchemePageArgs &args)
{
  auto found = Factories().find(templateId);
  if (found != Factories().end())
    if (CNxPropertyPage *page = found->second(args))
      return page;
  return new CHostSchemeStandInPage(templateId, args.captionId);
}
