#include "MovieOptionsForm.h"

// Until the form builder is in, the stored options are taken as they are.
int RunMovieOptionsForm(CWindow*, MovieFormValues&) { return 1; }
