// Small rules of a session's setup that need no window: the name of the
// per-login setup file and the top of the chart's Y axis.
#pragma once

#include <string>

// "<user>_<server>_rtm_setup.C", the file name alone. Every byte of user
// and server other than a letter, a digit, ".", "-" or "_", and a "." at the
// start of either, becomes "_", so that no login can move the file elsewhere.
std::string FlowatchSetupFileName(const char *user, const char *server);

// The Y maximum for a quantity ("bytes-per-second", "packets-per-second",
// "compression-rate") and direction ("inbound", "outbound", "eitherbound")
// from the interface's two rates: 100 for line utilisation, packets as the
// rate / 40, bytes as the rate; 0 for anything else.
int FlowatchComputeYMax(int inboundRate, int outboundRate, const char *yValue, const char *direction);
