// What the mouse and the control dialogs do to the camera, as functions of the camera state and
// the aim point: the view and the dialogs only turn events into these calls and redraw.
#pragma once

#include "transform/CameraState.h"

struct Vertex;
class CScena;

// The drawing a scene starts in: a model from another program in its own look, a scene of
// the program's own (and anything without faces) in surfaces.
int StartModel(const CScena& scene);

// The pitch the camera starts with and returns to: level with the aim point.
inline constexpr float kStartPitch = PROJ_HALF_PI;

// A left drag by (dx, dy) pixels: dx / 400 radians onto the yaw, dy / 400 off the pitch.
void DragOrbit(CameraState& camera, int dx, int dy);
// A right drag by dy pixels: twice as many model units onto the distance.
void DragDistance(CameraState& camera, int dy);

// The camera position dialog's steps: 0.2 radians, 50 model units.
enum class CameraAngle { Yaw, Pitch, Roll };
void StepAngle(CameraState& camera, CameraAngle angle, int sign);
void StepDistance(CameraState& camera, int sign);
// Its "Reset": angles and distance as at the start; projection, zoom and model stay.
void ResetPosition(CameraState& camera);

// The camera aim dialog's steps: 30 model units along one axis (0 x, 1 y, 2 z).
void StepAim(Vertex& aim, int axis, int sign);
// Its "Reset": the aim back on the scene's centre.
void ResetAim(CScena& scene);

// The lens dialog: a projection kind, the zoom slider, and "Reset" to linear perspective.
void ChooseProjection(CameraState& camera, int kind);
void SetZoom(CameraState& camera, int zoom);
void ResetLens(CameraState& camera);

// The habits of other viewers, on top of the moves above.

// The distance at which the whole box of the scene's vertices, seen from the camera's
// direction about `aim`, lies in front of the camera and inside a `width` x `height` picture
// of the camera's projection, a margin from its edges; the smallest such distance, at least
// 10. Kinds 6 and 7 see all around: they are framed as the fisheye of their zoom frames.
int FramingDistance(const CameraState& camera, const CScena& scene, const Vertex& aim, int width,
                    int height);
// Frames the scene from where the camera looks: the aim on the middle of its box, the
// distance as FramingDistance gives it. The direction, projection and zoom stay.
void FrameScene(CameraState& camera, CScena& scene, int width, int height);
// The view a model from another program opens at: the start angles, then framed.
void StartView(CameraState& camera, CScena& scene, int width, int height);

// One notch of the mouse wheel (or the + and - keys): `notches` > 0 moves the camera nearer,
// a fixed share of the way to the eye's point of view at a time, < 0 farther.
void WheelDistance(CameraState& camera, int notches);
// A pan by (dx, dy) pixels from where a drag began: the aim point moves in the view plane so
// that the scene at the aim's depth follows the mouse. `startAim` is the aim at the drag's
// start; the result goes to `aim`.
void PanAim(const CameraState& camera, const Vertex& startAim, int dx, int dy, Vertex& aim);
// An arrow key turns the camera as a drag of this many pixels does.
inline constexpr int kArrowKeyPixels = 20;
