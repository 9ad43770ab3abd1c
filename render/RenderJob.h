// One frame of a scene file as the renderer draws it, shared by the program and its tests.
#pragma once

#include "render/RenderOptions.h"
#include "scene/Scena.h"

#include <QImage>

#include <string>

// Applies the display settings and aim point of `options` to a loaded scene, and the view size
// to the frame globals. A model from another program without --distance, and any scene with
// --frame, is framed: the whole of it in the picture (the camera's distance set in
// `options`), aimed at the middle of its box unless --aim says otherwise.
void ApplyRenderOptions(CScena& scene, RenderOptions& options);

std::string RenderSvg(CScena& scene, RenderOptions& options);

// Needs a QGuiApplication for the text of the overlays. `straightforward` draws the plain
// way, the picture the faster drawing must equal.
QImage RenderRaster(CScena& scene, RenderOptions& options, bool straightforward = false);
