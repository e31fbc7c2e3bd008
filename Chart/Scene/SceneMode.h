// The scene view's three mouse modes, in the order of the control strip's mode switch.
#pragma once

enum MouseMode : int { kModeMove = 0, kModeSpin = 1, kModeEditData = 2 };
