// Small conversions every reader of a model's look needs, the same way in the program and in
// the import process (header only, so that the import process links nothing more).
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

// A colour channel as files write it (sRGB-encoded, 0..1) to the linear value the renderer
// multiplies with: the sRGB transfer function, IEC 61966-2-1. What is no number is 0.
inline float SrgbToLinear(float c) {
    if (!(c > 0.0f))
        return 0.0f;
    if (c >= 1.0f)
        return 1.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// A channel of 0..1 as a byte, rounded; what lies outside is clamped and what is no number is 0.
inline std::uint8_t ChannelByte(double c) {
    if (!(c > 0.0))
        return 0;
    if (c >= 1.0)
        return 255;
    return static_cast<std::uint8_t>(c * 255.0 + 0.5);
}

// The file a model names for something that belongs to it (a material library, a texture), as
// a path beside the model at `modelPath`. Names are relative to the model's folder; Windows
// separators are taken as such, since models travel between systems; an absolute name (from
// the machine the model was made on) is taken as its last part, lying beside the model, where
// such files end up when a model is copied.
inline std::string BesideModel(std::string_view modelPath, std::string_view name) {
    std::string n(name);
    for (char& c : n)
        if (c == '\\')
            c = '/';
    const bool absolute = !n.empty() && (n[0] == '/' || (n.size() > 1 && n[1] == ':'));
    if (absolute)
        n.erase(0, n.find_last_of("/:") + 1);
    const std::size_t slash = modelPath.rfind('/');
    if (slash == std::string_view::npos)
        return n;
    return std::string(modelPath.substr(0, slash + 1)) + n;
}
