// Ties the layer's message queue to Qt's event loop (no Qt types here).
#pragma once

// Creates the Qt application object when there is none yet (tests, tools;
// programs create their own first) and installs the Qt queue driver. Without
// a display it selects Qt's offscreen platform. Safe to call repeatedly.
void NxQtEnsureApplication();

// Installs the driver that runs Qt's event loop for the queue: socket
// notifiers and window events are fetched while a loop of ours pumps or waits,
// and queued messages are delivered from inside Qt's own loops (a dialog's).
void NxQtInstallQueueDriver();
