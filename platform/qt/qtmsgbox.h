// The on-screen message-box service: AfxMessageBox as a modal QMessageBox.
#pragma once

// Installs it as the message-box service; programs call this at start-up.
// Tests install NxScriptedMessageBoxes instead, so no box ever waits for a click.
void NxQtInstallMessageBoxService();
