// The print job: the printer DC's pages into a PDF file, the page setup
// every job prints on, and the bound on the file's size.
#include "platform/qt/print.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "nxu/safefile.h"
#include "platform/core/endsignals.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/cdcinternal.h"
#include "platform/qt/printjournal.h"
#include "platform/qt/wininternal.h"

namespace {

constexpr int kDpi = 150;  // the printer DC's resolution
// What a printer leaves unprinted at the paper's edges, on every side: the
// printer DC draws only inside it, so no printer cuts off the first
// characters of a row or the header.
constexpr int kMarginPixels = kDpi / 2;  // half an inch

struct Paper {
  const char *name;
  QPageSize::PageSizeId id;
  double widthMm, heightMm;
};
const Paper kPapers[] = {{"A4 (210 x 297 mm)", QPageSize::A4, 210, 297},
                         {"Letter (8.5 x 11 in)", QPageSize::Letter, 215.9, 279.4},
                         {"Legal (8.5 x 14 in)", QPageSize::Legal, 215.9, 355.6},
                         {"A3 (297 x 420 mm)", QPageSize::A3, 297, 420},
                         {"A5 (148 x 210 mm)", QPageSize::A5, 148, 210}};
constexpr int kPaperCount = int(sizeof kPapers / sizeof kPapers[0]);

NxPageSetup &Setup()
{
  static NxPageSetup setup;
  return setup;
}

struct PrintRecording {
  bool on = false;
  std::vector<std::vector<NxDcOp>> pages;
};

PrintRecording &Recording()
{
  static PrintRecording recording;
  return recording;
}

int64_t &SizeLimit()
{
  static int64_t limit = NX_PDF_SIZE_LIMIT;
  return limit;
}

struct Job {
  std::unique_ptr<QPdfWriter> writer;
  std::unique_ptr<QPainter> painter;
  int pages = 0;
  bool inPage = false;
  std::string output;  // the file chosen
  // The pages go to a temporary beside it until the document is whole; one
  // not committed is removed with the job.
  std::unique_ptr<NxFileReplace> file;
  // An end by signal that cannot wait for the job removes the temporary,
  // and the journal's note of it: no later start has anything to clear.
  std::unique_ptr<NxEndSignalTemporary> removal, noteRemoval;
};

struct Printer {
  std::string path;  // where a job goes
  NxPageSetup setup;  // the page the DC was made for
  Job job;
  std::string error;  // why the last job failed
};

std::map<HDC, Printer> &Printers()
{
  static std::map<HDC, Printer> printers;
  return printers;
}

Printer *PrinterOf(HDC h)
{
  auto it = Printers().find(h);
  return it == Printers().end() ? nullptr : &it->second;
}

std::string SizeText(int64_t bytes)
{
  char text[64];
  if (bytes >= (int64_t(1) << 30))
    snprintf(text, sizeof text, "%.1f GB", double(bytes) / double(int64_t(1) << 30));
  else
    snprintf(text, sizeof text, "%lld MB", (long long)(bytes >> 20));
  return text;
}

// A page of only greys (a log's pages are black on white) goes into the file
// as one bit a pixel: a tenth of its colour form, so a long log's printout
// stays far below the file's bound.
QImage PageForFile(const QImage &page)
{
  // The text's smoothed edges may be tinted a little: still grey.
  constexpr int kTint = 48;
  for (int y = 0; y < page.height(); ++y) {
    auto *line = reinterpret_cast<const QRgb *>(page.constScanLine(y));
    for (int x = 0; x < page.width(); ++x) {
      int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
      if (std::max({r, g, b}) - std::min({r, g, b}) > kTint)
        return page;
    }
  }
  // Every pixel darker than near-white is ink: the thin strokes of small
  // text stay whole.
  constexpr int kInk = 208;
  QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
  // Black first, then white: the PDF writer keeps only a table in that order
  // as one bit a pixel (the ink a stencil in the pen's black); any other
  // table it widens back to full colour, ten times the size.
  QImage mono(page.size(), QImage::Format_Mono);
  mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  mono.fill(1);
  for (int y = 0; y < grey.height(); ++y) {
    const uchar *in = grey.constScanLine(y);
    uchar *out = mono.scanLine(y);
    for (int x = 0; x < grey.width(); ++x)
      if (in[x] < kInk)
        out[x >> 3] &= uchar(~(0x80 >> (x & 7)));
  }
  return mono;
}

// The sheet of paper of a page: white, the printer DC's drawing inside the
// margins.
QImage SheetOf(const NxPageSetup &setup, const QImage &printable)
{
  const CSize size = NxPagePixels(setup);
  const CRect area = NxPrintableArea(setup);
  QImage paper(size.cx, size.cy, QImage::Format_RGB32);
  paper.fill(Qt::white);
  QPainter p(&paper);
  p.drawImage(QPoint(area.left, area.top), printable);
  return paper;
}

// Ends a job whose document is not to be kept: its temporary goes, and any
// earlier file of the chosen name stays as it was.
void DropJob(Job &job)
{
  if (job.painter && job.painter->isActive())
    job.painter->end();
  // The temporary goes, and its note in the journal with it.
  job.removal.reset();
  job.noteRemoval.reset();
  job.file.reset();
  job = Job{};
}

}  // namespace

QImage NxPrinterPaper(const CDC &printer)
{
  Printer *p = PrinterOf(printer.m_hDC);
  QImage *page = NxDcImage(printer);
  if (!page)
    return QImage();
  return p ? SheetOf(p->setup, *page) : page->copy();
}

NxPageSetup NxGetPageSetup() { return Setup(); }

void NxSetPageSetup(const NxPageSetup &setup)
{
  Setup() = setup;
  Setup().paper = std::clamp(setup.paper, 0, kPaperCount - 1);
}

int NxPaperCount() { return kPaperCount; }

const char *NxPaperName(int paper) { return paper >= 0 && paper < kPaperCount ? kPapers[paper].name : ""; }

CSize NxPagePixels(const NxPageSetup &setup)
{
  const Paper &p = kPapers[std::clamp(setup.paper, 0, kPaperCount - 1)];
  int w = int(p.widthMm * kDpi / 25.4 + 0.5), h = int(p.heightMm * kDpi / 25.4 + 0.5);
  return setup.landscape ? CSize(h, w) : CSize(w, h);
}

CRect NxPrintableArea(const NxPageSetup &setup)
{
  const CSize page = NxPagePixels(setup);
  const int m = std::min({kMarginPixels, page.cx / 4, page.cy / 4});
  return CRect(m, m, page.cx - m, page.cy - m);
}

void NxSetPrintRecording(bool on)
{
  Recording().on = on;
  if (on)
    Recording().pages.clear();
}

const std::vector<std::vector<NxDcOp>> &NxPrintedPages() { return Recording().pages; }

void NxSetPdfSizeLimit(int64_t bytes) { SizeLimit() = bytes > 0 ? bytes : NX_PDF_SIZE_LIMIT; }

CString NxPrintJobError(HDC printer)
{
  Printer *p = PrinterOf(printer);
  return CString(p ? p->error.c_str() : "");
}

int CDC::StartDoc(const DOCINFO *info)
{
  Printer *p = PrinterOf(m_hDC);
  if (!p || p->job.writer)
    return SP_ERROR;
  p->error.clear();
  std::string path = info && info->lpszOutput ? info->lpszOutput : p->path;
  // The pages go to a temporary beside the file, put in its place only once
  // the document is whole: a job cut short (cancelled, failed, the program
  // ended) leaves any earlier file of that name as it was.
  // A new file gets the mode the user's new files get; a replaced one keeps its own.
  mode_t mask = umask(022);
  umask(mask);
  auto file = std::make_unique<NxFileReplace>();
  if (int error = file->Open(path.c_str(), 0666 & ~mask)) {
    p->error = "The file " + path + " cannot be written: " + nxfile_reason(error) + ".";
    return SP_ERROR;
  }
  const std::string &temp = file->TemporaryPath();
  auto removal = std::make_unique<NxEndSignalTemporary>(temp.c_str());
  const std::string note = file->NotePath();
  auto noteRemoval = note.empty() ? nullptr : std::make_unique<NxEndSignalTemporary>(note.c_str());
  auto writer = std::make_unique<QPdfWriter>(QString::fromUtf8(temp.c_str()));
  writer->setResolution(kDpi);
  const Paper &paper = kPapers[std::clamp(p->setup.paper, 0, kPaperCount - 1)];
  writer->setPageLayout(QPageLayout(QPageSize(paper.id),
                                    p->setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                    QMarginsF(0, 0, 0, 0)));
  if (info && info->lpszDocName)
    writer->setTitle(QString::fromUtf8(info->lpszDocName));
  auto painter = std::make_unique<QPainter>();
  if (!painter->begin(writer.get())) {
    p->error = "The file " + path + " cannot be written.";
    return SP_ERROR;
  }
  // Pages are pictures of text and lines: compressed without loss they are
  // sharper and smaller than as photographs.
  painter->setRenderHint(QPainter::LosslessImageRendering);
  p->job.writer = std::move(writer);
  p->job.painter = std::move(painter);
  p->job.pages = 0;
  p->job.output = path;
  p->job.file = std::move(file);
  p->job.removal = std::move(removal);
  p->job.noteRemoval = std::move(noteRemoval);
  return 1;
}

int CDC::StartPage()
{
  Printer *p = PrinterOf(m_hDC);
  QImage *page = NxDcImage(*this);
  if (!p || !p->job.painter || p->job.inPage || !page)
    return SP_ERROR;
  page->fill(Qt::white);
  p->job.inPage = true;
  if (Recording().on)
    NxDcSetRecording(*this, true);
  return 1;
}

int CDC::EndPage()
{
  Printer *p = PrinterOf(m_hDC);
  QImage *page = NxDcImage(*this);
  if (!p || !p->job.inPage || !page)
    return SP_ERROR;
  p->job.inPage = false;
  if (Recording().on) {
    Recording().pages.push_back(NxDcOps(*this));
    NxDcSetRecording(*this, false);
  }
  // Nothing more once the file has reached its bound: the pages so far and
  // the file's tail must stay readable offsets.
  int64_t written = QFileInfo(QString::fromUtf8(p->job.file->TemporaryPath().c_str())).size();
  if (written >= SizeLimit()) {
    p->error = "The printout was stopped at page " + std::to_string(p->job.pages + 1) + ": its PDF file has reached " +
               SizeText(written) + ", the most a PDF file printed here may hold.\nPrint fewer pages at a time "
               "(Pages from ... to ... in the Print dialog).";
    return SP_ERROR;
  }
  if (p->job.pages > 0)
    p->job.writer->newPage();
  p->job.painter->drawImage(QPoint(0, 0), PageForFile(SheetOf(p->setup, *page)));
  ++p->job.pages;
  return 1;
}

int CDC::EndDoc()
{
  Printer *p = PrinterOf(m_hDC);
  if (!p || !p->job.painter)
    return SP_ERROR;
  if (p->job.inPage && EndPage() <= 0) {
    DropJob(p->job);
    return SP_ERROR;
  }
  if (!p->job.painter->end()) {
    p->error = "The file " + p->job.output + " cannot be written.";
    DropJob(p->job);
    return SP_ERROR;
  }
  bool placed = false;
  {
    // An end by signal waits for the rename: the file is the whole new
    // document or the earlier one, never a part.
    NxEndSignalHold hold;
    placed = p->job.file->Commit() == 0;
    p->job.removal.reset();
    p->job.noteRemoval.reset();
  }
  if (!placed)
    p->error = "The file " + p->job.output + " cannot be written.";
  DropJob(p->job);
  return placed ? 1 : SP_ERROR;
}

int CDC::AbortDoc()
{
  Printer *p = PrinterOf(m_hDC);
  if (!p || !p->job.painter)
    return SP_ERROR;
  // An abandoned job leaves no half-written file behind, and the file of
  // that name as it was.
  DropJob(p->job);
  return 1;
}

void NxDefaultPrintContinue(CDC *dc, CPrintInfo *info)
{
  if (dc && info && dc->IsPrinting())
    info->m_bContinuePrinting = info->GetMaxPage() != 0xFFFF || info->m_nCurPage == 1;
}

CPrintInfo::CPrintInfo()
    : m_pPD(new CPrintDialog(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_HIDEPRINTTOFILE | PD_NOSELECTION))
{
  m_pPD->m_pd.nMaxPage = 0xFFFF;
}

CPrintInfo::~CPrintInfo() { delete m_pPD; }

int NxPdfPageCount(const char *path)
{
  QFile file(QString::fromUtf8(path ? path : ""));
  if (!file.open(QIODevice::ReadOnly) || file.size() > (64 << 20))
    return -1;
  QByteArray data = file.readAll();
  // Page objects, not the page tree ("/Type /Pages").
  static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
  return int(QString::fromLatin1(data).count(page));
}

// ---------------------------------------------------------------------------
// The print dialog's printer DC

CPrintDialog::~CPrintDialog()
{
  if (m_dc) {
    if (Printer *p = PrinterOf(m_dc->m_hDC); p && p->job.painter)
      DropJob(p->job);
    Printers().erase(m_dc->m_hDC);
  }
}

void CPrintDialog::MakeDC()
{
  NxPageSetup setup = Setup();
  if (m_dc) {
    Printers()[m_dc->m_hDC].path = m_path;
    return;
  }
  // As a printer's DC: its pixels are the printable area, from the top left
  // corner inside the margins; the paper's size and where that area lies
  // on it are its physical caps.
  CSize page = NxPagePixels(setup);
  CRect area = NxPrintableArea(setup);
  m_dc = std::make_unique<CDC>();
  NxCreateImageDC(*m_dc, area.Width(), area.Height(), RGB(255, 255, 255));
  NxDcSetPrinting(*m_dc, true);
  NxDcSetDeviceCaps(*m_dc, LOGPIXELSX, kDpi);
  NxDcSetDeviceCaps(*m_dc, LOGPIXELSY, kDpi);
  NxDcSetDeviceCaps(*m_dc, HORZRES, area.Width());
  NxDcSetDeviceCaps(*m_dc, VERTRES, area.Height());
  NxDcSetDeviceCaps(*m_dc, PHYSICALWIDTH, page.cx);
  NxDcSetDeviceCaps(*m_dc, PHYSICALHEIGHT, page.cy);
  NxDcSetDeviceCaps(*m_dc, PHYSICALOFFSETX, area.left);
  NxDcSetDeviceCaps(*m_dc, PHYSICALOFFSETY, area.top);
  Printer &p = Printers()[m_dc->m_hDC];
  p.path = m_path;
  p.setup = setup;
}

HDC CPrintDialog::NxPreviewDC()
{
  MakeDC();
  return m_dc->m_hDC;
}

HDC CPrintDialog::GetPrinterDC() const { return m_dc && !m_path.empty() ? m_dc->m_hDC : nullptr; }

CString CPrintDialog::GetDeviceName() const { return CString("PDF"); }
