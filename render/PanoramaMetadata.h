// The XMP panorama description ("GPano") that 360-degree viewers look for in an
// equirectangular image, and its place in PNG and JPEG files.
#pragma once

#include <string>

// The XMP packet for an image of `width` x `height` pixels drawn in the equirectangular
// projection with `zoom` pixels per radian about the centre (cx, cy). Empty when the image
// reaches beyond the sphere, which the description cannot express.
std::string PanoramaXmp(int width, int height, double zoom, int cx, int cy);

// Puts the packet into an encoded PNG (an iTXt chunk after the header) or JPEG (an APP1
// segment after the start, and after a JFIF segment when there is one). False when the
// bytes are not a file of that kind.
bool AddXmpToPng(std::string& png, const std::string& xmp);
bool AddXmpToJpeg(std::string& jpeg, const std::string& xmp);
