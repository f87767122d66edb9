// Printing: CPrintDialog chooses where a job goes, a PDF file (the only kind
// of printer the layer drives; no printer language is written), which pages
// and, as Print Setup or from the Print dialog's Page Setup button (a printer's
// properties), the paper and its orientation; it makes the printer DC
// the program draws its pages on with StartDoc, StartPage, EndPage and
// EndDoc. Each page is drawn like any DC (an image of the page's printable
// area at the printer's resolution) and goes into the PDF at EndPage, on its
// sheet of paper inside the margins. The PDF is written beside the chosen
// file and takes its name only when EndDoc completes the document. Both dialogs are
// the layer's own templates (NX_IDD_PRINT, NX_IDD_PRINTSETUP): tests drive
// their controls like any dialog's.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/cdc.h"
#include "platform/qt/dialog.h"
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

// The layer's print dialogs and their controls.
enum : UINT {
  NX_IDD_PRINTSETUP = 0xFF04,
  NX_IDC_PRINT_FILE = 0x4E0,     // the PDF file's path
  NX_IDC_PRINT_BROWSE = 0x4E1,   // a file dialog for it
  NX_IDC_PRINT_TOFILE = 0x4E2,   // the program writes a file of its own instead
  NX_IDC_PRINT_ALL = 0x4E3,      // every page
  NX_IDC_PRINT_PAGES = 0x4E4,    // the pages from..to
  NX_IDC_PRINT_FROM = 0x4E5,
  NX_IDC_PRINT_TO = 0x4E6,
  NX_IDC_PRINT_SETTINGS = 0x4E7, // the paper and orientation the job has
  NX_IDC_PRINT_CHANGE = 0x4E8,   // Print Setup's dialog, to change them
  NX_IDC_SETUP_PAPER = 0x4F0,    // Print Setup: the paper
  NX_IDC_SETUP_PORTRAIT = 0x4F1,
  NX_IDC_SETUP_LANDSCAPE = 0x4F2,
};

// The page every job of the program prints on: what Print Setup chose.
struct NxPageSetup {
  int paper = 0;  // an index of NxPaperNames()
  bool landscape = false;
};
NxPageSetup NxGetPageSetup();
void NxSetPageSetup(const NxPageSetup &setup);
// The papers offered, in the order of the Print Setup list.
int NxPaperCount();
const char *NxPaperName(int paper);
// A page's size in the printer DC's pixels for a setup.
CSize NxPagePixels(const NxPageSetup &setup);
// The part of that page the printer DC draws on, in the page's pixels: the
// page inside the margins a printer leaves unprinted. The DC's pixel (0, 0)
// is this area's top left corner, and HORZRES by VERTRES its size.
CRect NxPrintableArea(const NxPageSetup &setup);

// The folder a print's file is proposed in: the user's documents folder
// (else the home folder), never the program's working folder.
std::string NxUserDocumentsFolder();
// Removes what killed print jobs (and the programs' other file writes) left:
// the temporaries the journal names (NxClearKilledPrintJobs), wherever the
// person had the job write, last written before `before` (the program's
// start, nxfile_clock_now: to the nanosecond, so that a job killed in the
// second the program starts again is still cleared) and held by no running
// job; never a file for its name alone. The title is the document's, whose
// file the print dialog proposes. How many were removed.
int NxRemoveStalePrintTemporaries(const char *docTitle, const struct timespec &before);

class CPrintDialog : public CDialog {
public:
  explicit CPrintDialog(BOOL printSetupOnly,
                        DWORD flags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                      PD_NOSELECTION,
                        CWnd *parent = nullptr);
  ~CPrintDialog() override;

  // Print: IDOK with a PDF file chosen (and the printer DC made), else
  // IDCANCEL. Unless PD_HIDEPRINTTOFILE is set, the user may print to a file
  // instead: IDOK with PD_PRINTTOFILE set in m_pd.Flags and no printer DC,
  // and the program asks for the file and writes it itself. Without
  // PD_NOPAGENUMS the user may choose pages (PD_PAGENUMS, nFromPage and
  // nToPage, within nMinPage..nMaxPage).
  // Print Setup: IDOK with the paper and orientation chosen for every later job.
  INT_PTR DoModal() override;
  // The printer DC of the chosen destination (owned by the dialog); null before.
  HDC GetPrinterDC() const;
  CString GetDeviceName() const;
  CString GetPathName() const { return CString(m_path.c_str()); }
  int GetCopies() const { return m_pd.nCopies; }
  BOOL PrintAll() const { return !(m_pd.Flags & (PD_PAGENUMS | PD_SELECTION)); }
  int GetFromPage() const { return m_pd.nFromPage; }
  int GetToPage() const { return m_pd.nToPage; }
  bool IsSetupOnly() const { return m_setupOnly; }

  PRINTDLG m_pd{};

  // The name the proposed file is given (the document's title).
  void NxSetDocumentName(const char *name);
  // A printer DC that goes nowhere, for drawing pages to look at (print
  // preview); the dialog owns it.
  HDC NxPreviewDC();

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
  void MakeDC();
  void EnableRange();
  void Browse();
  bool TakePages();
  bool TakeFile();

  bool m_setupOnly;
  std::string m_path;
  std::string m_docName;
  std::unique_ptr<CDC> m_dc;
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
  // Set by a view's OnPrepareDC beside m_bContinuePrinting FALSE when it
  // could not learn whether the page exists (the wait for it was stopped):
  // a preview then does not take its job to end there, and a print stops
  // there as cut short, saying so, rather than ending the document.
  BOOL m_bNxPageNotKnown = FALSE;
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

// The largest PDF file a job writes. The PDF writer's offsets are 32-bit: a
// file past 2 GiB would have offsets no reader can follow, so a job that
// reaches the bound stops (EndPage fails) and says why (NxPrintJobError).
inline constexpr int64_t NX_PDF_SIZE_LIMIT = int64_t(1) << 30;
// Tests lower the bound (0: back to NX_PDF_SIZE_LIMIT).
void NxSetPdfSizeLimit(int64_t bytes);
// Why the job of a printer DC failed ("" when it did not, or gave no reason).
CString NxPrintJobError(HDC printer);

// Tests look at what a job drew: while on, each page a print job ends keeps
// the DC's record of it (its texts with their logical and device boxes,
// fills, lines and blits); switching it on forgets the pages kept.
void NxSetPrintRecording(bool on);
const std::vector<std::vector<NxDcOp>> &NxPrintedPages();
