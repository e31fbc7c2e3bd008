#include "Panes.h"

// The panes define their own pointers beside their classes.
CPaneHooks* gPaneHooks = nullptr;
