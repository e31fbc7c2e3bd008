// The "Make Movie Options" form on the scene view.
#pragma once

#include "MakeMovieCommand.h"

class CWindow;

// Runs the form at (50, 50) of host with the values in place: 1 for OK, 0 for Cancel.
int RunMovieOptionsForm(CWindow* host, MovieFormValues& values);
