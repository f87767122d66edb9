// Between the DC and the rest of the Qt side of the layer: the image a DC
// draws into. Declares Qt types only by name.
#pragma once

class CDC;
class QImage;

// The surface of dc (its own image or the bitmap selected into a memory DC); null without one.
QImage *NxDcImage(const CDC &dc);
// The whole sheet of paper of a printer DC's page as it is now: white, the
// DC's drawing inside the margins.
QImage NxPrinterPaper(const CDC &printer);
// Creates the program's QApplication when none exists yet (widgets and fonts need one).
void NxEnsureGuiApp();
// Forgets the decoded pixels of bitmap resources (the tables changed).
void NxForgetDecodedBitmaps();
// Whether a colour pixel (0xAARRGGBB) stays white in a picture's one-bit
// form: the light colours (white, silver, yellow, aqua) do, the dark ones
// and the full colours go black, so a picture keeps its shapes on paper
// instead of becoming a black block.
inline bool NxMonoIsWhite(unsigned int rgb)
{
  unsigned r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return 299 * r + 587 * g + 114 * b >= 160 * 1000;
}
