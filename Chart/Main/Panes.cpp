#include "Panes.h"

CSceneView* gSceneView = nullptr;
CTimeline* gTimeline = nullptr;
CTabPanel* gTabPanel = nullptr;
CPaneHooks* gPaneHooks = nullptr;
