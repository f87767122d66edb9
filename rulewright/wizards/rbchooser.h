// The template chooser: the templates of the setup's template file offered
// for a new security rule base (plain templates or wizard templates), each
// with its description and picture.
#pragma once

#include "common/dibutil.h"
#include "platform/qt/dialog.h"
#include "platform/qt/gdi.h"

class NxSet;
struct NMHDR;

enum : UINT {
  IDD_RBWIZ_CHOOSER = 1414,
  IDC_RBWIZ_TEMPLATES = 251,
  IDC_RBWIZ_DESCRIPTION = 333,
  IDC_RBWIZ_PICTURE = 839,
};

enum : int { RBCHOOSE_TEMPLATES = 1, RBCHOOSE_WIZARDS = 2 };

class CRuleBaseTemplateDlg : public CDialog {
public:
  // fileName: the template file (a plain name in the current folder).
  CRuleBaseTemplateDlg(const char *fileName, int mode, CWnd *parent = nullptr);
  ~CRuleBaseTemplateDlg() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnOK() override;
  void OnPaint() override;
  void OnSelectionChanged(NMHDR *, LRESULT *result);
  void OnDoubleClick(NMHDR *, LRESULT *result);

  // After the dialog: the sets read (one reference each, the dialog's) and
  // the chosen template (a value of the template file; null: none).
  NxSet *GetTemplateFile() const { return m_templates; }
  NxSet *GetTemplateObjects() const { return m_objects; }
  NxSet *GetChosen() const { return m_chosen; }
  // The picture shown (null: none).
  HDIB GetPicture() const { return m_dib; }

private:
  void ReadFiles();
  void Fill();
  void ShowSelected();
  NxSet *RowTemplate(int row) const;

  CString m_fileName;
  int m_mode;
  NxSet *m_templates = nullptr;
  NxSet *m_objects = nullptr;
  NxSet *m_chosen = nullptr;
  HDIB m_dib = nullptr;
  CPalette m_palette;

  DECLARE_MESSAGE_MAP()
};
