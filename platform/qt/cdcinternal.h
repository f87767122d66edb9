// Between the DC and the rest of the Qt side of the layer: the image a DC
// draws into. Declares Qt types only by name.
#pragma once

class CDC;
class QImage;

// The surface of dc (its own image or the bitmap selected into a memory DC); null without one.
QImage *NxDcImage(const CDC &dc);
// Creates the program's QApplication when none exists yet (widgets and fonts need one).
void NxEnsureGuiApp();
// Forgets the decoded pixels of bitmap resources (the tables changed).
void NxForgetDecodedBitmaps();
