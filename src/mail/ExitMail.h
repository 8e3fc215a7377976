#pragma once

class TThTimeRecorder;

// The mail part of ending the program, run by the closing work while the caller holds the
// recorder's mail lock: the queued notices go out on one connection, or are all recorded as
// failed when the server cannot be reached; then the connection is closed. A failure is traced,
// never raised, so the closing work goes on to save the data file.
void SendStampMailAtExit(TThTimeRecorder& recorder);
