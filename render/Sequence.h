// Numbered sequences of frames: where the camera is in each frame (an orbit, or keyframes
// interpolated), which frames a run draws, and what each one's file is called. Every frame
// is a job of its own: its camera follows from its number alone, so any split of a sequence
// between processes or machines draws the same pictures.
#pragma once

#include "transform/CameraState.h"

#include <optional>
#include <string>
#include <vector>

// One keyframe: where it lies in the sequence, and the values it sets. A value a keyframe
// leaves out takes the command line's.
struct CameraKey {
    double frame = 0.0;
    std::optional<double> yaw, pitch, roll, distance, zoom;
    std::optional<double> aim[3];
    std::optional<int> projection;
};

struct Orbit {
    double fromYaw = 0.0, toYaw = 0.0;
    std::optional<double> pitch, distance;
};

// A camera path over `frames` frames.
struct CameraPath {
    int frames = 0;
    std::optional<Orbit> orbit;
    std::vector<CameraKey> keys; // in frame order
};

// The camera and aim of frame `index` (0-based): the orbit's yaw evenly from its start to its
// end (the end is where frame `frames` would be, so that a whole turn loops without a repeated
// frame), or the keyframes interpolated linearly in every value, angles the short way round,
// the projection kind taken from the last keyframe at or before the frame. `camera` and
// `aim` come in as the command line sets them.
void CameraAtFrame(const CameraPath& path, int index, CameraState& camera, int aim[3],
                   bool& distanceSet);

// Reads keyframes from CSV (a header line naming the columns: frame or time, yaw, pitch,
// roll, distance, aim_x, aim_y, aim_z, zoom, projection; any subset after the first) or from
// JSON (an array of objects with those keys, or an object whose "keyframes" is one). A time
// becomes a frame at `fps` frames a second. On failure `error` says where and what.
bool ParseKeyframes(const std::string& text, const std::string& name, double fps,
                    std::vector<CameraKey>& keys, std::string& error);

// "A-B" (0-based, both ends drawn) or "A" alone.
bool ParseFrameRange(const std::string& text, int& first, int& last);

// "X,Y" or "X,Y,PITCH" or "X,Y,PITCH,DISTANCE".
bool ParseOrbit(const std::string& text, Orbit& orbit);

// The name of frame `index` from a pattern with one %d conversion (flags 0, width), e.g.
// "out-%04d.png"; "%%" stands for "%". False where the pattern has no conversion, more than
// one, or another one.
bool FrameFileName(const std::string& pattern, int index, std::string& name);
