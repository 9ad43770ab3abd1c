// OpenEXR goes through the library into memory: the bytes then reach the disk the way every
// other output does, never as a half-written file.
#include "render/DepthFiles.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <ImfStdIO.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>

namespace {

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

bool ExrFile(int w, int h, const std::vector<std::string>& channels,
             const std::vector<float>& values, std::string& bytes, std::string& error) {
    try {
        // ZIP: lossless, and on these pictures (runs of infinity, flat normals) smaller than PIZ.
        Imf::Header header(w, h);
        header.compression() = Imf::ZIP_COMPRESSION;
        const std::size_t n = channels.size();
        const std::size_t pixel = n * sizeof(float);
        Imf::FrameBuffer frame;
        // The slices read the interleaved values in place; the library writes no pixel through
        // them.
        char* base = const_cast<char*>(reinterpret_cast<const char*>(values.data()));
        // One slice per channel over the same interleaved array: with 4 channels a pixel is 16
        // bytes, channel 2 starts at byte 8 and a row is 16 * w bytes. Slices and header channels
        // are matched by name, so the order in `channels` only has to agree with `values`.
        for (std::size_t c = 0; c < n; ++c) {
            header.channels().insert(channels[c], Imf::Channel(Imf::FLOAT));
            frame.insert(channels[c], Imf::Slice(Imf::FLOAT, base + c * sizeof(float), pixel,
                                                 pixel * static_cast<std::size_t>(w)));
        }
        Imf::StdOSStream stream;
        {
            // The inner scope ends the file before the stream is read: its destructor goes back to
            // fill in the table of line offsets, which the bytes would otherwise lack.
            Imf::OutputFile file(stream, header);
            file.setFrameBuffer(frame);
            file.writePixels(h);
        }
        bytes = stream.str();
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

bool DepthPng(int w, int h, const std::vector<float>& depth, std::string& bytes) {
    // Only finite depths count, since a single infinity (no surface) would make the unit infinite.
    // With no positive depth the unit is 1, which keeps the division below defined.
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
            // The lower bound of 1 keeps a very near surface apart from 0, the mark for none. With
            // a largest depth of 13107 the unit is 0.2: depth 1 becomes 5, and 0.05 rounds to 0
            // but is stored as 1.
            row[x] = std::isfinite(d)
                         ? static_cast<std::uint16_t>(std::clamp(std::lround(d / unit), 1L, 65535L))
                         : 0;
        }
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", unit);
    // Set before encoding, as the text is written along with the picture; a reader multiplies the
    // pixels by it to get depths back.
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
            // A zero vector marks a pixel without surface and needs its own case: the formula
            // would turn each 0 into 32768. A unit normal cannot come out as 0 0 0, since that
            // takes -1 in all three components.
            const bool none = n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f;
            for (int c = 0; c < 3; ++c)
                row[4 * x + c] = none ? 0
                                      : static_cast<std::uint16_t>(std::clamp(
                                            std::lround((n[c] + 1.0) / 2.0 * 65535.0), 0L, 65535L));
            // The format has four 16-bit values per pixel and requires the unused fourth to be
            // fully opaque.
            row[4 * x + 3] = 65535;
        }
    }
    return Encode(image, bytes);
}
