// A calibrated fisheye lens from the command line ("kb:fx,fy,cx,cy,k1,k2,k3,k4") or from a
// calibration file: OpenCV's YAML or XML (cv::FileStorage, as cv::fisheye::calibrate's
// results are usually written) or a ROS camera_info YAML with the equidistant model.
#pragma once

#include "transform/ViewTransform.h"

#include <string>

bool ParseLensText(const std::string& text, FisheyeLens& lens);
// `name` names the file in messages.
bool ParseLensFile(const std::string& text, const std::string& name, FisheyeLens& lens,
                   std::string& error);
