#include "platform/qt/print.h"

#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <map>

#include "platform/core/msgqueue.h"
#include "platform/qt/cdcinternal.h"
#include "platform/qt/wininternal.h"

namespace {

constexpr int kDpi = 150;         // the printer DC's resolution
constexpr int kPageWidth = 1240;  // A4 at that resolution
constexpr int kPageHeight = 1754;

struct Job {
  std::unique_ptr<QPdfWriter> writer;
  std::unique_ptr<QPainter> painter;
  int pages = 0;
  bool inPage = false;
  std::string output;
};

struct Printer {
  std::string path;  // where a job goes
  Job job;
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

}  // namespace

int CDC::StartDoc(const DOCINFO *info)
{
  Printer *p = PrinterOf(m_hDC);
  if (!p || p->job.writer)
    return SP_ERROR;
  std::string path = info && info->lpszOutput ? info->lpszOutput : p->path;
  auto writer = std::make_unique<QPdfWriter>(QString::fromUtf8(path.c_str()));
  writer->setResolution(kDpi);
  writer->setPageSize(QPageSize(QPageSize::A4));
  writer->setPageMargins(QMarginsF(0, 0, 0, 0));
  if (info && info->lpszDocName)
    writer->setTitle(QString::fromUtf8(info->lpszDocName));
  auto painter = std::make_unique<QPainter>();
  if (!painter->begin(writer.get()))
    return SP_ERROR;
  p->job.writer = std::move(writer);
  p->job.painter = std::move(painter);
  p->job.pages = 0;
  p->job.output = path;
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
  return 1;
}

int CDC::EndPage()
{
  Printer *p = PrinterOf(m_hDC);
  QImage *page = NxDcImage(*this);
  if (!p || !p->job.inPage || !page)
    return SP_ERROR;
  if (p->job.pages > 0)
    p->job.writer->newPage();
  p->job.painter->drawImage(QPoint(0, 0), *page);
  ++p->job.pages;
  p->job.inPage = false;
  return 1;
}

int CDC::EndDoc()
{
  Printer *p = PrinterOf(m_hDC);
  if (!p || !p->job.painter)
    return SP_ERROR;
  if (p->job.inPage)
    EndPage();
  bool ok = p->job.painter->end();
  p->job = Job{};
  return ok ? 1 : SP_ERROR;
}

int CDC::AbortDoc()
{
  Printer *p = PrinterOf(m_hDC);
  if (!p || !p->job.painter)
    return SP_ERROR;
  p->job.painter->end();
  std::string output = p->job.output;
  p->job = Job{};
  // An abandoned job leaves no half-written file behind.
  QFile::remove(QString::fromUtf8(output.c_str()));
  return 1;
}

namespace {

enum { kDestinationCancel, kDestinationPdf, kDestinationFile };

// On screen, a job that may go to a file first asks where it goes.
int AskDestination()
{
  NxPumpScope scope(NX_MSG_ALL, false);
  QMessageBox box(QMessageBox::Question, QStringLiteral("Print"),
                  QStringLiteral("Print to a PDF file, or write the text to a file?"));
  QPushButton *pdf = box.addButton(QStringLiteral("Print to &PDF..."), QMessageBox::AcceptRole);
  QPushButton *file = box.addButton(QStringLiteral("Print to &File..."), QMessageBox::AcceptRole);
  box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(pdf);
  box.exec();
  if (box.clickedButton() == file)
    return kDestinationFile;
  return box.clickedButton() == pdf ? kDestinationPdf : kDestinationCancel;
}

}  // namespace

CPrintDialog::CPrintDialog(BOOL, DWORD flags, CWnd *parent) : m_parent(parent)
{
  m_pd.Flags = flags;
  m_pd.nFromPage = m_pd.nMinPage = 1;
  m_pd.nToPage = m_pd.nMaxPage = 0xFFFF;
  m_pd.nCopies = 1;
}

CPrintDialog::~CPrintDialog()
{
  if (m_dc) {
    if (Printer *p = PrinterOf(m_dc->m_hDC); p && p->job.painter)
      p->job.painter->end();
    Printers().erase(m_dc->m_hDC);
  }
}

void CPrintDialog::NxAnswer(const char *pdfPath)
{
  m_replied = true;
  m_answered = pdfPath != nullptr;
  m_toFile = false;
  if (pdfPath)
    m_path = pdfPath;
}

void CPrintDialog::NxAnswerToFile()
{
  m_replied = m_answered = m_toFile = true;
}

INT_PTR CPrintDialog::DoModal()
{
  m_answered = m_replied = m_toFile = false;
  m_pd.Flags &= ~PD_PRINTTOFILE;
  bool toFileOffered = !(m_pd.Flags & PD_HIDEPRINTTOFILE);
  if (NxGetModalHook()) {
    NxGetModalHook()->RunModal(this, NX_IDD_PRINT);
  } else if (QGuiApplication::platformName() == "offscreen") {
    fprintf(stderr, "print dialog refused: nobody can answer it on the offscreen platform\n");
  } else if (int destination = toFileOffered ? AskDestination() : kDestinationPdf; destination == kDestinationFile) {
    NxAnswerToFile();
  } else if (destination == kDestinationPdf) {
    NxPumpScope scope(NX_MSG_ALL, false);
    QString path =
        QFileDialog::getSaveFileName(nullptr, QStringLiteral("Print to PDF"), QString(), QStringLiteral("PDF (*.pdf)"));
    if (!path.isEmpty()) {
      if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
      NxAnswer(NxStdStr(path).GetString());
    }
  }
  if (!m_answered)
    return IDCANCEL;
  if (m_toFile) {
    m_pd.Flags |= PD_PRINTTOFILE;
    return IDOK;
  }
  MakeDC();
  Printers()[m_dc->m_hDC].path = m_path;
  return IDOK;
}

void CPrintDialog::MakeDC()
{
  if (m_dc)
    return;
  m_dc = std::make_unique<CDC>();
  NxCreateImageDC(*m_dc, kPageWidth, kPageHeight, RGB(255, 255, 255));
  NxDcSetPrinting(*m_dc, true);
  NxDcSetDeviceCaps(*m_dc, LOGPIXELSX, kDpi);
  NxDcSetDeviceCaps(*m_dc, LOGPIXELSY, kDpi);
  NxDcSetDeviceCaps(*m_dc, HORZRES, kPageWidth);
  NxDcSetDeviceCaps(*m_dc, VERTRES, kPageHeight);
}

HDC CPrintDialog::NxPreviewDC()
{
  MakeDC();
  return m_dc->m_hDC;
}

void NxDefaultPrintContinue(CDC *dc, CPrintInfo *info)
{
  if (dc && info && dc->IsPrinting())
    info->m_bContinuePrinting = info->GetMaxPage() != 0xFFFF || info->m_nCurPage == 1;
}

HDC CPrintDialog::GetPrinterDC() const { return m_dc ? m_dc->m_hDC : nullptr; }

CString CPrintDialog::GetDeviceName() const { return CString("PDF"); }

CPrintInfo::CPrintInfo() : m_pPD(new CPrintDialog(FALSE)) { m_pPD->m_pd.nMaxPage = 0xFFFF; }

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
