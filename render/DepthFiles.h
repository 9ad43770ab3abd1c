// Depth and normal pictures beside a frame: OpenEXR with 32-bit floats, or 16-bit PNG.
#pragma once

#include <string>
#include <vector>

// An OpenEXR file (one part, scanlines, ZIP, 32-bit float channels) of `w` x `h` pixels:
// `channels` names the values of each pixel in the order `values` holds them, pixel after pixel,
// row by row from the top. False with the library's reason in `error` when it cannot be made.
bool ExrFile(int w, int h, const std::vector<std::string>& channels,
             const std::vector<float>& values, std::string& bytes, std::string& error);

// A 16-bit grey PNG of a depth picture: 0 where there is no surface, else the depth in steps
// of the unit written to the file's text "depth-unit" (the largest depth is 65535 steps).
bool DepthPng(int w, int h, const std::vector<float>& depth, std::string& bytes);

// A 16-bit RGB PNG of unit normals: each component c as (c + 1) / 2 of 65535; 0 0 0 where there
// is no surface.
bool NormalsPng(int w, int h, const std::vector<float>& normals, std::string& bytes);
