/*
 * Edits a resource group in a dialog that keeps its members to one kind. RwEditResourceGroup,
 * reached through the editor registered for CNxResGroupObj, fills the dialog from the group, runs
 * it, and writes name, comment and colour back after OK. CResGroupObjDlg::OnAdd checks the whole
 * selection before the base class moves anything.
 */
#include "netobj/resgroupdlg.h"

#include "common/nxbaseobj.h"
#include "common/nxedgroups.h"
#include "common/nxgroupobj.h"
#include "common/nxobjeditors.h"
#include "common/nxresobj.h"
#include "nxset/nxset.h"
#include "platform/core/msgbox.h"

namespace {

constexpr unsigned kMixedResourcesMessage = 263;

int EditResourceGroup(CNxObject *object, int, int) { return RwEditResourceGroup(object); }
const NxObjectEditor kResourceGroupEditor = {EditResourceGroup, nullptr};

}  // namespace

CResGroupObjDlg::CResGroupObjDlg(CNxGroupObj *group) : CGroupObjDlg(group, nullptr, nullptr) {}

void CResGroupObjDlg::OnAdd()
{
  // The group's kind is its first typed member's.
  CString groupType;
  bool typed = false;
  for (int i = 0; i < m_inList.GetCount() && !typed; ++i)
    if (auto *member = static_cast<CNxObject *>(m_inList.GetItemDataPtr(i)))
      typed = GetResourceType(member, groupType) && !groupType.IsEmpty();
  // The selection is compared with its first resource that has a kind.
  CString firstType;
  bool haveFirst = false;
  for (int i = 0; i < m_outList.GetCount(); ++i) {
    if (!m_outList.GetSel(i))
      continue;
    auto *item = static_cast<CNxObject *>(m_outList.GetItemDataPtr(i));
    CString type;
    // Resources without a kind are passed over: they neither cause a refusal nor set the kind to
    // compare with.
    if (!item || !GetResourceType(item, type) || type.IsEmpty())
      continue;
    // In a group with no typed member only the second test can fail: selecting kinds a and b is
    // refused at b. In a group of kind a, selecting b alone already fails the first.
    bool mixed = (typed && type.CompareNoCase(groupType) != 0) || (haveFirst && type.CompareNoCase(firstType) != 0);
    if (mixed) {
      AfxMessageBox(kMixedResourcesMessage, MB_OK | MB_ICONWARNING);
      return;
    }
    if (!haveFirst) {
      firstType = type;
      haveFirst = true;
    }
  }
  CGroupObjDlg::OnAdd();
}

int RwEditResourceGroup(CNxObject *object)
{
  auto *group = DYNAMIC_DOWNCAST(CNxResGroupObj, object);
  if (!group || !group->GetSet())
    return 2;
  CResGroupObjDlg dialog(group);
  dialog.m_name = group->GetName();
  dialog.m_comment = GetAttrString(group->GetSet(), NxAtom("comments"));
  dialog.m_colorIndex = group->GetColorIndex();
  // The open dialog may change the group's own member list, so Cancel needs this copy to put the
  // old members back in their order.
  CObList before;
  for (POSITION pos = group->GetMembers().GetHeadPosition(); pos;)
    before.AddTail(group->GetMembers().GetNext(pos));
  if (dialog.DoModal() != IDOK) {
    group->GetMembers().RemoveAll();
    for (POSITION pos = before.GetHeadPosition(); pos;)
      group->GetMembers().AddTail(before.GetNext(pos));
    return 2;
  }
  group->SetName(dialog.m_name);
  SetAttrString(group->GetSet(), NxAtom("comments"), dialog.m_comment);
  group->MarkModified();
  group->SetColorIndex(dialog.m_colorIndex);
  return 0;
}

void RwRegisterResourceGroupEditor()
{
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxResGroupObj), &kResourceGroupEditor);
}
