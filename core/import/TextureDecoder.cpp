// Textures decoded by Qt's image readers. A model's images are as untrusted as the model: a
// few bytes may claim any size, so the size is checked before the reader allocates, and the
// readers themselves are held to the same limit in case a format says nothing beforehand.
#include "import/ImportedMesh.h"
#include "look/SceneLook.h"
#include "scene/SceneData.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstdint>
#include <string>

namespace {

bool Fail(LookTexture& out, const std::string& why) {
    out.width = out.height = 0;
    out.texels.clear();
    out.problem = "textúra " + Quoted(out.name, 60) + " " + why;
    return false;
}

std::string Dimensions(std::uint64_t w, std::uint64_t h) {
    return "(" + std::to_string(w) + " × " + std::to_string(h) + ")";
}

bool Fits(std::uint64_t w, std::uint64_t h) {
    return w > 0 && h > 0 && w <= kMaxTextureSide && h <= kMaxTextureSide &&
           w * h * 4 <= kMaxTextureBytes;
}

std::uint32_t Texel(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

} // namespace

bool DecodeTexture(const ImportedTexture& in, LookTexture& out) {
    out = {};
    out.name = in.name.empty() ? in.path : in.name;
    out.wrapS = in.wrapS <= 2 ? in.wrapS : 0;
    out.wrapT = in.wrapT <= 2 ? in.wrapT : 0;

    if (in.rawWidth > 0 || in.rawHeight > 0) {
        const std::uint64_t w = in.rawWidth, h = in.rawHeight;
        if (w == 0 || h == 0)
            return Fail(out, "je prázdna " + Dimensions(w, h));
        if (!Fits(w, h))
            return Fail(out, "je priveľká " + Dimensions(w, h));
        if (in.bytes.size() != w * h * 4)
            return Fail(out, "má " + std::to_string(in.bytes.size()) + " bajtov, jej rozmery " +
                                 Dimensions(w, h) + " žiadajú " + std::to_string(w * h * 4));
        out.texels.resize(static_cast<std::size_t>(w * h));
        const auto* p = reinterpret_cast<const std::uint8_t*>(in.bytes.data());
        for (std::size_t k = 0; k < out.texels.size(); ++k)
            out.texels[k] = Texel(p + 4 * k);
        out.width = in.rawWidth;
        out.height = in.rawHeight;
        return true;
    }

    // The limit is global to the readers, and textures are decoded on several threads at
    // once: it is set once, before any of them reads.
    static const bool limited = [] {
        QImageReader::setAllocationLimit(static_cast<int>(kMaxTextureBytes >> 20));
        return true;
    }();
    (void)limited;
    QByteArray bytes;
    QBuffer buffer;
    QImageReader reader;
    if (in.path.empty()) {
        if (in.bytes.empty())
            return Fail(out, "chýba"); // the file named no bytes and no file for it
        bytes = QByteArray::fromRawData(in.bytes.data(), static_cast<qsizetype>(in.bytes.size()));
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
    } else {
        const QString file = QString::fromStdString(in.path);
        if (!QFileInfo(file).isFile())
            return Fail(out, "chýba");
        reader.setFileName(file);
    }
    // Texture coordinates name the texels as they are stored; a camera's turn is no part of it.
    reader.setAutoTransform(false);
    reader.setDecideFormatFromContent(true);
    const QSize claimed = reader.size();
    if (claimed.isValid() && !Fits(static_cast<std::uint64_t>(claimed.width()),
                                   static_cast<std::uint64_t>(claimed.height())))
        return Fail(out, "je priveľká " + Dimensions(static_cast<std::uint64_t>(claimed.width()),
                                                     static_cast<std::uint64_t>(claimed.height())));
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        if (reader.error() == QImageReader::FileNotFoundError && !in.path.empty())
            return Fail(out, "sa nedá otvoriť");
        return Fail(out, "nie je obrázok, ktorý sa dá prečítať");
    }
    if (!Fits(static_cast<std::uint64_t>(image.width()),
              static_cast<std::uint64_t>(image.height())))
        return Fail(out, "je priveľká " + Dimensions(static_cast<std::uint64_t>(image.width()),
                                                     static_cast<std::uint64_t>(image.height())));
    image.convertTo(QImage::Format_RGBA8888);
    if (image.isNull())
        return Fail(out, "sa nezmestí do pamäte");
    const auto w = static_cast<std::uint32_t>(image.width());
    const auto h = static_cast<std::uint32_t>(image.height());
    out.texels.resize(std::size_t{w} * h);
    for (std::uint32_t y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint8_t*>(image.constScanLine(int(y)));
        for (std::uint32_t x = 0; x < w; ++x)
            out.texels[std::size_t{y} * w + x] = Texel(row + 4 * x);
    }
    out.width = w;
    out.height = h;
    return true;
}
