// Where an object is used, told before it is removed or renamed: the Remove
// Object dialog shows the warning or question with Yes/No or Close, and,
// when the where-used scan found references, "&Where Used ?" opens the
// occurrences dialog that lists them.
//
// Reference set: `object_to_look_for` (the object's set), `rulebase` entries
// (named by the rule base) holding `tab` entries holding `rule` entries
// {serial_number, object_is_last_in_cell, object_is_in_action_column}, and
// `object` entries (the referring objects' sets, with their `type`).
#pragma once

#include "platform/qt/dialog.h"
#include "platform/qt/gdi.h"

class NxSet;

enum : UINT { IDD_REMOVE_OBJECT = 842, IDD_OBJECT_OCCURRENCES = 846 };
enum : UINT {
  IDC_REMOVE_ICON = 840, IDC_REMOVE_MESSAGE = 835, IDC_REMOVE_BUTTON_ROW = 838, IDC_REMOVE_YES = 6,
  IDC_REMOVE_NO = 7, IDC_REMOVE_CLOSE = 8, IDC_REMOVE_WHERE_USED = 3,
  IDC_OCCUR_RULES = 836, IDC_OCCUR_OBJECTS = 837, IDC_OCCUR_NAME = 1209,
};

class CRemoveObjectDlg : public CDialog {
public:
  // references may be null (the caller keeps it); question 1 offers Yes and
  // No, else Close; warningIcon 1 the exclamation icon, else the stop icon;
  // renameCaption 1 captions it "Rename Object".
  CRemoveObjectDlg(NxSet *references, UINT messageId, int question, int warningIcon, int renameCaption,
                   CWnd *parent);
  BOOL OnInitDialog() override;
  // Escape answers No to a question, Close otherwise.
  void OnCancel() override;
  void OnButton(UINT id);
  const CString &GetMessage() const { return m_message; }
  // Before it is shown: a message composed by the caller in place of messageId's.
  void SetMessage(const CString &text) { m_message = text; }
  int GetWarningIcon() const { return m_warningIcon; }

private:
  NxSet *m_references;
  int m_question;
  int m_warningIcon;
  int m_renameCaption;
  CString m_message;
  CBitmap m_icon;  // the picture icon 840 shows

  DECLARE_MESSAGE_MAP()
};

class CObjectOccurrencesDlg : public CDialog {
public:
  CObjectOccurrencesDlg(NxSet *references, CWnd *parent);
  BOOL OnInitDialog() override;
  void OnCancel() override;
  void OnClose8();

private:
  NxSet *m_references;

  DECLARE_MESSAGE_MAP()
};

// Whether a reference set lists references (more than the looked-for object).
int HasObjectReferences(NxSet *references);
