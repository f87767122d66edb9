// The resources of the wizard sheets every wizard shares: the home page of
// the object wizards (template 1418), the wizards' caption and the pictures
// at the left edge of the wizard pages ("PICTURE_GENERAL", "PICTURE_MACHWIZ",
// "PICTURE_GWWIZ", "PICTURE_NETWIZ", "PICTURE_ADTR", "PICTURE_SGROUP").
#pragma once

// Adds them unless a table already has them. Once or more per process.
void NxAddWizardResources();
// The name of one of those pictures drawn at width x height pixels, so that
// it fills a page's picture control whole (made once per size); name itself
// for any other bitmap.
const char *NxWizardPictureAt(const char *name, int width, int height);

// Where the picture of a wizard page goes, in dialog units; the pages' own
// controls start right of it.
enum : short { NX_WIZ_PAGE_W = 274, NX_WIZ_PAGE_H = 125, NX_WIZ_PICTURE_W = 64, NX_WIZ_TEXT_X = 70 };
