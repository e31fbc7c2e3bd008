// Start-up and teardown of the desktop program, in their fixed order.
#pragma once

// Starts the layer (loading the settings), makes the show and the main window. False when the
// window could not be made (a message was shown and everything made so far is gone again).
bool StartProgram();
// Deletes the main window (saving the settings), the show, ends the layer (saving again) and
// closes any background movie.
void EndProgram();
// StartProgram, the event loop until the quit event, EndProgram. Returns the exit status.
int RunProgram();
