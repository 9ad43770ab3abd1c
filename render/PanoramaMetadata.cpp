/*
 * Describes which part of a full sphere an equirectangular image covers, and splices that
 * description into an encoded image held in memory. PanoramaXmp builds the text, or returns an
 * empty string when the image does not fit the sphere. The two Add functions check the leading
 * bytes, build one metadata block and insert it in place. When they return false, the image bytes
 * are unchanged.
 */
#include "render/PanoramaMetadata.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr double kPi = 3.141592653589793;

// Reflected CRC-32 taken a byte at a time from a 256-entry table that the first call builds. The
// nine characters "123456789" give 0xCBF43926.
std::uint32_t Crc32(const char* data, std::size_t size) {
    static const auto table = [] {
        struct Table {
            std::uint32_t v[256];
        } t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t.v[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = table.v[(c ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Each cast keeps the low 8 bits of the shifted value, so 258 is appended as 00 00 01 02.
void PutBigEndian32(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

} // namespace

std::string PanoramaXmp(int width, int height, double zoom, int cx, int cy) {
    // Written as !(zoom > 0.0) so that NaN is refused too.
    if (!(zoom > 0.0) || width <= 0 || height <= 0)
        return {};
    // Pixel columns of the full sphere: azimuth -pi at column 0. Rounded, so that an image
    // made exactly as wide as the sphere (zoom = width / 2 pi) is described as the whole.
    const long long fullWidth = std::llround(2.0 * kPi * zoom);
    const long long fullHeight = fullWidth / 2;
    // Azimuth 0 lies half the sphere's width from its left edge and at image column cx. With zoom
    // 200 the sphere is 1257 x 628; an 800 x 600 image centred on (400, 300) gets left 628 - 400 =
    // 228 and top 314 - 300 = 14.
    const long long left = std::llround(kPi * zoom) - cx;
    const long long top = fullHeight / 2 - cy;
    if (fullWidth <= 0 || left < 0 || top < 0 || left + width > fullWidth ||
        top + height > fullHeight)
        return {};
    auto tag = [](const char* name, long long v) {
        return std::string("   <GPano:") + name + ">" + std::to_string(v) + "</GPano:" + name +
               ">\n";
    };
    std::string x = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                    "  <rdf:Description rdf:about=\"\"\n"
                    "    xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\">\n"
                    "   <GPano:ProjectionType>equirectangular</GPano:ProjectionType>\n"
                    "   <GPano:UsePanoramaViewer>True</GPano:UsePanoramaViewer>\n";
    x += tag("FullPanoWidthPixels", fullWidth);
    x += tag("FullPanoHeightPixels", fullHeight);
    x += tag("CroppedAreaImageWidthPixels", width);
    x += tag("CroppedAreaImageHeightPixels", height);
    x += tag("CroppedAreaLeftPixels", left);
    x += tag("CroppedAreaTopPixels", top);
    x += "  </rdf:Description>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n"
         "<?xpacket end=\"w\"?>";
    return x;
}

bool AddXmpToPng(std::string& png, const std::string& xmp) {
    static const char kSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    // Signature, then the IHDR chunk: length 13, type, data, CRC.
    constexpr std::size_t kAfterHeader = 8 + 4 + 4 + 13 + 4;
    // The size test comes first, so the comparisons read only bytes that exist. Offset 12 is the
    // chunk type, after the signature and the 4-byte length.
    if (png.size() < kAfterHeader || std::memcmp(png.data(), kSignature, 8) != 0 ||
        png.compare(12, 4, "IHDR") != 0)
        return false;
    // iTXt: keyword, no compression, no language, no translated keyword, the text.
    std::string body = "iTXt";
    body += "XML:com.adobe.xmp";
    // The explicit count keeps the zeros; built from the literal alone, the string would end at
    // the first one.
    body += std::string("\0\0\0\0\0", 5);
    body += xmp;
    std::string chunk;
    // A PNG chunk's length leaves out the 4 type bytes, while its CRC covers type and data.
    PutBigEndian32(chunk, static_cast<std::uint32_t>(body.size() - 4));
    chunk += body;
    PutBigEndian32(chunk, Crc32(body.data(), body.size()));
    png.insert(kAfterHeader, chunk);
    return true;
}

bool AddXmpToJpeg(std::string& jpeg, const std::string& xmp) {
    static const char kNamespace[] = "http://ns.adobe.com/xap/1.0/"; // with its terminating 0
    // Counts its own two bytes but not the marker. The field has 16 bits, so larger packets are
    // refused below.
    const std::size_t length = 2 + sizeof(kNamespace) + xmp.size();
    if (jpeg.size() < 4 || static_cast<unsigned char>(jpeg[0]) != 0xFF ||
        static_cast<unsigned char>(jpeg[1]) != 0xD8 || length > 0xFFFF)
        return false;
    std::size_t at = 2;
    // The segment's length counts from offset 4, so a length of 16 puts the insertion point at 20.
    if (jpeg.size() >= 6 && static_cast<unsigned char>(jpeg[2]) == 0xFF &&
        static_cast<unsigned char>(jpeg[3]) == 0xE0) // JFIF first, as readers expect
        at = 4 + ((static_cast<unsigned char>(jpeg[4]) << 8) | static_cast<unsigned char>(jpeg[5]));
    if (at > jpeg.size())
        return false;
    std::string segment = "\xFF\xE1";
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    segment.append(kNamespace, sizeof(kNamespace));
    segment += xmp;
    jpeg.insert(at, segment);
    return true;
}
