// Printing: CPrintDialog chooses where a job goes, a PDF file (the only kind
// of printer the layer drives; no printer language is written), and makes
// the printer DC the program draws its pages on with StartDoc, StartPage,
// EndPage and EndDoc. Each page is drawn like any DC (an image of the page
// at the printer's resolution) and goes into the PDF at EndPage. Tests
// answer the dialog from their NxDialogScript (template NX_IDD_PRINT) with
// the PDF's path.
#pragma once

#include <memory>
#include <string>

#include "platform/qt/cdc.h"
#include "platform/qt/filedlg.h"

struct DOCINFO {
  int cbSize;
  const char *lpszDocName;
  const char *lpszOutput;  // a file to print to (null: the dialog's choice)
};

inline constexpr int SP_ERROR = -1;
inline constexpr DWORD PD_ALLPAGES = 0x00000000;
inline constexpr DWORD PD_SELECTION = 0x00000001;
inline constexpr DWORD PD_PAGENUMS = 0x00000002;
inline constexpr DWORD PD_NOSELECTION = 0x00000004;
inline constexpr DWORD PD_NOPAGENUMS = 0x00000008;
inline constexpr DWORD PD_PRINTTOFILE = 0x00000020;
inline constexpr DWORD PD_RETURNDC = 0x00000100;
inline constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;
inline constexpr DWORD PD_USEDEVMODECOPIES = 0x00040000;

struct PRINTDLG {
  DWORD Flags;
  WORD nFromPage, nToPage, nMinPage, nMaxPage, nCopies;
};

class CPrintDialog : public CWnd {
public:
  explicit CPrintDialog(BOOL printSetupOnly,
                        DWORD flags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                      PD_NOSELECTION,
                        CWnd *parent = nullptr);
  ~CPrintDialog() override;

  // IDOK with a destination chosen (and the printer DC made), else IDCANCEL.
  // Unless PD_HIDEPRINTTOFILE is set, the user may print to a file instead:
  // IDOK with PD_PRINTTOFILE set in m_pd.Flags and no printer DC, and the
  // program asks for the file and writes it itself.
  virtual INT_PTR DoModal();
  // The printer DC of the chosen destination (owned by the dialog); null before.
  HDC GetPrinterDC() const;
  CString GetDeviceName() const;
  CString GetPathName() const { return CString(m_path.c_str()); }
  int GetCopies() const { return m_pd.nCopies; }
  BOOL PrintAll() const { return !(m_pd.Flags & (PD_PAGENUMS | PD_SELECTION)); }
  int GetFromPage() const { return m_pd.nFromPage; }
  int GetToPage() const { return m_pd.nToPage; }

  PRINTDLG m_pd{};

  // The user's answer: a PDF path (null: Cancel).
  void NxAnswer(const char *pdfPath);
  // The user's answer: print to a file.
  void NxAnswerToFile();
  // A printer DC that goes nowhere, for drawing pages to look at (print
  // preview); the dialog owns it.
  HDC NxPreviewDC();
  bool NxAnswered() const { return m_replied; }

private:
  std::string m_path;
  CWnd *m_parent;
  void MakeDC();
  std::unique_ptr<CDC> m_dc;
  bool m_answered = false;
  bool m_replied = false;
  bool m_toFile = false;
};

// What a view's printing is told: the page being printed, the page range,
// where to draw, and whether to go on.
class CPrintInfo {
public:
  CPrintInfo();
  ~CPrintInfo();
  void SetMinPage(UINT page) { m_pPD->m_pd.nMinPage = WORD(page); }
  void SetMaxPage(UINT page) { m_pPD->m_pd.nMaxPage = WORD(page); }
  UINT GetMinPage() const { return m_pPD->m_pd.nMinPage; }
  UINT GetMaxPage() const { return m_pPD->m_pd.nMaxPage; }
  UINT GetFromPage() const { return m_pPD->m_pd.nFromPage; }
  UINT GetToPage() const { return m_pPD->m_pd.nToPage; }

  CPrintDialog *m_pPD;
  BOOL m_bDirect = FALSE;
  BOOL m_bPreview = FALSE;
  BOOL m_bContinuePrinting = TRUE;
  UINT m_nCurPage = 1;
  UINT m_nNumPreviewPages = 1;
  void *m_lpUserData = nullptr;
  CRect m_rectDraw;
};

// What a view's OnPrepareDC does by default when printing: a job whose last
// page is not set stops after page 1.
void NxDefaultPrintContinue(CDC *dc, CPrintInfo *info);

// The number of pages of a PDF file the layer wrote (tests count them); -1
// when it cannot be read.
int NxPdfPageCount(const char *path);
