// A DC for tests: draws into an image of its own and records every call
// (texts, fills, lines, blits with the bitmap they copied, measurements), with
// fixed character metrics by default so that expected positions are exact.
#pragma once

#include <vector>

#include "platform/qt/cdc.h"

class CRecordingDC : public CDC {
public:
  // Every character kCharWidth x kCharHeight unless realFont.
  static constexpr int kCharWidth = 6;
  static constexpr int kCharHeight = 12;

  explicit CRecordingDC(int width = 240, int height = 40, COLORREF background = RGB(255, 255, 255),
                        bool realFont = false);

  const std::vector<NxDcOp> &Ops() const { return NxDcOps(*this); }
  void Clear() { NxDcSetRecording(*this, true); }
  std::vector<NxDcOp> OpsOf(int kind) const;
  std::vector<NxDcOp> Texts() const { return OpsOf(NxDcOp::kText); }
  // Blits onto this DC that copy a named bitmap, one per picture: the mask
  // and picture passes of a transparent blit count once (the last pass).
  std::vector<NxDcOp> Pictures() const;
  // Names of the pictures in drawing order.
  std::vector<CString> PictureNames() const;
  int Measurements() const { return int(OpsOf(NxDcOp::kMeasure).size()); }

  void SetPrinting(bool printing) { NxDcSetPrinting(*this, printing); }
  void SetCaps(int index, int value) { NxDcSetDeviceCaps(*this, index, value); }
  // Saves the picture under the build folder (NX_TEST_BINARY_DIR, else the
  // current folder) and returns the path, or "" on failure.
  CString SavePng(const char *fileName) const;
};
