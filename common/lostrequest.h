// The request that found its session's connection gone: what the work
// that sent it says of it is worded by its subject.
#pragma once

#include <string>

// The subject of the last request a session sent, or tried to send, whose
// connection went before its answer ("" before any).
const std::string &NxLostRequestSubject();
void NxNoteLostRequest(const char *subject);
// The subject of the last request a session sent: while its answer is
// awaited, the request the connection's close cuts.
const std::string &NxLastSentSubject();
