// The settings that place the camera and choose how the scene is drawn.
#pragma once

#include "transform/ViewTransform.h"

struct CameraState {
    float m_fYaw = 0.0f;           // radians
    float m_fPitch = PROJ_HALF_PI; // radians; level with the aim point
    float m_fRoll = 0.0f;          // radians
    int m_nDistance = 1000;        // model units
    int m_nProjection = PK_LINEAR; // a ProjectionKind
    int m_nZoom = 200;
    int m_nModel = 2;       // 1 wire, 3 the model's own look, anything else filled surfaces
    int m_nLookSamples = 4; // samples per pixel of the model's own look
    // When positive, the zoom of kinds 6, 7 and 9 instead of m_nZoom (see CViewTransform).
    double m_dPanoramaZoom = 0.0;
    FisheyeLens m_lens;                   // kind 8's lens
    double m_dFisheyeReach = PANORAMA_PI; // kind 9's largest angle (see CViewTransform)
};
