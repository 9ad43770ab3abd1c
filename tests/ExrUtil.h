// OpenEXR files read back as another program reads them: through the library, by channel name.
#pragma once

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfStdIO.h>

#include <string>
#include <vector>

struct ExrPicture {
    Imath::Box2i window; // the data window
    int w = 0, h = 0;
    std::vector<std::string> channels;      // as the file lists them
    std::vector<bool> floats;               // whether each is stored as 32-bit float
    std::vector<std::vector<float>> planes; // each channel's values, row by row from the top
    float At(std::size_t channel, int x, int y) const {
        return planes[channel][static_cast<std::size_t>(y) * w + x];
    }
};

// The whole of an in-memory OpenEXR file; throws what the library throws.
inline ExrPicture ReadExr(const std::string& bytes) {
    Imf::StdISStream stream;
    stream.str(bytes);
    Imf::InputFile file(stream);
    const Imath::Box2i window = file.header().dataWindow();
    ExrPicture p;
    p.window = window;
    p.w = window.max.x - window.min.x + 1;
    p.h = window.max.y - window.min.y + 1;
    const Imf::ChannelList& list = file.header().channels();
    for (auto c = list.begin(); c != list.end(); ++c) {
        p.channels.push_back(c.name());
        p.floats.push_back(c.channel().type == Imf::FLOAT);
    }
    p.planes.assign(p.channels.size(), std::vector<float>(std::size_t(p.w) * std::size_t(p.h)));
    Imf::FrameBuffer frame;
    for (std::size_t c = 0; c < p.channels.size(); ++c)
        frame.insert(p.channels[c], Imf::Slice::Make(Imf::FLOAT, p.planes[c].data(), window));
    file.setFrameBuffer(frame);
    file.readPixels(window.min.y, window.max.y);
    return p;
}
