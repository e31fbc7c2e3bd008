#include "Panes.h"

// The scene view and the timeline define their own pointers beside their classes.
CTabPanel* gTabPanel = nullptr;
CPaneHooks* gPaneHooks = nullptr;
