// The bus answers a viewer's main frame gives the same way in every program.
#pragma once

#include "common/viewerbus.h"

class CFrameWnd;

// Handlers whose activation restores frame when it is iconic and brings it
// forward, and whose modified question asks the frame's active document; the
// program fills in the close and container-dead answers of its own.
CNxViewerBus::Handlers NxFrameBusHandlers(CFrameWnd *frame);
