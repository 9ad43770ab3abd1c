// glTF 2.0 and GLB: the scene's node tree with its transforms, and of each mesh the positions
// and the primitives' indices, read straight from the buffers. Files that need more than that
// (compressed or sparse data, quantized positions, extensions) go to the library, which is
// told so by `Unsupported`. The look comes along where it is plain: base colour factors and
// textures, texture coordinates, vertex colours and normals. What of it we do not read (other
// material models, texture transforms, sparse attributes) is left out quietly, as the geometry
// is still right without it.
#include "import/OwnReaders.h"
#include "scene/LoadLimits.h"
#include "scene/SceneData.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Unsupported {};

// A number from the file as it appears in a message, whatever its size (a count of 1e80 is
// no integer any type holds).
std::string Amount(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

// A linear colour channel as an 8-bit sRGB value, by the sRGB transfer function.
std::uint8_t SrgbByte(double c) {
    if (!(c > 0))
        return 0; // NaN too
    if (c >= 1)
        return 255;
    const double s = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return static_cast<std::uint8_t>(std::lround(s * 255));
}

std::uint8_t LinearByte(double c) {
    return !(c > 0) ? 0 : c >= 1 ? 255 : static_cast<std::uint8_t>(std::lround(c * 255));
}

std::uint8_t WrapMode(int gl) {
    return gl == 33071 ? 1 : gl == 33648 ? 2 : 0; // 10497 and anything else: repeat
}

struct Matrix {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // column-major, as glTF

    Matrix operator*(const Matrix& b) const {
        Matrix r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                double s = 0;
                for (int k = 0; k < 4; ++k)
                    s += m[k * 4 + row] * b.m[c * 4 + k];
                r.m[c * 4 + row] = s;
            }
        return r;
    }
};

class GltfParser {
public:
    GltfParser(std::string_view bytes, const std::string& path, ImportedMesh& mesh, LoadError& err)
        : m_bytes(bytes), m_path(path), m_mesh(mesh), m_err(err) {}

    // False with a message on a broken file; throws Unsupported for what only the library reads.
    bool Parse() {
        QByteArray json;
        if (m_bytes.size() >= 4 && std::memcmp(m_bytes.data(), "glTF", 4) == 0) {
            if (!Container(json))
                return false;
        } else if (m_path.size() >= 4 &&
                   QString::fromStdString(m_path.substr(m_path.size() - 4))
                           .compare(QLatin1String(".glb"), Qt::CaseInsensitive) == 0) {
            return Fail("súbor nie je GLB (chýba značka „glTF“ na začiatku)");
        } else {
            json = QByteArray::fromRawData(m_bytes.data(), static_cast<qsizetype>(m_bytes.size()));
        }
        QJsonParseError parseError{};
        const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
        if (!doc.isObject())
            return Fail("JSON glTF sa nedá prečítať: " + parseError.errorString().toStdString() +
                        " (bajt " + std::to_string(parseError.offset) + ")");
        m_root = doc.object();
        if (!m_root.value("asset").toObject().value("version").toString().startsWith('2'))
            throw Unsupported{}; // glTF 1.0
        if (m_root.contains("extensionsRequired"))
            throw Unsupported{};
        m_mesh.format = m_glb ? "glTF 2.0 (GLB)" : "glTF 2.0";
        m_mesh.declaredUp = 'y';
        m_mesh.unit = 1.0;

        const QJsonArray scenes = m_root.value("scenes").toArray();
        const QJsonArray nodes = m_root.value("nodes").toArray();
        QJsonArray roots;
        if (!scenes.isEmpty()) {
            const int scene = m_root.value("scene").toInt(0);
            if (scene < 0 || scene >= scenes.size())
                return Fail("glTF nemá scénu " + std::to_string(scene));
            roots = scenes[scene].toObject().value("nodes").toArray();
        } else {
            throw Unsupported{}; // no scene: which nodes to show is a matter of interpretation
        }
        m_visiting.assign(static_cast<std::size_t>(nodes.size()), 0);
        for (const QJsonValue& r : roots)
            if (!Node(nodes, r.toInt(-1), Matrix()))
                return false;
        return true;
    }

private:
    bool Fail(std::string detail) {
        m_err = {0, std::move(detail)};
        return false;
    }

    // The GLB container: the JSON chunk and the binary chunk, every length checked.
    bool Container(QByteArray& json) {
        m_glb = true;
        std::uint32_t h[3];
        if (m_bytes.size() < 12)
            return Fail("GLB je kratší ako jeho hlavička");
        std::memcpy(h, m_bytes.data(), 12);
        if (h[1] != 2)
            throw Unsupported{};
        if (h[2] > m_bytes.size())
            return Fail("hlavička GLB hlási dĺžku " + std::to_string(h[2]) +
                        " bajtov, súbor má len " + std::to_string(m_bytes.size()));
        std::uint64_t at = 12;
        int chunk = 0;
        while (at + 8 <= h[2]) {
            std::uint32_t c[2];
            std::memcpy(c, m_bytes.data() + at, 8);
            if (c[0] > h[2] - at - 8)
                return Fail("časť GLB na bajte " + std::to_string(at) + " hlási dĺžku " +
                            std::to_string(c[0]) + " bajtov, za ňou je len " +
                            std::to_string(h[2] - at - 8));
            const std::string_view body = m_bytes.substr(at + 8, c[0]);
            if (chunk == 0 && c[1] == 0x4E4F534A)
                json = QByteArray::fromRawData(body.data(), static_cast<qsizetype>(body.size()));
            else if (chunk == 1 && c[1] == 0x004E4942)
                m_bin = body;
            at += 8 + c[0];
            ++chunk;
        }
        if (json.isNull())
            return Fail("GLB neobsahuje časť JSON");
        return true;
    }

    // The bytes of buffer `i`: the GLB's binary chunk, a file beside the model, or a data URI.
    bool Buffer(int i, std::string_view& out) {
        const QJsonArray buffers = m_root.value("buffers").toArray();
        if (i < 0 || i >= buffers.size())
            return Fail("glTF nemá buffer " + std::to_string(i));
        if (m_buffers.size() < static_cast<std::size_t>(buffers.size()))
            m_buffers.resize(static_cast<std::size_t>(buffers.size()));
        auto& held = m_buffers[static_cast<std::size_t>(i)];
        const QJsonObject b = buffers[i].toObject();
        const double length = b.value("byteLength").toDouble(-1);
        if (!held.loaded) {
            const QString uri = b.value("uri").toString();
            if (uri.isEmpty()) {
                if (!m_glb || i != 0)
                    return Fail("buffer " + std::to_string(i) + " nemá údaje");
                held.view = m_bin;
            } else if (uri.startsWith(QLatin1String("data:"))) {
                const int comma = static_cast<int>(uri.indexOf(','));
                if (comma < 0 || !uri.left(comma).endsWith(QLatin1String(";base64")))
                    throw Unsupported{};
                held.data = QByteArray::fromBase64(uri.mid(comma + 1).toLatin1());
                held.view = std::string_view(held.data.constData(),
                                             static_cast<std::size_t>(held.data.size()));
            } else {
                // A model names the files that belong to it, beside it; never just any file.
                const QString name = QUrl::fromPercentEncoding(uri.toUtf8());
                if (QDir::isAbsolutePath(name) || uri.contains(QLatin1String("://")))
                    return Fail("buffer " + Quoted(uri.toStdString()) +
                                " nie je súbor vedľa modelu");
                const QString file = QFileInfo(QString::fromStdString(m_path))
                                         .dir()
                                         .filePath(QUrl::fromPercentEncoding(uri.toUtf8()));
                QFile f(file);
                if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly))
                    return Fail("buffer " + Quoted(uri.toStdString()) + " sa nedá otvoriť");
                if (!(length >= 0) || length > static_cast<double>(f.size()))
                    return Fail("buffer " + Quoted(uri.toStdString()) + " hlási " + Amount(length) +
                                " bajtov, súbor má len " + std::to_string(f.size()));
                held.data = f.read(static_cast<qint64>(length));
                held.view = std::string_view(held.data.constData(),
                                             static_cast<std::size_t>(held.data.size()));
            }
            held.loaded = true;
            m_bufferBytes += held.view.size();
        }
        if (!(length >= 0) || length > static_cast<double>(held.view.size()))
            return Fail("buffer " + std::to_string(i) + " hlási " + Amount(length) +
                        " bajtov, má len " + std::to_string(held.view.size()));
        out = held.view.substr(0, static_cast<std::size_t>(length));
        return true;
    }

    // Accessor `i`: where its elements start, how far apart they are, how many there are.
    struct Access {
        const char* data = nullptr;
        std::size_t stride = 0, count = 0;
        int type = 0; // componentType
    };
    bool Accessor(int i, const char* wantType, int components, Access& a,
                  bool mayNormalize = false) {
        const QJsonArray accessors = m_root.value("accessors").toArray();
        if (i < 0 || i >= accessors.size())
            return Fail("glTF nemá accessor " + std::to_string(i));
        const QJsonObject o = accessors[i].toObject();
        if (o.contains("sparse") || (o.value("normalized").toBool() && !mayNormalize))
            throw Unsupported{};
        if (o.value("type").toString() != QLatin1String(wantType))
            return Fail("accessor " + std::to_string(i) + " nie je " + wantType);
        a.type = o.value("componentType").toInt();
        const std::size_t size = a.type == 5126 || a.type == 5125 ? 4
                                 : a.type == 5123                 ? 2
                                 : a.type == 5121                 ? 1
                                                                  : 0;
        if (size == 0)
            throw Unsupported{};
        const double count = o.value("count").toDouble(-1);
        const double offset = o.value("byteOffset").toDouble(0);
        if (!o.contains("bufferView"))
            throw Unsupported{}; // all zeros: nothing anyone draws
        const QJsonArray views = m_root.value("bufferViews").toArray();
        const int v = o.value("bufferView").toInt(-1);
        if (v < 0 || v >= views.size())
            return Fail("glTF nemá bufferView " + std::to_string(v));
        const QJsonObject view = views[v].toObject();
        std::string_view buffer;
        if (!Buffer(view.value("buffer").toInt(-1), buffer))
            return false;
        const double viewOffset = view.value("byteOffset").toDouble(0);
        const double viewLength = view.value("byteLength").toDouble(-1);
        const double stride = view.value("byteStride").toDouble(0);
        const std::size_t element = size * static_cast<std::size_t>(components);
        if (!(count >= 0) || !(offset >= 0) || !(viewOffset >= 0) || !(viewLength >= 0) ||
            !(stride >= 0) || stride > 252 || viewOffset + viewLength > double(buffer.size()))
            return Fail("accessor " + std::to_string(i) +
                        " alebo jeho bufferView leží mimo buffera");
        a.stride = stride > 0 ? static_cast<std::size_t>(stride) : element;
        // Compared as numbers first: a count or offset beyond the view (1e80, say) is no
        // size at all.
        if (offset > viewLength ||
            (count > 0 && offset + double(a.stride) * (count - 1) + double(element) > viewLength))
            return Fail("accessor " + std::to_string(i) + " hlási " + Amount(count) +
                        " prvkov od bajtu " + Amount(offset) + ", jeho bufferView má len " +
                        Amount(viewLength) + " bajtov");
        a.count = static_cast<std::size_t>(count);
        a.data =
            buffer.data() + static_cast<std::size_t>(viewOffset) + static_cast<std::size_t>(offset);
        return true;
    }

    static std::uint32_t Index(const Access& a, std::size_t k) {
        const char* p = a.data + k * a.stride;
        if (a.type == 5125) {
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        if (a.type == 5123) {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        return static_cast<unsigned char>(*p);
    }

    bool Primitive(const QJsonObject& prim, const Matrix& world) {
        // Compressed geometry is the library's; morph targets keep their base positions, as
        // there; material variants do not change the geometry.
        if (prim.value("extensions").toObject().contains("KHR_draco_mesh_compression"))
            throw Unsupported{};
        const int mode = prim.value("mode").toInt(4);
        const int pos = prim.value("attributes").toObject().value("POSITION").toInt(-1);
        if (pos < 0)
            return true; // nothing to place
        Access p;
        if (!Accessor(pos, "VEC3", 3, p))
            return false;
        if (p.type != 5126)
            throw Unsupported{};
        Access idx;
        const bool indexed = prim.contains("indices");
        if (indexed && !Accessor(prim.value("indices").toInt(-1), "SCALAR", 1, idx))
            return false;
        if (indexed && idx.type == 5126)
            return Fail("indexy primitívu sú reálne čísla");
        const std::size_t n = indexed ? idx.count : p.count;
        // Nodes may place one mesh many times: what they build together is bounded before
        // it is made.
        std::string tooLarge;
        if (!ModelFits(m_mesh.positions.size() / 3 + p.count, m_mesh.faceSizes.size() + n,
                       tooLarge))
            return Fail(tooLarge);
        if (m_mesh.positions.size() / 3 + p.count > 0xFFFFFFF0u)
            return Fail("model má priveľa vrcholov");
        const auto base = static_cast<std::uint32_t>(m_mesh.positions.size() / 3);
        const std::size_t facesBefore = m_mesh.faceSizes.size();
        for (std::size_t k = 0; k < p.count; ++k) {
            float c[3];
            std::memcpy(c, p.data + k * p.stride, 12);
            for (int r = 0; r < 3; ++r) {
                const double v = world.m[r] * c[0] + world.m[4 + r] * c[1] + world.m[8 + r] * c[2] +
                                 world.m[12 + r];
                m_mesh.positions.push_back(static_cast<float>(v));
            }
        }
        const auto at = [&](std::size_t k) {
            const std::uint32_t i = indexed ? Index(idx, k) : static_cast<std::uint32_t>(k);
            return i < p.count ? base + i : 0xFFFFFFFFu; // checked again with all the others
        };
        const auto triangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
            m_mesh.faceSizes.push_back(3);
            m_mesh.faceCorners.insert(m_mesh.faceCorners.end(), {a, b, c});
        };
        switch (mode) {
        case 4:
            for (std::size_t k = 0; k + 2 < n; k += 3)
                triangle(at(k), at(k + 1), at(k + 2));
            break;
        case 5:
            for (std::size_t k = 0; k + 2 < n; ++k)
                k % 2 ? triangle(at(k), at(k + 2), at(k + 1))
                      : triangle(at(k), at(k + 1), at(k + 2));
            break;
        case 6:
            for (std::size_t k = 1; k + 1 < n; ++k)
                triangle(at(0), at(k), at(k + 1));
            break;
        case 1:
            for (std::size_t k = 0; k + 1 < n; k += 2)
                m_mesh.lines.insert(m_mesh.lines.end(), {at(k), at(k + 1)});
            break;
        case 2:
        case 3:
            for (std::size_t k = 0; k + 1 < n; ++k)
                m_mesh.lines.insert(m_mesh.lines.end(), {at(k), at(k + 1)});
            if (mode == 2 && n > 2)
                m_mesh.lines.insert(m_mesh.lines.end(), {at(n - 1), at(0)});
            break;
        case 0:
            m_mesh.points += n;
            break;
        default:
            return Fail("neznámy druh primitívu " + std::to_string(mode));
        }
        if (!Look(prim, world, base, p.count, facesBefore))
            return false;
        ++m_mesh.objects;
        // The reading's progress, in the file's bytes as far as they go: a primitive placed
        // many times is read many times.
        m_read += 12 * p.count + (indexed ? 4 * idx.count : 0);
        ReportLoadProgress(std::min<std::size_t>(m_read, m_bytes.size()));
        return true;
    }

    enum class Got { Read, Absent, Broken };
    Got Broke(std::string detail) {
        Fail(std::move(detail));
        return Got::Broken;
    }
    // Attribute `name` of a primitive of `vertices` vertices, in the component types the core
    // of glTF allows it: float, and the normalized unsigned integers where `normalizedToo`.
    // `got` is the number of components of the accessor's type among `components`.
    Got Attribute(const QJsonObject& attributes, const QString& name, std::size_t vertices,
                  bool normalizedToo, std::initializer_list<int> components, Access& a, int& got) {
        if (!attributes.contains(name))
            return Got::Absent;
        const int i = attributes.value(name).toInt(-1);
        const QJsonArray accessors = m_root.value("accessors").toArray();
        if (i < 0 || i >= accessors.size())
            return Broke("glTF nemá accessor " + std::to_string(i));
        const QJsonObject o = accessors[i].toObject();
        const int type = o.value("componentType").toInt();
        const bool normalized = o.value("normalized").toBool();
        // Sparse values, values all zero (no bufferView) and quantized ones are the look's
        // finer points; the model shows without them.
        if (o.contains("sparse") || !o.contains("bufferView") ||
            !(type == 5126 || (normalizedToo && normalized && (type == 5121 || type == 5123))))
            return Got::Absent;
        const QString t = o.value("type").toString();
        got = 0;
        for (const int c : components)
            if (t == QLatin1String(c == 2 ? "VEC2" : c == 3 ? "VEC3" : "VEC4"))
                got = c;
        if (got == 0)
            return Broke("accessor " + std::to_string(i) + " (" + name.toStdString() + ") nie je " +
                         (*components.begin() == 2 ? "VEC2" : "VEC3") +
                         (components.size() > 1 ? " ani VEC4" : ""));
        if (!Accessor(i, got == 2 ? "VEC2" : got == 3 ? "VEC3" : "VEC4", got, a, true))
            return Got::Broken;
        if (a.count != vertices)
            return Broke("accessor " + std::to_string(i) + " (" + name.toStdString() + ") má " +
                         std::to_string(a.count) + " prvkov, POSITION primitívu má " +
                         std::to_string(vertices));
        return Got::Read;
    }

    // Component `c` of element `k`, normalized integers as 0 to 1.
    static double Component(const Access& a, std::size_t k, int c) {
        const char* p = a.data + k * a.stride;
        if (a.type == 5126) {
            float v;
            std::memcpy(&v, p + 4 * c, 4);
            return v;
        }
        if (a.type == 5123) {
            std::uint16_t v;
            std::memcpy(&v, p + 2 * c, 2);
            return v / 65535.0;
        }
        return static_cast<unsigned char>(p[c]) / 255.0;
    }

    // The primitive's material, texture coordinates, colours and normals for the vertices from
    // `base` and the faces from `facesBefore` it has just added. Each per-vertex array covers
    // the whole mesh once any primitive has its attribute, vertices without it taking the
    // default: texture coordinate (0, 0), colour opaque white, normal (0, 0, 0), which says
    // the vertex has none.
    bool Look(const QJsonObject& prim, const Matrix& world, std::size_t base, std::size_t count,
              std::size_t facesBefore) {
        int texCoord = 0;
        if (!LookMaterial(prim, facesBefore, texCoord))
            return false;
        const QJsonObject attributes = prim.value("attributes").toObject();
        return LookTexCoords(attributes, texCoord, base, count) &&
               LookColours(attributes, base, count) && LookNormals(attributes, world, base, count);
    }

    // The primitive's material for its faces; the faces before it had none once one has.
    bool LookMaterial(const QJsonObject& prim, std::size_t facesBefore, int& texCoord) {
        int material = -1;
        if (prim.contains("material") &&
            !Material(prim.value("material").toInt(-1), material, texCoord))
            return false;
        if (material >= 0)
            m_mesh.faceMaterials.resize(facesBefore, -1);
        if (material >= 0 || !m_mesh.faceMaterials.empty())
            m_mesh.faceMaterials.resize(m_mesh.faceSizes.size(), material);
        return true;
    }

    // Only the set the base colour texture reads: the mesh keeps one set of coordinates.
    bool LookTexCoords(const QJsonObject& attributes, int texCoord, std::size_t base,
                       std::size_t count) {
        Access a;
        int got = 0;
        const Got r = Attribute(attributes, QStringLiteral("TEXCOORD_%1").arg(texCoord), count,
                                true, {2}, a, got);
        if (r == Got::Broken)
            return false;
        if (r == Got::Read) {
            m_mesh.uvs.resize(2 * base, 0.0f);
            for (std::size_t k = 0; k < count; ++k)
                for (int c = 0; c < 2; ++c) {
                    const double v = Component(a, k, c);
                    m_mesh.uvs.push_back(std::isfinite(v) ? static_cast<float>(v) : 0.0f);
                }
        }
        if (!m_mesh.uvs.empty())
            m_mesh.uvs.resize(2 * (base + count), 0.0f);
        return true;
    }

    // glTF's colours are linear; the mesh keeps them sRGB-encoded, alpha linear.
    bool LookColours(const QJsonObject& attributes, std::size_t base, std::size_t count) {
        Access a;
        int got = 0;
        const Got r = Attribute(attributes, QStringLiteral("COLOR_0"), count, true, {3, 4}, a, got);
        if (r == Got::Broken)
            return false;
        if (r == Got::Read) {
            m_mesh.colours.resize(4 * base, 255);
            for (std::size_t k = 0; k < count; ++k) {
                for (int c = 0; c < 3; ++c)
                    m_mesh.colours.push_back(SrgbByte(Component(a, k, c)));
                m_mesh.colours.push_back(got == 4 ? LinearByte(Component(a, k, 3)) : 255);
            }
        }
        if (!m_mesh.colours.empty())
            m_mesh.colours.resize(4 * (base + count), 255);
        return true;
    }

    // Normals go by the inverse transpose of the node's 3x3, which keeps them perpendicular
    // to surfaces a non-uniform scale has sheared: the cofactors, with the determinant's sign
    // so that a mirroring node keeps them outward.
    struct NormalTurn {
        double cof[3][3];
        double sign;
    };
    static NormalTurn NormalTurnOf(const Matrix& world) {
        const auto at = [&](int row, int col) { return world.m[col * 4 + row]; };
        NormalTurn t{};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                const int r0 = (row + 1) % 3, r1 = (row + 2) % 3;
                const int c0 = (col + 1) % 3, c1 = (col + 2) % 3;
                t.cof[row][col] = at(r0, c0) * at(r1, c1) - at(r0, c1) * at(r1, c0);
            }
        const double det = at(0, 0) * t.cof[0][0] + at(0, 1) * t.cof[0][1] + at(0, 2) * t.cof[0][2];
        t.sign = det < 0 ? -1 : 1;
        return t;
    }

    // A normal the node has squashed to nothing, or to no number, becomes (0, 0, 0): none.
    static void PushTurnedNormal(const NormalTurn& t, const double in[3], std::vector<float>& to) {
        double out[3];
        for (int row = 0; row < 3; ++row)
            out[row] =
                t.sign * (t.cof[row][0] * in[0] + t.cof[row][1] * in[1] + t.cof[row][2] * in[2]);
        const double length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
        const bool usable = std::isfinite(length) && length > 0;
        for (int c = 0; c < 3; ++c)
            to.push_back(usable ? static_cast<float>(out[c] / length) : 0.0f);
    }

    bool LookNormals(const QJsonObject& attributes, const Matrix& world, std::size_t base,
                     std::size_t count) {
        Access a;
        int got = 0;
        const Got r = Attribute(attributes, QStringLiteral("NORMAL"), count, false, {3}, a, got);
        if (r == Got::Broken)
            return false;
        if (r == Got::Read) {
            const NormalTurn turn = NormalTurnOf(world);
            m_mesh.normals.resize(3 * base, 0.0f);
            for (std::size_t k = 0; k < count; ++k) {
                double in[3];
                for (int c = 0; c < 3; ++c)
                    in[c] = Component(a, k, c);
                PushTurnedNormal(turn, in, m_mesh.normals);
            }
        }
        if (!m_mesh.normals.empty())
            m_mesh.normals.resize(3 * (base + count), 0.0f);
        return true;
    }

    // glTF's material `i` as the mesh's, read the first time a primitive names it; `texCoord`
    // is the texture coordinate set its base colour texture takes.
    bool Material(int i, int& out, int& texCoord) {
        const QJsonArray materials = m_root.value("materials").toArray();
        if (i < 0 || i >= materials.size())
            return Fail("glTF nemá materiál " + std::to_string(i));
        m_materialAt.resize(static_cast<std::size_t>(materials.size()), {-1, 0});
        auto& held = m_materialAt[static_cast<std::size_t>(i)];
        if (held.first < 0) {
            const QJsonObject o = materials[i].toObject();
            const QJsonObject pbr = o.value("pbrMetallicRoughness").toObject();
            ImportedMaterial m;
            m.name = o.value("name").toString().toStdString();
            const QJsonArray factor = pbr.value("baseColorFactor").toArray();
            if (factor.size() == 4)
                for (int c = 0; c < 4; ++c) {
                    const double v = factor[c].toDouble(1);
                    m.base[c] =
                        std::isfinite(v) ? static_cast<float>(std::clamp(v, 0.0, 1.0)) : 1.0f;
                }
            const QString mode = o.value("alphaMode").toString();
            m.alphaMode = mode == QLatin1String("MASK")    ? 1
                          : mode == QLatin1String("BLEND") ? 2
                                                           : 0;
            const double cutoff = o.value("alphaCutoff").toDouble(0.5);
            m.alphaCutoff = std::isfinite(cutoff) ? static_cast<float>(cutoff) : 0.5f;
            int set = 0;
            if (pbr.contains("baseColorTexture")) {
                const QJsonObject info = pbr.value("baseColorTexture").toObject();
                set = std::clamp(info.value("texCoord").toInt(0), 0, 1000);
                if (!Texture(info.value("index").toInt(-1), m.texture))
                    return false;
            }
            held = {static_cast<int>(m_mesh.materials.size()), set};
            m_mesh.materials.push_back(std::move(m));
        }
        out = held.first;
        texCoord = held.second;
        return true;
    }

    // glTF's texture `i` as an index into the mesh's textures; -1 where its image is in a
    // form only an extension names. One image with one way of wrapping is held once, however
    // many textures name it.
    bool Texture(int i, std::int32_t& out) {
        const QJsonArray textures = m_root.value("textures").toArray();
        if (i < 0 || i >= textures.size())
            return Fail("glTF nemá textúru " + std::to_string(i));
        const QJsonObject t = textures[i].toObject();
        out = -1;
        if (!t.contains("source"))
            return true; // a WebP, KTX2 or other image an extension adds
        const QJsonArray images = m_root.value("images").toArray();
        const int image = t.value("source").toInt(-1);
        if (image < 0 || image >= images.size())
            return Fail("glTF nemá obrázok " + std::to_string(image));
        std::uint8_t wrapS = 0, wrapT = 0;
        if (t.contains("sampler")) {
            const QJsonArray samplers = m_root.value("samplers").toArray();
            const int s = t.value("sampler").toInt(-1);
            if (s < 0 || s >= samplers.size())
                return Fail("glTF nemá sampler " + std::to_string(s));
            const QJsonObject sampler = samplers[s].toObject();
            wrapS = WrapMode(sampler.value("wrapS").toInt(10497));
            wrapT = WrapMode(sampler.value("wrapT").toInt(10497));
        }
        const long long key = (static_cast<long long>(image) << 4) | wrapS << 2 | wrapT;
        if (const auto held = m_textureAt.find(key); held != m_textureAt.end()) {
            out = held->second;
            return true;
        }
        ImportedTexture tex;
        tex.wrapS = wrapS;
        tex.wrapT = wrapT;
        if (!Image(image, images[image].toObject(), tex))
            return false;
        out = static_cast<std::int32_t>(m_mesh.textures.size());
        m_textureAt.emplace(key, out);
        m_mesh.textures.push_back(std::move(tex));
        return true;
    }

    // Where image `i`'s bytes are: a buffer view, a data URI, or a file beside the model. The
    // file is only named here; whether it is there and an image is the decoder's to say.
    bool Image(int i, const QJsonObject& image, ImportedTexture& tex) {
        if (image.contains("bufferView")) {
            tex.name = "*" + std::to_string(i);
            const QJsonArray views = m_root.value("bufferViews").toArray();
            const int v = image.value("bufferView").toInt(-1);
            if (v < 0 || v >= views.size())
                return Fail("glTF nemá bufferView " + std::to_string(v));
            const QJsonObject view = views[v].toObject();
            std::string_view buffer;
            if (!Buffer(view.value("buffer").toInt(-1), buffer))
                return false;
            const double offset = view.value("byteOffset").toDouble(0);
            const double length = view.value("byteLength").toDouble(-1);
            if (!(offset >= 0) || !(length >= 0) || offset + length > double(buffer.size()))
                return Fail("obrázok " + std::to_string(i) + " leží mimo buffera");
            // Views may overlap: many images over one large view would copy it many times.
            m_imageBytes += length;
            if (m_imageBytes > 2.0 * double(m_bytes.size() + m_bufferBytes))
                return Fail("obrázky textúr by spolu zabrali viac ako dvakrát toľko, čo súbor");
            tex.bytes.assign(
                buffer.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
            return true;
        }
        const QString uri = image.value("uri").toString();
        if (uri.startsWith(QLatin1String("data:"))) {
            const qsizetype comma = uri.indexOf(',');
            const qsizetype semicolon = uri.indexOf(';');
            const qsizetype cut = semicolon >= 0 && (comma < 0 || semicolon < comma) ? semicolon
                                  : comma >= 0                                       ? comma
                                                                                     : uri.size();
            tex.name = uri.left(std::min<qsizetype>(cut, 40)).toStdString() + ";…";
            if (comma >= 0) {
                const QByteArray payload = uri.mid(comma + 1).toLatin1();
                const QByteArray bytes = uri.left(comma).endsWith(QLatin1String(";base64"))
                                             ? QByteArray::fromBase64(payload)
                                             : QByteArray::fromPercentEncoding(payload);
                tex.bytes.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            }
            return true;
        }
        if (uri.isEmpty()) {
            tex.name = "*" + std::to_string(i);
            return true; // nothing to read: the decoder says it is missing
        }
        // Files a model names lie beside it. A path from the machine it was made on (C:\...,
        // /home/...) or a web address names none here; its last part may well be beside it.
        QString name = QUrl::fromPercentEncoding(uri.toUtf8());
        tex.name = name.toStdString();
        if (QDir::isAbsolutePath(name) || name.contains(QLatin1Char(':')))
            name = name.mid(std::max(name.lastIndexOf('/'), name.lastIndexOf('\\')) + 1);
        tex.path = QFileInfo(QString::fromStdString(m_path)).dir().filePath(name).toStdString();
        return true;
    }

    static Matrix Local(const QJsonObject& node) {
        Matrix m;
        const QJsonArray matrix = node.value("matrix").toArray();
        if (matrix.size() == 16) {
            for (int k = 0; k < 16; ++k)
                m.m[k] = matrix[k].toDouble();
            return m;
        }
        const QJsonArray t = node.value("translation").toArray();
        const QJsonArray r = node.value("rotation").toArray();
        const QJsonArray s = node.value("scale").toArray();
        double x = 0, y = 0, z = 0, w = 1;
        if (r.size() == 4)
            x = r[0].toDouble(), y = r[1].toDouble(), z = r[2].toDouble(), w = r[3].toDouble();
        const double sx = s.size() == 3 ? s[0].toDouble() : 1,
                     sy = s.size() == 3 ? s[1].toDouble() : 1,
                     sz = s.size() == 3 ? s[2].toDouble() : 1;
        const double rot[9] = {
            1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
            2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
            2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
        const double scale[3] = {sx, sy, sz};
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 3; ++row)
                m.m[c * 4 + row] = rot[c * 3 + row] * scale[c];
        if (t.size() == 3)
            for (int row = 0; row < 3; ++row)
                m.m[12 + row] = t[row].toDouble();
        return m;
    }

    // Nodes form trees: a node met a second time (a cycle, or a node with two parents, which
    // could repeat the work without bound) is left to the library's judgement.
    bool Node(const QJsonArray& nodes, int i, const Matrix& parent) {
        if (i < 0 || i >= nodes.size())
            return Fail("glTF nemá uzol " + std::to_string(i));
        if (m_visiting[static_cast<std::size_t>(i)] || ++m_depth > 1000)
            throw Unsupported{};
        m_visiting[static_cast<std::size_t>(i)] = 1;
        const QJsonObject node = nodes[i].toObject();
        // Lights and other node extensions place nothing; instances are the library's.
        if (node.value("extensions").toObject().contains("EXT_mesh_gpu_instancing"))
            throw Unsupported{};
        const Matrix world = parent * Local(node);
        if (node.contains("mesh")) {
            const QJsonArray meshes = m_root.value("meshes").toArray();
            const int m = node.value("mesh").toInt(-1);
            if (m < 0 || m >= meshes.size())
                return Fail("glTF nemá sieť " + std::to_string(m));
            for (const QJsonValue& prim : meshes[m].toObject().value("primitives").toArray())
                if (!Primitive(prim.toObject(), world))
                    return false;
        }
        for (const QJsonValue& child : node.value("children").toArray())
            if (!Node(nodes, child.toInt(-1), world))
                return false;
        --m_depth;
        return true;
    }

    struct HeldBuffer {
        bool loaded = false;
        QByteArray data;
        std::string_view view;
    };

    std::string_view m_bytes;
    const std::string& m_path;
    ImportedMesh& m_mesh;
    LoadError& m_err;
    bool m_glb = false;
    std::string_view m_bin;
    QJsonObject m_root;
    std::vector<HeldBuffer> m_buffers;
    std::vector<char> m_visiting; // nodes met so far
    int m_depth = 0;
    std::size_t m_read = 0;                        // bytes of the buffers read, for the progress
    std::size_t m_bufferBytes = 0;                 // of the buffers loaded, the GLB's apart
    double m_imageBytes = 0;                       // copied from buffer views into textures
    std::vector<std::pair<int, int>> m_materialAt; // glTF material: the mesh's, texCoord set
    std::map<long long, std::int32_t> m_textureAt; // image and wrap: texture
};

} // namespace

ReadResult ReadGltf(std::string_view bytes, const std::string& path, ImportedMesh& mesh,
                    LoadError& err) {
    try {
        return GltfParser(bytes, path, mesh, err).Parse() ? ReadResult::Read : ReadResult::Broken;
    } catch (const Unsupported&) {
        mesh = {};
        return ReadResult::ForTheLibrary;
    }
}
