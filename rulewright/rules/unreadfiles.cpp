#include "rules/unreadfiles.h"

#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "platform/core/strtable.h"
#include "rules/res/rwaddobjres.h"
#include "rules/requestoutcomes.h"
#include "rules/res/rwdocres.h"

namespace {

// The names a report lists of one table: enough to know them by, the rest
// counted.
constexpr int kNamesListed = 20;

}  // namespace

CString RwWhyUnchangeable(CNxObjectCategory *category)
{
  CNxObjectStore *store = category ? category->GetStore() : nullptr;
  CString path, reason;
  if (!store || !store->GetUnreadFile(category, &path, &reason))
    return CString();
  int slash = path.ReverseFind('/');
  CString text;
  AfxFormatString2(text, IDS_MANAGER_FILE_UNREAD, slash < 0 ? path : path.Mid(slash + 1), reason);
  return text;
}

CString RwUnwrittenObjects(CNxObjectStore *store)
{
  CString report;
  for (int index = 0; store && index < NXCAT_COUNT; ++index) {
    CNxObjectCategory *category = store->GetCategory(index);
    CString path, reason;
    if (!store->GetUnreadFile(category, &path, &reason))
      continue;
    // Nothing was read from the file: whatever the table holds was made in
    // this session, and none of it reached the file.
    CString names;
    int count = 0;
    CNxObject *object = nullptr;
    for (POSITION pos = category->GetStartPosition(); pos; ++count) {
      category->GetNextObject(pos, object);
      if (count < kNamesListed)
        names += CString("    ") + object->GetName() + "\n";
    }
    if (count == 0)
      continue;
    if (count > kNamesListed) {
      CString more;
      more.Format("    and %d more\n", count - kNamesListed);
      names += more;
    }
    CString part, why;
    AfxFormatString2(part, IDS_UNWRITTEN_OBJECTS, path, names);
    AfxFormatString1(why, IDS_UNREAD_FILE_KEPT, reason);
    report += "\n\n" + part + "\n" + why;
  }
  if (report.IsEmpty())
    return report;
  CString head;
  if (UINT id = RwOutcomeWord(kRwSaveSubject, kSaysDone, IDS_SAVE_INCOMPLETE))
    AfxLoadString(id, head);
  return head + report;
}
