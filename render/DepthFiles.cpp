// The files are written by hand where that is short: an uncompressed OpenEXR scanline file
// is a header of named attributes, a table of line offsets and the lines.
#include "render/DepthFiles.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numeric>

namespace {

template <class T> void Put(std::string& out, T value) {
    static_assert(std::endian::native == std::endian::little);
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void Attribute(std::string& out, const char* name, const char* type, const std::string& value) {
    out += name;
    out += '\0';
    out += type;
    out += '\0';
    Put<std::int32_t>(out, static_cast<std::int32_t>(value.size()));
    out += value;
}

std::string Box(int w, int h) {
    std::string b;
    for (const int v : {0, 0, w - 1, h - 1})
        Put<std::int32_t>(b, v);
    return b;
}

bool Encode(const QImage& image, std::string& bytes) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return false;
    bytes.assign(encoded.constData(), static_cast<std::size_t>(encoded.size()));
    return true;
}

} // namespace

std::string ExrFile(int w, int h, const std::vector<std::string>& channels,
                    const std::vector<float>& values) {
    const std::size_t n = channels.size();
    // Readers expect the channels in the order of their names.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return channels[a] < channels[b]; });
    std::string list;
    for (const std::size_t c : order) {
        list += channels[c];
        list += '\0';
        Put<std::int32_t>(list, 2); // FLOAT
        Put<std::uint8_t>(list, 0); // pLinear
        list.append(3, '\0');
        Put<std::int32_t>(list, 1);
        Put<std::int32_t>(list, 1);
    }
    list += '\0';
    std::string out;
    Put<std::uint32_t>(out, 20000630u); // the magic number
    Put<std::uint32_t>(out, 2u);        // version 2, one part, scanlines
    Attribute(out, "channels", "chlist", list);
    Attribute(out, "compression", "compression", std::string(1, '\0'));
    Attribute(out, "dataWindow", "box2i", Box(w, h));
    Attribute(out, "displayWindow", "box2i", Box(w, h));
    Attribute(out, "lineOrder", "lineOrder", std::string(1, '\0'));
    std::string one;
    Put<float>(one, 1.0f);
    Attribute(out, "pixelAspectRatio", "float", one);
    std::string centre;
    Put<float>(centre, 0.0f);
    Put<float>(centre, 0.0f);
    Attribute(out, "screenWindowCenter", "v2f", centre);
    Attribute(out, "screenWindowWidth", "float", one);
    out += '\0';
    const std::size_t lineBytes = 8 + 4 * n * static_cast<std::size_t>(w);
    const std::size_t first = out.size() + 8 * static_cast<std::size_t>(h);
    for (int y = 0; y < h; ++y)
        Put<std::uint64_t>(out, first + static_cast<std::size_t>(y) * lineBytes);
    for (int y = 0; y < h; ++y) {
        Put<std::int32_t>(out, y);
        Put<std::int32_t>(out, static_cast<std::int32_t>(4 * n * static_cast<std::size_t>(w)));
        for (const std::size_t c : order)
            for (int x = 0; x < w; ++x)
                Put<float>(out, values[(static_cast<std::size_t>(y) * w + x) * n + c]);
    }
    return out;
}

bool DepthPng(int w, int h, const std::vector<float>& depth, std::string& bytes) {
    float most = 0.0f;
    for (const float d : depth)
        if (std::isfinite(d))
            most = std::max(most, d);
    const double unit = most > 0.0f ? most / 65535.0 : 1.0;
    QImage image(w, h, QImage::Format_Grayscale16);
    if (image.isNull())
        return false;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float d = depth[static_cast<std::size_t>(y) * w + x];
            row[x] = std::isfinite(d)
                         ? static_cast<std::uint16_t>(std::clamp(std::lround(d / unit), 1L, 65535L))
                         : 0;
        }
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", unit);
    image.setText("depth-unit", text);
    return Encode(image, bytes);
}

bool NormalsPng(int w, int h, const std::vector<float>& normals, std::string& bytes) {
    QImage image(w, h, QImage::Format_RGBX64);
    if (image.isNull())
        return false;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float* n = &normals[3 * (static_cast<std::size_t>(y) * w + x)];
            const bool none = n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f;
            for (int c = 0; c < 3; ++c)
                row[4 * x + c] = none ? 0
                                      : static_cast<std::uint16_t>(std::clamp(
                                            std::lround((n[c] + 1.0) / 2.0 * 65535.0), 0L, 65535L));
            row[4 * x + 3] = 65535;
        }
    }
    return Encode(image, bytes);
}
