// The print dialogs: Print (the PDF file, proposed in the user's documents
// folder, and the pages) and Print Setup (the paper and its orientation).
// They are the layer's own dialog templates, installed when first needed.
#include <QComboBox>
#include <QDir>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "nxu/safefile.h"
#include "platform/core/msgbox.h"
#include "platform/qt/cdcinternal.h"
#include "platform/qt/controls.h"
#include "platform/qt/ctlinternal.h"
#include "platform/qt/afxids.h"
#include "platform/qt/menu.h"
#include "platform/qt/print.h"
#include "platform/qt/printjournal.h"
#include "platform/qt/wininternal.h"

namespace {

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// OnInitDialog overwrites the text of NX_IDC_PRINT_SETTINGS with the setup in force, so the paper
// named here is no default.
const NxDlgItem kPrintItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "PDF &file:", SS_LEFT, 0, 0, 0, 0},
    {NX_IDC_PRINT_FILE, NX_CTL_EDIT, "", WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0, 0},
    {NX_IDC_PRINT_BROWSE, NX_CTL_BUTTON, "&Browse...", WS_TABSTOP, 0, 0, 0, 0},
    {NX_IDC_PRINT_TOFILE, NX_CTL_BUTTON, "Write a text file &instead", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_BUTTON, "Print range", BS_GROUPBOX, 0, 0, 0, 0},
    {NX_IDC_PRINT_ALL, NX_CTL_BUTTON, "&All pages", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 0, 0, 0},
    {NX_IDC_PRINT_PAGES, NX_CTL_BUTTON, "Pa&ges", BS_AUTORADIOBUTTON, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "F&rom:", SS_LEFT, 0, 0, 0, 0},
    {NX_IDC_PRINT_FROM, NX_CTL_EDIT, "", WS_TABSTOP | ES_NUMBER, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&To:", SS_LEFT, 0, 0, 0, 0},
    {NX_IDC_PRINT_TO, NX_CTL_EDIT, "", WS_TABSTOP | ES_NUMBER, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_BUTTON, "Page", BS_GROUPBOX, 0, 0, 0, 0},
    {NX_IDC_PRINT_SETTINGS, NX_CTL_STATIC, "A4 (210 x 297 mm), landscape (File > Print Setup)", SS_LEFT, 0, 0, 0,
     0},
    {NX_IDC_PRINT_CHANGE, NX_CTL_BUTTON, "Page &Setup...", WS_TABSTOP, 0, 0, 0, 0},
    {IDOK, NX_CTL_BUTTON, "&Print", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 0, 0, 0},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", WS_TABSTOP, 0, 0, 0, 0},
};

// The paper list has no sort style: OnInitDialog fills it in paper order and OnOK takes the chosen
// row as the paper's number.
const NxDlgItem kSetupItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Paper", BS_GROUPBOX, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&Size:", SS_LEFT, 0, 0, 0, 0},
    {NX_IDC_SETUP_PAPER, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_BUTTON, "Orientation", BS_GROUPBOX, 0, 0, 0, 0},
    {NX_IDC_SETUP_PORTRAIT, NX_CTL_BUTTON, "P&ortrait", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 0, 0, 0},
    {NX_IDC_SETUP_LANDSCAPE, NX_CTL_BUTTON, "&Landscape", BS_AUTORADIOBUTTON, 0, 0, 0, 0},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 0, 0, 0},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", WS_TABSTOP, 0, 0, 0, 0},
};

// The item counts come from the arrays, so a control added above needs no change here.
const NxDlgTemplate kTemplates[] = {
    {NX_IDD_PRINT, "Print", kDialogStyle, 0, 0, 0, 0, nullptr, 8, kPrintItems,
     sizeof kPrintItems / sizeof kPrintItems[0]},
    {NX_IDD_PRINTSETUP, "Print Setup", kDialogStyle, 0, 0, 0, 0, nullptr, 8, kSetupItems,
     sizeof kSetupItems / sizeof kSetupItems[0]},
};

// The program's tables may have been cleared or replaced since: the layer's
// print dialogs come back whenever they are missing.
void EnsureTemplates()
{
  // One missing template is enough to hand over both, since the page setup button opens the second
  // dialog from within the first.
  if (!NxFindDialogTemplate(NX_IDD_PRINT) || !NxFindDialogTemplate(NX_IDD_PRINTSETUP))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}

// A document's title as a file name: no folder separators, no control
// characters, none of the marks a title carries that a file name should not
// ("*local" is the local mode's title).
std::string FileNameOf(const std::string &title)
{
  std::string name;
  for (char c : title) {
    // These marks vanish, while separators and control characters below become underscores:
    // "*local" gives "local" and "a/b:c" gives "a_bc".
    if (c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|' || c == ':')
      continue;
    // The cast keeps the bytes of a UTF-8 letter, negative where char is signed, from counting as
    // control characters.
    name += (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
  }
  // A leading dot would make the file hidden on Unix. A title of ".." loses both its dots here and
  // ends as "Untitled".
  while (!name.empty() && (name.front() == '.' || name.front() == ' '))
    name.erase(name.begin());
  while (!name.empty() && name.back() == ' ')
    name.pop_back();
  // The caller puts a folder before this name and ".pdf" after it, so it must not be empty; a
  // title such as "***" has nothing left by now.
  return name.empty() ? "Untitled" : name;
}

std::string Trimmed(const CString &text)
{
  std::string s = text.GetString();
  // Both searches fail together, so testing a alone is enough. For "  7 " both are 2 and the
  // length is 1, which gives "7"; text of blanks alone gives an empty string.
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Takes plain digits only, so a sign, a blank inside or an empty field is refused and *page keeps
// its value. Zero passes: the limits are TakePages' business.
bool ParsePage(const std::string &text, unsigned *page)
{
  // Six digits at most keep the number at or below 999999, so the conversion cannot overflow and a
  // number too large for a page still reaches the range check.
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  *page = unsigned(std::strtoul(text.c_str(), nullptr, 10));
  return true;
}

// A menu item's text as a person reads it: no mnemonic marks, no key, no
// trailing dots ("P&rint Setup...\tCtrl+U" is "Print Setup").
std::string ReadMenuText(const CString &text)
{
  std::string read;
  const char *t = text.GetString();
  for (size_t i = 0; t[i] && t[i] != '\t'; ++i) {
    // A mark at the very end is followed by the terminating zero, not by another mark, so it is
    // dropped as well.
    if (t[i] == '&' && t[i + 1] != '&')
      continue;
    // A doubled mark stands for one real ampersand: the comma expression steps over the second, so
    // "Cut && Paste" reads "Cut & Paste".
    read += t[i] == '&' ? (++i, '&') : t[i];
  }
  while (!read.empty() && (read.back() == '.' || read.back() == ' '))
    read.pop_back();
  return read;
}

// The path to the item of command in menu and its sub-menus ("File > Print
// Setup"), or "" when none of them has it.
std::string MenuPathOf(CMenu *menu, UINT command, int depth)
{
  // The menu bar is depth 0, so five levels are searched and the recursion stays bounded. A null
  // menu, as SetupText passes when there is none, gives the empty answer.
  if (!menu || depth > 4)
    return std::string();
  for (int i = 0, n = menu->GetMenuItemCount(); i < n; ++i) {
    CString text;
    // An item that opens a sub-menu is searched through but its own id is not compared. The first
    // match in menu order wins, and each level puts its own text in front on the way back: "Print
    // Setup" becomes "File > Print Setup".
    if (CMenu *sub = menu->GetSubMenu(i)) {
      std::string below = MenuPathOf(sub, command, depth + 1);
      if (!below.empty()) {
        menu->GetMenuString(UINT(i), text, MF_BYPOSITION);
        return ReadMenuText(text) + " > " + below;
      }
    } else if (menu->GetMenuItemID(i) == command) {
      menu->GetMenuString(UINT(i), text, MF_BYPOSITION);
      return ReadMenuText(text);
    }
  }
  return std::string();
}

// The paper and orientation a job prints on, and where they are changed
// when the program offers Print Setup in its menus; a program without it
// is not sent to look for a command it lacks.
std::string SetupText(const NxPageSetup &setup)
{
  // With A4 across and the usual menu this ends as "A4 (210 x 297 mm), landscape (File > Print
  // Setup changes them)".
  std::string text = std::string(NxPaperName(setup.paper)) + (setup.landscape ? ", landscape" : ", portrait");
  CWnd *main = AfxGetMainWnd();
  std::string where = MenuPathOf(main ? main->GetMenu() : nullptr, ID_FILE_PRINT_SETUP, 0);
  if (!where.empty())
    text += " (" + where + " changes them)";
  return text;
}

}  // namespace

std::string NxUserDocumentsFolder()
{
  NxEnsureGuiApp();
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Qt may name a documents folder that was never made; the home folder then takes its place, so
  // that a proposed file has a folder to go to.
  if (!documents.isEmpty() && QDir(documents).exists())
    return NxStdStr(documents).GetString();
  return NxStdStr(QDir::homePath()).GetString();
}

int NxRemoveStalePrintTemporaries(const char *, const struct timespec &before)
{
  // Wherever the job wrote, the journal names its temporary; a file beside
  // the proposed one that only looks like one is the person's.
  return NxClearKilledPrintJobs(before);
}

// printSetupOnly chooses the template and is kept in m_setupOnly, by which OnInitDialog, OnCommand
// and OnOK tell which set of controls exists.
CPrintDialog::CPrintDialog(BOOL printSetupOnly, DWORD flags, CWnd *parent)
    : CDialog(printSetupOnly ? UINT(NX_IDD_PRINTSETUP) : UINT(NX_IDD_PRINT), parent), m_setupOnly(printSetupOnly)
{
  m_pd.Flags = flags;
  m_pd.nFromPage = m_pd.nMinPage = 1;
  // 0xFFFF as the last page means that the number of pages is not known: OnInitDialog then leaves
  // the To field empty and TakePages sets no upper limit but the marker itself.
  m_pd.nToPage = m_pd.nMaxPage = 0xFFFF;
  m_pd.nCopies = 1;
}

void CPrintDialog::NxSetDocumentName(const char *name) { m_docName = name ? name : ""; }

INT_PTR CPrintDialog::DoModal()
{
  EnsureTemplates();
  // Only OnOK sets this flag, so clearing it first keeps the answer of an earlier run from
  // surviving a Cancel in this one.
  m_pd.Flags &= ~PD_PRINTTOFILE;
  // Anything but IDOK, a failure to open included, reaches the caller as IDCANCEL.
  return CDialog::DoModal() == IDOK ? IDOK : IDCANCEL;
}

BOOL CPrintDialog::OnInitDialog()
{
  CDialog::OnInitDialog();
  NxPageSetup setup = NxGetPageSetup();
  if (m_setupOnly) {
    if (auto *papers = dynamic_cast<CComboBox *>(GetDlgItem(NX_IDC_SETUP_PAPER))) {
      // Row i must be paper i, because SetCurSel below and OnOK both use the row as the paper's
      // number.
      for (int i = 0; i < NxPaperCount(); ++i)
        papers->AddString(NxPaperName(i));
      papers->SetCurSel(setup.paper);
      // The box was laid out empty: it takes the width of its longest name,
      // so that the size chosen reads whole ("A4 (210 x 297 mm)").
      if (QComboBox *combo = NxComboWidget(papers->m_hWnd)) {
        // The policy has to be set before sizeHint is asked, since the hint depends on it.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        combo->setMinimumWidth(combo->sizeHint().width());
      }
    }
    CheckRadioButton(NX_IDC_SETUP_PORTRAIT, NX_IDC_SETUP_LANDSCAPE,
                     setup.landscape ? NX_IDC_SETUP_LANDSCAPE : NX_IDC_SETUP_PORTRAIT);
    // The setup template has none of the controls filled below.
    return TRUE;
  }
  // A path accepted in an earlier run is proposed again; otherwise one is built from the
  // document's name, such as "report.pdf" in the documents folder.
  std::string proposed = m_path;
  if (proposed.empty())
    proposed = NxUserDocumentsFolder() + "/" + FileNameOf(m_docName) + ".pdf";
  SetDlgItemText(NX_IDC_PRINT_FILE, proposed.c_str());
  if (CWnd *toFile = GetDlgItem(NX_IDC_PRINT_TOFILE))
    toFile->ShowWindow((m_pd.Flags & PD_HIDEPRINTTOFILE) ? SW_HIDE : SW_SHOW);
  // PD_NOPAGENUMS outweighs PD_PAGENUMS: without page numbers the choice falls back to all pages.
  bool pages = !(m_pd.Flags & PD_NOPAGENUMS);
  CheckRadioButton(NX_IDC_PRINT_ALL, NX_IDC_PRINT_PAGES,
                   pages && (m_pd.Flags & PD_PAGENUMS) ? NX_IDC_PRINT_PAGES : NX_IDC_PRINT_ALL);
  // A lowest page of 0 is shown as 1, the same lower limit that TakePages enforces.
  SetDlgItemInt(NX_IDC_PRINT_FROM, std::max<UINT>(m_pd.nMinPage, 1));
  if (m_pd.nMaxPage != 0xFFFF)
    SetDlgItemInt(NX_IDC_PRINT_TO, m_pd.nMaxPage);
  else
    SetDlgItemText(NX_IDC_PRINT_TO, "");
  SetDlgItemText(NX_IDC_PRINT_SETTINGS, SetupText(setup).c_str());
  // Comes last because it reads the buttons checked above.
  EnableRange();
  return TRUE;
}

// Works out from the buttons alone which fields can be used, so it can be called after any change.
// A text file switches off the page choice and the PDF's name; "All pages" switches off only From
// and To.
void CPrintDialog::EnableRange()
{
  // The flag is tested along with the box so that a hidden box can never count as checked; OnOK
  // does the same.
  bool toFile = !(m_pd.Flags & PD_HIDEPRINTTOFILE) && IsDlgButtonChecked(NX_IDC_PRINT_TOFILE);
  bool pages = !(m_pd.Flags & PD_NOPAGENUMS) && !toFile;
  for (UINT id : {NX_IDC_PRINT_ALL, NX_IDC_PRINT_PAGES})
    if (CWnd *c = GetDlgItem(int(id)))
      c->EnableWindow(pages);
  bool range = pages && IsDlgButtonChecked(NX_IDC_PRINT_PAGES);
  for (UINT id : {NX_IDC_PRINT_FROM, NX_IDC_PRINT_TO})
    if (CWnd *c = GetDlgItem(int(id)))
      c->EnableWindow(range);
  for (UINT id : {NX_IDC_PRINT_FILE, NX_IDC_PRINT_BROWSE})
    if (CWnd *c = GetDlgItem(int(id)))
      c->EnableWindow(!toFile);
}

BOOL CPrintDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
  UINT id = LOWORD(wParam), code = HIWORD(wParam);
  // Clicks on OK and Cancel are not among those handled here and go on to CDialog, as does
  // everything in the setup dialog.
  if (!m_setupOnly && code == BN_CLICKED) {
    if (id == NX_IDC_PRINT_BROWSE) {
      Browse();
      return TRUE;
    }
    if (id == NX_IDC_PRINT_CHANGE) {
      // As a printer's properties: the paper and orientation of this job
      // and of the program's later ones, whether or not its menus offer
      // Print Setup.
      CPrintDialog setup(TRUE, PD_ALLPAGES, this);
      // The inner dialog stores its choice before it closes, so the setup is read afresh here.
      // After Cancel nothing was stored and the line stays as it is.
      if (setup.DoModal() == IDOK)
        SetDlgItemText(NX_IDC_PRINT_SETTINGS, SetupText(NxGetPageSetup()).c_str());
      return TRUE;
    }
    if (id == NX_IDC_PRINT_ALL || id == NX_IDC_PRINT_PAGES || id == NX_IDC_PRINT_TOFILE) {
      // EnableRange reads the buttons back, which relies on the automatic ones having changed
      // before the click is reported.
      EnableRange();
      return TRUE;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CPrintDialog::Browse()
{
  CString current;
  GetDlgItemText(NX_IDC_PRINT_FILE, current);
  std::filesystem::path path(Trimmed(current));
  // A folder that does not exist gives way to the documents folder but the name is kept:
  // "/gone/report.pdf" is offered as "report.pdf" in the documents folder, and so is a bare
  // "report.pdf".
  std::string folder = path.has_parent_path() && std::filesystem::is_directory(path.parent_path())
                           ? path.parent_path().string()
                           : NxUserDocumentsFolder();
  // An empty field, or a path that ends in a separator, has no file name; the folder alone is then
  // proposed.
  std::string name = path.has_filename() ? (std::filesystem::path(folder) / path.filename()).string() : folder;
  CFileDialog file(FALSE, "pdf", name.c_str(), OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
                   "PDF files (*.pdf)|*.pdf|All files (*.*)|*.*||", this);
  file.m_ofn.lpstrTitle = "Print to PDF";
  // The structure holds only the pointer, so folder must stay alive and unchanged until DoModal
  // returns.
  file.m_ofn.lpstrInitialDir = folder.c_str();
  // Only the field changes here: m_path waits for TakeFile, which checks a browsed name just like
  // a typed one.
  if (file.DoModal() == IDOK)
    SetDlgItemText(NX_IDC_PRINT_FILE, file.GetPathName());
}

bool CPrintDialog::TakePages()
{
  // Cleared first, so that neither "All pages" nor a refused entry leaves the flag of an earlier
  // run behind.
  m_pd.Flags &= ~PD_PAGENUMS;
  if ((m_pd.Flags & PD_NOPAGENUMS) || !IsDlgButtonChecked(NX_IDC_PRINT_PAGES))
    return true;
  CString fromText, toText;
  GetDlgItemText(NX_IDC_PRINT_FROM, fromText);
  GetDlgItemText(NX_IDC_PRINT_TO, toText);
  unsigned from = 0, to = 0;
  unsigned low = std::max<unsigned>(m_pd.nMinPage, 1), high = m_pd.nMaxPage;
  // When From cannot be read, from stays 0 and To is judged by its own limits alone. With pages 1
  // to 10, "3" to "7" passes, while "7" to "3" fails at To.
  bool fromOk = ParsePage(Trimmed(fromText), &from) && from >= low && (high == 0xFFFF || from <= high);
  bool toOk = ParsePage(Trimmed(toText), &to) && to >= from && to < 0xFFFF && (high == 0xFFFF || to <= high);
  if (fromOk && toOk) {
    m_pd.Flags |= PD_PAGENUMS;
    // Both fit a WORD: to is below 0xFFFF and from is no higher than to.
    m_pd.nFromPage = WORD(from);
    m_pd.nToPage = WORD(to);
    return true;
  }
  char text[160];
  if (high != 0xFFFF)
    snprintf(text, sizeof text, "Enter the pages to print as numbers from %u to %u, the first no higher than the last.",
             low, high);
  else
    snprintf(text, sizeof text,
             "Enter the pages to print as numbers from %u to 65534, the first no higher than the last.", low);
  AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  // The focus goes to the first wrong field, so From comes before To when both are wrong.
  if (CWnd *field = GetDlgItem(fromOk ? NX_IDC_PRINT_TO : NX_IDC_PRINT_FROM))
    field->SetFocus();
  return false;
}

bool CPrintDialog::TakeFile()
{
  CString text;
  GetDlgItemText(NX_IDC_PRINT_FILE, text);
  std::string chosen = Trimmed(text);
  if (chosen.empty()) {
    AfxMessageBox("Enter the name of the PDF file to print to.", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  std::filesystem::path path(chosen);
  // A bare name lands in the documents folder, not in whatever directory the program happens to
  // run in.
  if (path.is_relative())
    path = std::filesystem::path(NxUserDocumentsFolder()) / path;
  // Any extension counts, so "report" becomes "report.pdf" but "minutes.v2" stays as typed.
  if (!path.has_extension())
    path += ".pdf";
  std::string shown = path.string();
  // The file need not exist yet, but its folder must, and the name may not be that of a folder.
  if (std::filesystem::is_directory(path) || !std::filesystem::is_directory(path.parent_path())) {
    AfxMessageBox(("The folder of " + shown + " does not exist.").c_str(), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // Asked only once the path is complete, so the question is about the very file that would be
  // replaced. Any answer but Yes leaves the dialog open.
  if (std::filesystem::exists(path) &&
      AfxMessageBox((path.filename().string() + " already exists.\nDo you want to replace it?").c_str(),
                    MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return false;
  // Set after every check has passed: a refused name never reaches m_path.
  m_path = shown;
  SetDlgItemText(NX_IDC_PRINT_FILE, shown.c_str());
  return true;
}

void CPrintDialog::OnOK()
{
  if (m_setupOnly) {
    NxPageSetup setup;
    if (auto *papers = dynamic_cast<CComboBox *>(GetDlgItem(NX_IDC_SETUP_PAPER)))
      setup.paper = std::max(0, papers->GetCurSel());
    setup.landscape = IsDlgButtonChecked(NX_IDC_SETUP_LANDSCAPE) != 0;
    NxSetPageSetup(setup);
    EndDialog(IDOK);
    return;
  }
  // A text file needs neither pages nor a PDF name, so both checks and MakeDC are passed over and
  // the flag tells the caller which way was chosen.
  if (!(m_pd.Flags & PD_HIDEPRINTTOFILE) && IsDlgButtonChecked(NX_IDC_PRINT_TOFILE)) {
    m_pd.Flags |= PD_PRINTTOFILE;
    EndDialog(IDOK);
    return;
  }
  // The pages come first, so nobody is asked about replacing a file while the range is still
  // wrong. A failure in either returns without ending the dialog, and the person can correct the
  // entry.
  if (!TakePages() || !TakeFile())
    return;
  // Must follow both checks, since m_path and the page range are settled only now.
  MakeDC();
  EndDialog(IDOK);
}
