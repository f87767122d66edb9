// The status view's printing (Ctrl+P): what the view shows, whole, never
// smaller than the screen shows it. The details list prints as its group
// strip, its column titles and its rows at the screen's size; a list wider
// than the page goes on in strips of its columns, each later strip headed
// by the modules' names, the pages of one set of rows side by side before
// the next rows. The column titles head every page. The icon view prints
// its tiles in rows that fit the page, as the view lays them out across its
// own width. Neither is cut at the right.
#include <algorithm>
#include <cstdint>

#include "common/latework.h"
#include "common/nxsession.h"
#include "nodeboard/ssdoc.h"
#include "nodeboard/ssview.h"
#include "platform/core/apphooks.h"
#include "platform/core/clock.h"
#include "platform/core/msgbox.h"
#include "platform/qt/afxids.h"
#include "platform/qt/heldwait.h"
#include "platform/qt/print.h"

namespace {

// Heights of the list's rows and of its column titles when it shows none.
constexpr int kDefaultRowHeight = 17;
constexpr int kDefaultHeadingHeight = 20;

}  // namespace

void CSsView::listMetrics(int *rowHeight, int *headingHeight)
{
  *rowHeight = kDefaultRowHeight;
  *headingHeight = kDefaultHeadingHeight;
  CRect row;
  if (m_list.GetItemCount() > 0 && m_list.GetItemRect(0, &row, LVIR_BOUNDS) && row.Height() > 0) {
    *rowHeight = row.Height();
    int heading = row.top + m_list.GetTopIndex() * row.Height();
    if (heading > 0)
      *headingHeight = heading;
  }
}

int CSsView::listWidth()
{
  int total = 0;
  for (int c = 0; c < m_list.GetColumnCount(); ++c)
    total += m_list.GetColumnWidth(c);
  return std::max(1, total);
}

// While the connection is out the view knows no module's status: a job
// would be blank sheets. The person is told instead, and nothing is printed.
bool CSsView::toldNothingToPrint()
{
  if (m_host->IsConnected())
    return false;
  AfxMessageBox("The connection to the server is lost: the modules' statuses are not known until the viewer has "
                "logged in again. Nothing was printed.",
                MB_OK | MB_ICONEXCLAMATION);
  return true;
}

// The statuses that a reload taken in just now asked for (a login again or
// another administrator's change while the Print dialog stood): the pages
// wait for them as the list does, no longer than a request waits for its
// answer. Exit and the main window's close end the wait, and the job with
// it: false then.
bool CSsView::waitForStatuses()
{
  CSsDoc *doc = GetDocument();
  CNxSession *session = GetSession();
  if (!doc || !session || doc->OutstandingFetches() == 0)
    return true;
  NxInputHold hold;
  hold.AdmitCommand(ID_APP_EXIT);
  hold.AdmitFrameClose(AfxGetMainWnd());
  const int64_t deadline = NxNowMs() + int64_t(session->GetReplyTimeout()) * 1000;
  while (doc->OutstandingFetches() > 0 && m_host->IsConnected() && NxNowMs() < deadline &&
         NxHeldWaitStep(deadline)) {
  }
  if (hold.Ended())
    return false;
  NxRunLateWorkNow();
  return true;
}

BOOL CSsView::OnPreparePrinting(CPrintInfo *info)
{
  if (toldNothingToPrint() || !DoPreparePrinting(info))
    return FALSE;
  // The pages show what the person printed: the statuses and modules that
  // came while the Print dialog stood (a reconnection's, an update's) are
  // taken in before the job is laid out, not left waiting behind it. A
  // close while it stood leaves nothing to print.
  NxRunLateWorkNow();
  if (!waitForStatuses())
    return FALSE;
  return toldNothingToPrint() ? FALSE : TRUE;
}

void CSsView::OnBeginPrinting(CDC *dc, CPrintInfo *info)
{
  // The page's scale and how much of the view each page holds: the whole
  // job is laid out once, so the dialog's range and the preview know the
  // pages.
  int pageHeight = 0;
  int count = 0;
  m_printStrips.assign(1, NxPrintStrip{});
  if (m_details) {
    m_printScale = NxPrintScaleReadable(dc, listWidth(), false);
    pageHeight = m_printScale.ToLogical(dc->GetDeviceCaps(VERTRES));
    m_printStrips = NxPrintStrips(m_list.ColumnWidths(), m_printScale.ToLogical(dc->GetDeviceCaps(HORZRES)));
    int rowHeight = 0, heading = 0;
    listMetrics(&rowHeight, &heading);
    m_printPerPage = std::max(1, (pageHeight - CSsGroupHeader::kHeight - heading) / rowHeight);
    count = m_list.GetItemCount();
  } else {
    // At the size the tiles have on the screen, as many across as the
    // page's width holds (the view's own rule for its client area).
    m_printScale = NxPrintScaleToWidth(dc, kTileWidth, true);
    int across = m_printScale.ToLogical(dc->GetDeviceCaps(HORZRES));
    m_printTilesPerRow = std::max(1, across / kTileWidth);
    if (across < kTileWidth)
      m_printScale = NxPrintScaleToWidth(dc, kTileWidth, false);
    pageHeight = m_printScale.ToLogical(dc->GetDeviceCaps(VERTRES));
    int tileRows = std::max(1, pageHeight / std::max(1, TileHeight()));
    m_printPerPage = tileRows * m_printTilesPerRow;
    count = GetDocument() ? GetDocument()->Table().DisplayCount() : 0;
  }
  if (!m_host->IsConnected())
    count = 0;
  int64_t pages = std::max(1, (count + m_printPerPage - 1) / m_printPerPage) * int64_t(m_printStrips.size());
  if (info)
    info->SetMaxPage(UINT(std::min<int64_t>(pages, 0xFFFE)));
}

void CSsView::OnPrepareDC(CDC *dc, CPrintInfo *info)
{
  CScrollView::OnPrepareDC(dc, info);
  // A close between the pages: the pages still to come are not known, and
  // the job stops there rather than going on blank.
  if (dc->IsPrinting() && info && !m_host->IsConnected()) {
    info->m_bContinuePrinting = FALSE;
    info->m_bNxPageNotKnown = TRUE;
    return;
  }
  if (dc->IsPrinting() && info)
    NxPrintMapPage(dc, m_printScale);
}

void CSsView::OnPrint(CDC *dc, CPrintInfo *info)
{
  int page = info ? int(info->m_nCurPage) : 1;
  if (!m_host->IsConnected() || page < 1)
    return;
  // The strips of one set of rows follow each other, then the next rows.
  if (m_printStrips.empty())
    m_printStrips.assign(1, NxPrintStrip{0, listWidth(), 0});
  const int strips = int(m_printStrips.size());
  int first = (page - 1) / strips * m_printPerPage;
  if (m_details)
    printRows(dc, first, first + m_printPerPage, m_printStrips[size_t((page - 1) % strips)]);
  else
    printTiles(dc, first, first + m_printPerPage);
}

void CSsView::printRows(CDC *dc, int first, int end, const NxPrintStrip &strip)
{
  int width = strip.Width();
  int rowHeight = 0, heading = 0;
  listMetrics(&rowHeight, &heading);
  m_header.Draw(dc, CRect(0, 0, width, CSsGroupHeader::kHeight), strip);
  int top = CSsGroupHeader::kHeight;
  m_list.DrawHeading(dc, CRect(0, top, width, top + heading), &strip);
  top += heading;
  end = std::min(end, m_list.GetItemCount());
  // From the last row up: a row's line along its bottom, scaled to the
  // page's dots, may fall on the next row's first dot, and the next row's
  // fill must not cover it.
  for (int row = end - 1; row >= first; --row) {
    int rowTop = top + (row - first) * rowHeight;
    m_list.DrawRow(dc, row, CRect(0, rowTop, width, rowTop + rowHeight), false, &strip);
  }
}

void CSsView::printTiles(CDC *dc, int first, int end)
{
  end = std::min(end, GetDocument()->Table().DisplayCount());
  // The tiles' font at its size on the screen: the page scales it with them.
  CFont font;
  font.CreatePointFont(80, "MS Sans Serif", nullptr);
  CFont *oldFont = dc->SelectObject(&font);
  for (int i = first; i < end; ++i) {
    int at = i - first;
    DrawTile(dc, i, (at % m_printTilesPerRow) * kTileWidth, (at / m_printTilesPerRow) * TileHeight(), false);
  }
  dc->SelectObject(oldFont);
}
