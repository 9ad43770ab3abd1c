/*
 * Turns a loaded scene and its options into one picture, either an SVG document or an RGB32 image,
 * both through the same DrawFrame call. ApplyRenderOptions has to run before either of them: it
 * copies the display settings and aim into the scene, may replace the camera's distance in the
 * options, and sets the screen-size globals.
 */
#include "render/RenderJob.h"

#include "scene/MessageBox.h"
#include "surface/RasterSurface.h"
#include "surface/SvgSurface.h"
#include "view/CameraMoves.h"
#include "view/DrawFrame.h"

void ApplyRenderOptions(CScena& scene, RenderOptions& o) {
    scene.m_nLight = o.light;
    scene.m_nColour = o.colour;
    scene.m_nBackground = o.background;
    if (o.aim) {
        scene.m_aim.x = (*o.aim)[0];
        scene.m_aim.y = (*o.aim)[1];
        scene.m_aim.z = (*o.aim)[2];
    }
    if (o.frame && !o.aim)
        scene.m_aim = BoxMiddle(scene);
    // FramingDistance is handed scene.m_aim, so the aim has to be settled before this line.
    if (o.frame || (scene.m_bImported && !o.distanceGiven))
        o.camera.m_nDistance = FramingDistance(o.camera, scene, scene.m_aim, o.width, o.height);
    g_nScreenWidth = o.width;
    g_nScreenHeight = o.height;
}

std::string RenderSvg(CScena& scene, RenderOptions& o) {
    FrameBrushes brushes;
    SvgSurface surface(o.width, o.height);
    DrawFrame(&surface, o.camera, scene, o.aimOverlay, o.readout, o.lensOutline);
    return surface.Document();
}

QImage RenderRaster(CScena& scene, RenderOptions& o, bool straightforward) {
    QImage image(o.width, o.height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::black);
    FrameBrushes brushes;
    {
        RasterSurface surface(image, straightforward);
        DrawFrame(&surface, o.camera, scene, o.aimOverlay, o.readout, o.lensOutline);
    } // the surface carries out what it collected as it ends
    return image;
}
