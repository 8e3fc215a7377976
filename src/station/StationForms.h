#pragma once

// Creates every window of the program once, hidden, in the order the program relies on: the
// station first (its creation runs the start-up, before any other window exists), then the
// backdrop, the administrator window and the dialogs. Each window's global reference is set,
// and each window but the backdrop belongs to the window that opens it: the password prompt
// and the administrator window to the station, the administrator window's dialogs to it, the
// preview to the print dialog.
void CreateStationForms();
// Destroys the windows again, the station last: its destruction runs the exit work.
void DestroyStationForms();
// Leaves the application's event loop once the station says that the program ends, without
// closing the windows first: closing the station asks whether to end, and the program that
// said it ends asks nothing more.
void EndEventLoopOnProgramEnding();
