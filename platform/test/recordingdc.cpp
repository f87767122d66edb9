/*
 * Gives the DC an image to draw on, switches recording on and answers a test's questions by
 * filtering the recorded list. The filters return copies, so later drawing or a Clear does not
 * change a result already taken.
 */
#include "platform/test/recordingdc.h"

#include <cstdlib>

CRecordingDC::CRecordingDC(int width, int height, COLORREF background, bool realFont)
{
  NxCreateImageDC(*this, width, height, background);
  SetBkColor(background);
  if (!realFont)
    NxDcSetFixedMetrics(*this, kCharWidth, kCharHeight);
  NxDcSetRecording(*this, true);
}

std::vector<NxDcOp> CRecordingDC::OpsOf(int kind) const
{
  std::vector<NxDcOp> out;
  for (const NxDcOp &op : Ops())
    if (op.kind == kind)
      out.push_back(op);
  return out;
}

std::vector<NxDcOp> CRecordingDC::Pictures() const
{
  std::vector<NxDcOp> out;
  for (const NxDcOp &op : Ops()) {
    if (op.kind != NxDcOp::kBlit || op.bitmap.IsEmpty())
      continue;
    // The mask pass (SRCAND) of a transparent blit is followed by its picture
    // pass (SRCPAINT) at the same place: keep one.
    if (!out.empty() && out.back().rop == SRCAND && op.rop == SRCPAINT && out.back().rect == op.rect &&
        out.back().bitmap == op.bitmap) {
      // The kept entry now has SRCPAINT as its rop, so another SRCPAINT after it counts as a new
      // picture.
      out.back() = op;
      continue;
    }
    out.push_back(op);
  }
  return out;
}

std::vector<CString> CRecordingDC::PictureNames() const
{
  std::vector<CString> names;
  for (const NxDcOp &op : Pictures())
    names.push_back(op.bitmap);
  return names;
}

CString CRecordingDC::SavePng(const char *fileName) const
{
  const char *dir = getenv("NX_TEST_BINARY_DIR");
  // An empty variable counts as unset; otherwise the path would begin at the root folder.
  CString path = CString(dir && *dir ? dir : ".") + "/" + fileName;
  return NxDcSavePng(*this, path) ? path : CString();
}
