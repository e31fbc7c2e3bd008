// The sample show of examples/ (three data sets of five values, bars, lit, no anti-aliasing of
// its own) at an anti-aliasing level, drawn off-screen at width by height; null without OpenGL.
#pragma once

#include "Chart/Doc/Show.h"
#include "Common/OpenGL/GLRenderer.h"

#include <memory>

inline std::unique_ptr<CShow> SampleShow(int width, int height, int antiAliasing) {
  auto show = std::make_unique<CShow>();
  FileSpec sample;
  if (!sample.SetPath(PV_SOURCE_DIR "/examples/sample.pvn") || !show->LoadShowFile(sample, false))
    return nullptr;
  show->aspectRatio = 0.75f;
  show->settings.antiAliasing = antiAliasing;
  show->MakeRenderer(nullptr);
  if (!show->renderer->IsReady())
    return nullptr;
  show->renderer->SetViewAndProjection(width, height, 0, 0);
  return show;
}
