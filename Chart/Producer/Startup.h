// Start-up and teardown of the desktop program, in their fixed order.
#pragma once

class CPaneHooks;

// Starts the layer (loading the settings), makes the show and the main window with its panes.
// panes replaces the program's own panes (null: the scene view, timeline and control strip).
// False when the window could not be made (a message was shown and everything made so far is
// gone again).
bool StartProgram(CPaneHooks* panes = nullptr);
// Deletes the main window (saving the settings), the show, ends the layer (saving again) and
// closes any background movie.
void EndProgram();
// StartProgram, the event loop until the quit event, EndProgram. Returns the exit status.
int RunProgram();
