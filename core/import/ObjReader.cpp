// Wavefront OBJ: positions, polygons and lines, and the look: texture coordinates, normals,
// vertex colours and the materials of the .mtl libraries beside the file. The geometry never
// depends on the look, so a missing library or a bad texture reference leaves the polygons as
// they are and ends as a note for the user.
#include "import/LookValues.h"
#include "import/OwnReaders.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unordered_map>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

constexpr std::uint32_t kNone = 0xFFFFFFFFu; // a corner without texture coordinates or normal

// The most notes one file leaves about its look: past a few, more say nothing new.
constexpr std::size_t kMostProblems = 8;

// A material library larger than this is no material library.
constexpr std::uintmax_t kMostMtlBytes = std::uintmax_t{64} << 20;

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Up to `most` numbers from the start of `s`, as many as there are; the rest stays in `s`.
int Numbers(std::string_view& s, float* out, int most) {
    int n = 0;
    for (; n < most; ++n) {
        s = Trimmed(s);
        std::size_t e = 0;
        while (e < s.size() && !IsBlank(s[e]))
            ++e;
        const char* first = s.data();
        if (e > 0 && *first == '+')
            ++first;
        double d = 0;
        const auto r = std::from_chars(first, s.data() + e, d);
        if (r.ec != std::errc() || r.ptr != s.data() + e)
            break;
        out[n] = static_cast<float>(d);
        s.remove_prefix(e);
    }
    return n;
}

// The key of a corner's (position, texture coordinates, normal), for joining equal ones.
struct Triple {
    std::uint32_t v, t, n;
    bool operator==(const Triple&) const = default;
};
struct TripleHash {
    std::size_t operator()(const Triple& k) const {
        std::uint64_t h = k.v * 0x9E3779B97F4A7C15ull;
        h ^= (k.t + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2));
        h ^= (k.n * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2));
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

class ObjParser {
public:
    // `path` is where the file lies, for its material libraries; empty: none are read.
    ObjParser(std::string_view text, const std::string& path, ImportedMesh& mesh, LoadError& err)
        : m_text(text), m_path(path), m_mesh(mesh), m_err(err) {}

    bool Parse() {
        m_mesh.format = "Wavefront OBJ";
        std::size_t at = m_text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0; // a UTF-8 mark

        std::string joined;
        while (at < m_text.size()) {
            ++m_line;
            if ((m_line & 0xFFFF) == 0)
                ReportLoadProgress(at);
            std::size_t end = m_text.find('\n', at);
            if (end == std::string_view::npos)
                end = m_text.size();
            std::string_view line = m_text.substr(at, end - at);
            const int first = m_line;
            at = end + 1;
            // A backslash at the end of a line continues it on the next.
            if (Continues(line)) {
                joined.clear();
                while (Continues(line)) {
                    joined.append(line.substr(0, line.find_last_of('\\')));
                    joined += ' ';
                    if (at >= m_text.size()) {
                        line = {};
                        break;
                    }
                    end = m_text.find('\n', at);
                    if (end == std::string_view::npos)
                        end = m_text.size();
                    line = m_text.substr(at, end - at);
                    at = end + 1;
                    ++m_line;
                }
                joined.append(line);
                line = joined;
            }
            if (!Statement(line, first))
                return false;
        }
        if (m_mesh.objects == 0 && !m_mesh.positions.empty())
            m_mesh.objects = 1;
        // Positive references may name vertices that come later in the file.
        const auto count = static_cast<long long>(m_mesh.positions.size() / 3);
        if (m_largest >= count)
            return Fail(m_largestLine, "odkaz na vrchol " + std::to_string(m_largest + 1) +
                                           ", ale súbor má len " + std::to_string(count) +
                                           " vrcholov");
        return Look();
    }

private:
    static bool Continues(std::string_view line) {
        std::size_t e = line.size();
        while (e > 0 && IsBlank(line[e - 1]))
            --e;
        return e > 0 && line[e - 1] == '\\';
    }

    bool Fail(int line, std::string detail) {
        m_err = {line, std::move(detail)};
        return false;
    }

    static void SkipBlank(std::string_view s, std::size_t& i) {
        while (i < s.size() && IsBlank(s[i]))
            ++i;
    }

    bool Real(std::string_view s, std::size_t& i, float& v, bool& present) {
        SkipBlank(s, i);
        present = i < s.size() && s[i] != '#';
        if (!present)
            return true;
        const char* first = s.data() + i;
        const char* last = s.data() + s.size();
        if (*first == '+')
            ++first;
        double d = 0;
        const auto r = std::from_chars(first, last, d);
        if (r.ec == std::errc::result_out_of_range) {
            d = HUGE_VAL; // the bounds check names it
        } else if (r.ec != std::errc() || (r.ptr < last && !IsBlank(*r.ptr) && *r.ptr != '#')) {
            return false;
        }
        v = static_cast<float>(d);
        i = static_cast<std::size_t>(r.ptr - s.data());
        while (i < s.size() && !IsBlank(s[i]) && s[i] != '#')
            ++i; // the rest of a token such as "1e999"
        return true;
    }

    // One corner "v", "v/vt", "v//vn" or "v/vt/vn". A texture coordinate or normal that is
    // not there leaves the corner without it (`t`, `n` kNone); the polygon stays.
    bool Corner(std::string_view tok, int line, std::uint32_t& index, std::uint32_t& t,
                std::uint32_t& n) {
        const char* first = tok.data();
        const char* last = tok.data() + tok.size();
        long long v = 0;
        const auto r = std::from_chars(first, last, v);
        if (r.ec != std::errc() || (r.ptr < last && *r.ptr != '/'))
            return Fail(line, "nesprávny odkaz na vrchol " + Quoted(tok));
        const long long count = static_cast<long long>(m_mesh.positions.size() / 3);
        const long long i = v < 0 ? count + v : v - 1; // negative: counted back from the last
        if (v == 0 || i < 0 || (v < 0 && i >= count) || i >= 0xFFFFFFFFll)
            return Fail(line, "odkaz na vrchol " + std::to_string(v) + ", ale doteraz je " +
                                  std::to_string(count) + " vrcholov");
        if (i >= count && i > m_largest) { // checked once the whole file is read
            m_largest = i;
            m_largestLine = line;
        }
        index = static_cast<std::uint32_t>(i);
        t = n = kNone;
        if (r.ptr == last)
            return true;
        std::string_view rest(r.ptr + 1, static_cast<std::size_t>(last - r.ptr - 1));
        const std::size_t slash = rest.find('/');
        t = Attribute(rest.substr(0, slash), m_texCoords.size() / 2, m_texRef, line);
        if (slash != std::string_view::npos)
            n = Attribute(rest.substr(slash + 1), m_normalsRead.size() / 3, m_normalRef, line);
        return true;
    }

    // The largest reference to texture coordinates or normals, for the check at the end.
    struct Reference {
        long long largest = -1;
        int line = 0;
        bool bad = false; // one was wrong already: the note is written
    };

    // A texture coordinate or normal reference of a corner; kNone when empty or wrong.
    std::uint32_t Attribute(std::string_view tok, std::size_t read, Reference& ref, int line) {
        if (tok.empty())
            return kNone;
        long long v = 0;
        const auto r = std::from_chars(tok.data(), tok.data() + tok.size(), v);
        const long long count = static_cast<long long>(read);
        const long long i = v < 0 ? count + v : v - 1;
        if (r.ec != std::errc() || r.ptr != tok.data() + tok.size() || v == 0 || i < 0 ||
            (v < 0 && i >= count) || i >= 0xFFFFFFFFll) {
            BadReference(ref, line, Quoted(tok), count, true);
            return kNone;
        }
        if (i >= count && i > ref.largest) {
            ref.largest = i;
            ref.line = line;
        }
        return static_cast<std::uint32_t>(i);
    }

    // `soFar`: `count` is what the file gave up to the reference (a relative one, or one
    // that is no number), not in all.
    void BadReference(Reference& ref, int line, const std::string& what, long long count,
                      bool soFar) {
        if (ref.bad)
            return;
        ref.bad = true;
        const bool tex = &ref == &m_texRef;
        Note("riadok " + std::to_string(line) + ": odkaz na " +
             (tex ? "súradnice textúry " : "normálu ") + what +
             (soFar ? ", ale doteraz je " : ", ale súbor má ") + std::to_string(count) +
             (tex ? " súradníc textúry" : " normál"));
    }

    void Note(std::string text) {
        if (m_mesh.lookProblems.size() < kMostProblems)
            m_mesh.lookProblems.push_back(std::move(text));
    }

    bool Statement(std::string_view s, int line) {
        std::size_t i = 0;
        SkipBlank(s, i);
        std::size_t k = i;
        while (k < s.size() && !IsBlank(s[k]))
            ++k;
        const std::string_view key = s.substr(i, k - i);
        i = k;
        if (key == "v") {
            float c[3];
            for (float& v : c) {
                bool present;
                if (!Real(s, i, v, present))
                    return Fail(line, "očakáva sa súradnica vrcholu");
                if (!present)
                    return Fail(line, "vrchol má menej ako tri súradnice");
            }
            m_mesh.positions.insert(m_mesh.positions.end(), c, c + 3);
            VertexColour(s.substr(i));
            return true;
        }
        if (key == "vt" || key == "vn") {
            // Written after the geometry's numbers by every writer; what is not a number counts
            // as 0, since the polygons never depend on it.
            std::string_view rest = s.substr(i);
            float c[3] = {0, 0, 0};
            Numbers(rest, c, key == "vt" ? 2 : 3);
            for (float& x : c)
                if (!std::isfinite(x))
                    x = 0;
            if (key == "vt")
                m_texCoords.insert(m_texCoords.end(), {c[0], 1.0f - c[1]});
            else
                m_normalsRead.insert(m_normalsRead.end(), c, c + 3);
            return true;
        }
        if (key == "f" || key == "fo" || key == "l" || key == "p") {
            m_corners.clear();
            m_cornerAttr.clear();
            for (;;) {
                SkipBlank(s, i);
                if (i >= s.size() || s[i] == '#')
                    break;
                std::size_t e = i;
                while (e < s.size() && !IsBlank(s[e]))
                    ++e;
                std::uint32_t index, t, n;
                if (!Corner(s.substr(i, e - i), line, index, t, n))
                    return false;
                m_corners.push_back(index);
                m_cornerAttr.insert(m_cornerAttr.end(), {t, n});
                i = e;
            }
            if (key == "p") {
                m_mesh.points += m_corners.size();
            } else if (key == "l") {
                for (std::size_t c = 1; c < m_corners.size(); ++c)
                    m_mesh.lines.insert(m_mesh.lines.end(), {m_corners[c - 1], m_corners[c]});
            } else if (m_corners.size() >= 3) {
                Polygon();
            } else if (m_corners.size() == 2) {
                m_mesh.lines.insert(m_mesh.lines.end(), {m_corners[0], m_corners[1]});
            }
            return true;
        }
        if (key == "o")
            ++m_mesh.objects;
        if (key == "usemtl") {
            UseMaterial(Trimmed(s.substr(i)));
            return true;
        }
        if (key == "mtllib") {
            Libraries(Trimmed(s.substr(i)));
            return true;
        }
        // Everything else (comments, groups, smoothing, curves) does not change the polygons.
        return true;
    }

    void Polygon() {
        const std::size_t before = m_mesh.faceSizes.size();
        m_mesh.faceSizes.push_back(static_cast<std::uint32_t>(m_corners.size()));
        m_mesh.faceCorners.insert(m_mesh.faceCorners.end(), m_corners.begin(), m_corners.end());
        bool attributes = !m_cornerT.empty();
        for (std::size_t c = 0; c < m_cornerAttr.size() && !attributes; ++c)
            attributes = m_cornerAttr[c] != kNone;
        if (attributes) {
            // Room for the corners of the polygons before, which had none.
            m_cornerT.resize(m_mesh.faceCorners.size() - m_corners.size(), kNone);
            m_cornerN.resize(m_cornerT.size(), kNone);
            for (std::size_t c = 0; c < m_corners.size(); ++c) {
                m_cornerT.push_back(m_cornerAttr[2 * c]);
                m_cornerN.push_back(m_cornerAttr[2 * c + 1]);
            }
        }
        if (!m_faceUse.empty() || m_current >= 0) {
            m_faceUse.resize(before, -1);
            m_faceUse.push_back(m_current);
        }
    }

    // "v x y z r g b": three more numbers after the position are its colour; one more is the
    // weight of a rational curve's control point, which draws nothing.
    void VertexColour(std::string_view rest) {
        float c[3];
        const std::size_t vertex = m_mesh.positions.size() / 3 - 1;
        if (Numbers(rest, c, 3) < 3) {
            if (!m_vertexColours.empty())
                m_vertexColours.insert(m_vertexColours.end(), 3, kNoColour);
            return;
        }
        m_vertexColours.resize(3 * vertex, kNoColour);
        for (float& x : c) {
            if (!(x >= 0)) // negative, or no number
                x = 0;
            m_colourLargest = std::max(m_colourLargest, x);
        }
        m_vertexColours.insert(m_vertexColours.end(), c, c + 3);
    }

    void UseMaterial(std::string_view name) {
        if (name.empty()) {
            m_current = -1;
            return;
        }
        const auto [it, added] =
            m_useNames.try_emplace(std::string(name), static_cast<int>(m_used.size()));
        if (added)
            m_used.emplace_back(name);
        m_current = it->second;
    }

    // "mtllib a.mtl b.mtl", or one name with spaces in it: the whole name when such a file
    // is there, else the names between the spaces.
    void Libraries(std::string_view names) {
        if (m_path.empty() || names.empty() || Library(names))
            return;
        std::vector<std::string_view> words, missing;
        for (std::size_t at = 0; at < names.size();) {
            std::size_t e = at;
            while (e < names.size() && !IsBlank(names[e]))
                ++e;
            if (e > at)
                words.push_back(names.substr(at, e - at));
            at = e + 1;
        }
        if (words.size() > 1)
            for (const std::string_view p : words)
                if (!Library(p))
                    missing.push_back(p);
        // When none of the words names a file either, the name is most likely one with spaces.
        if (words.size() <= 1 || missing.size() == words.size())
            missing = {names};
        m_libraryMissing = true;
        for (const std::string_view p : missing)
            Note("knižnica materiálov " + Quoted(p) + " chýba");
    }

    // Reads the material library `name`; false when it is not there.
    bool Library(std::string_view name) {
        const std::string file = BesideModel(m_path, name);
        struct stat st {};
        if (name.find('\0') != std::string_view::npos || ::stat(file.c_str(), &st) != 0)
            return false;
        // A named pipe would never end, a folder is no file: neither is opened.
        if (!S_ISREG(st.st_mode)) {
            Note("knižnica materiálov " + Quoted(name) + " nie je obyčajný súbor");
            m_libraryMissing = true;
            return true;
        }
        if (static_cast<std::uintmax_t>(st.st_size) > kMostMtlBytes) {
            Note("knižnica materiálov " + Quoted(name) + " je väčšia ako 64 MB");
            m_libraryMissing = true;
            return true;
        }
        std::ifstream in(file, std::ios::binary);
        std::string text(static_cast<std::size_t>(st.st_size), '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        if (!in && !in.eof()) {
            Note("knižnica materiálov " + Quoted(name) + " sa nedá prečítať");
            m_libraryMissing = true;
            return true;
        }
        text.resize(static_cast<std::size_t>(in.gcount()));
        Mtl(text, file);
        return true;
    }

    // The statements of a material library that give a material's colour and texture; the
    // rest (shininess, other maps, illumination models) the renderer does not use.
    void Mtl(std::string_view text, const std::string& file) {
        if (text.substr(0, 3) == "\xEF\xBB\xBF")
            text.remove_prefix(3);
        ImportedMaterial* m = nullptr;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find('\n', at);
            if (end == std::string_view::npos)
                end = text.size();
            std::string_view line = Trimmed(text.substr(at, end - at));
            at = end + 1;
            std::size_t k = 0;
            while (k < line.size() && !IsBlank(line[k]))
                ++k;
            const std::string_view key = line.substr(0, k);
            std::string_view rest = Trimmed(line.substr(k));
            if (key == "newmtl") {
                m_mesh.materials.emplace_back();
                m = &m_mesh.materials.back();
                m->name = rest;
                m_materialOf.try_emplace(m->name,
                                         static_cast<std::int32_t>(m_mesh.materials.size() - 1));
            } else if (m && key == "Kd") {
                float c[3];
                const int n = Numbers(rest, c, 3);
                if (n == 1)
                    c[1] = c[2] = c[0];
                if (n == 1 || n == 3)
                    for (int j = 0; j < 3; ++j)
                        m->base[j] = SrgbToLinear(c[j]);
            } else if (m && (key == "d" || key == "Tr")) {
                // "d" is opacity; "Tr" its complement, though some writers put opacity there;
                // only "d" is taken, as most readers do.
                float d;
                if (key == "d" && Numbers(rest, &d, 1) == 1 && d >= 0 && d < 1) {
                    m->base[3] = d;
                    m->alphaMode = 2;
                }
            } else if (m && key == "map_Kd") {
                Map(rest, file, *m);
            }
        }
    }

    // "map_Kd [-option values...] file name": the options come first, each with its number of
    // values; what follows, spaces and all, names the image.
    void Map(std::string_view rest, const std::string& file, ImportedMaterial& m) {
        std::uint8_t wrap = 0;
        for (;;) {
            rest = Trimmed(rest);
            if (rest.size() < 2 || rest[0] != '-')
                break;
            std::size_t e = 0;
            while (e < rest.size() && !IsBlank(rest[e]))
                ++e;
            const std::string_view option = rest.substr(1, e - 1);
            rest.remove_prefix(e);
            float skipped[3];
            if (option == "o" || option == "s" || option == "t") {
                Numbers(rest, skipped, 3);
            } else if (option == "mm") {
                Numbers(rest, skipped, 2);
            } else if (option == "clamp" || option == "blendu" || option == "blendv" ||
                       option == "cc" || option == "imfchan" || option == "type" ||
                       option == "bm" || option == "boost" || option == "texres") {
                rest = Trimmed(rest);
                std::size_t w = 0;
                while (w < rest.size() && !IsBlank(rest[w]))
                    ++w;
                if (option == "clamp")
                    wrap = rest.substr(0, w) == "on" ? 1 : 0;
                rest.remove_prefix(w);
            } else {
                break; // not an option: a file name that begins with '-'
            }
        }
        if (rest.empty() || rest.find('\0') != std::string_view::npos)
            return;
        // Relative to the library, which lies beside the model nearly always.
        const std::string path = BesideModel(file, rest);
        const auto [it, added] = m_textureOf.try_emplace(
            path + '\n' + char('0' + wrap), static_cast<std::int32_t>(m_mesh.textures.size()));
        if (added) {
            ImportedTexture t;
            t.name = rest;
            t.path = path;
            t.wrapS = t.wrapT = wrap;
            m_mesh.textures.push_back(std::move(t));
        }
        m.texture = it->second;
    }

    // Once the whole file is read: references checked, colours as bytes, materials by name,
    // and every distinct (position, texture coordinates, normal) of a corner one vertex.
    bool Look() {
        const auto check = [&](Reference& ref, std::size_t count, std::vector<std::uint32_t>& of) {
            if (ref.largest < static_cast<long long>(count))
                return;
            BadReference(ref, ref.line, Quoted(std::to_string(ref.largest + 1)), count, false);
            for (std::uint32_t& i : of)
                if (i != kNone && i >= count)
                    i = kNone;
        };
        check(m_texRef, m_texCoords.size() / 2, m_cornerT);
        check(m_normalRef, m_normalsRead.size() / 3, m_cornerN);

        const std::size_t vertices = m_mesh.positions.size() / 3;
        if (!m_vertexColours.empty()) {
            m_vertexColours.resize(3 * vertices, kNoColour);
            // Colours are 0..1 as most writers give them, or 0..255 where any is above 1.
            const double scale = m_colourLargest > 1.0f ? 1.0 / 255.0 : 1.0;
            m_mesh.colours.resize(4 * vertices, 255);
            for (std::size_t v = 0; v < vertices; ++v)
                if (!std::isnan(m_vertexColours[3 * v]))
                    for (int c = 0; c < 3; ++c)
                        m_mesh.colours[4 * v + c] = ChannelByte(m_vertexColours[3 * v + c] * scale);
            m_vertexColours = {};
        }

        if (!m_faceUse.empty()) {
            m_faceUse.resize(m_mesh.faceSizes.size(), -1);
            std::vector<std::int32_t> material(m_used.size(), -1);
            for (std::size_t u = 0; u < m_used.size(); ++u) {
                const auto it = m_materialOf.find(m_used[u]);
                if (it != m_materialOf.end())
                    material[u] = it->second;
                else if (!m_libraryMissing && !m_path.empty())
                    Note("materiál " + Quoted(m_used[u]) + " nie je v žiadnej knižnici materiálov");
            }
            for (std::int32_t& f : m_faceUse)
                f = f >= 0 ? material[static_cast<std::size_t>(f)] : -1;
            m_mesh.faceMaterials = std::move(m_faceUse);
        }

        if (m_cornerT.empty())
            return true;
        return Split(vertices);
    }

    // A position keeps its index with the texture coordinates and normal of the first corner
    // that uses it, so that files whose positions each have one of them (most) keep their
    // vertices as they are; every other combination becomes a new vertex at the same place.
    bool Split(std::size_t vertices) {
        std::vector<std::uint32_t> vertexT(vertices, kNone), vertexN(vertices, kNone);
        std::vector<bool> taken(vertices, false);
        std::unordered_map<Triple, std::uint32_t, TripleHash> added;
        bool anyT = false, anyN = false;
        for (std::size_t c = 0; c < m_mesh.faceCorners.size(); ++c) {
            const std::uint32_t v = m_mesh.faceCorners[c], t = m_cornerT[c], n = m_cornerN[c];
            anyT = anyT || t != kNone;
            anyN = anyN || n != kNone;
            if (!taken[v]) {
                taken[v] = true;
                vertexT[v] = t;
                vertexN[v] = n;
                continue;
            }
            if (vertexT[v] == t && vertexN[v] == n)
                continue;
            const auto [it, fresh] =
                added.try_emplace(Triple{v, t, n}, static_cast<std::uint32_t>(vertexT.size()));
            if (fresh) {
                if (vertexT.size() >= 0xFFFFFFFEu)
                    return Fail(0, "súbor má priveľa rôznych rohov stien");
                for (int k = 0; k < 3; ++k)
                    m_mesh.positions.push_back(m_mesh.positions[3 * v + k]);
                if (!m_mesh.colours.empty())
                    for (int k = 0; k < 4; ++k)
                        m_mesh.colours.push_back(m_mesh.colours[4 * v + k]);
                vertexT.push_back(t);
                vertexN.push_back(n);
            }
            m_mesh.faceCorners[c] = it->second;
        }
        m_cornerT = {};
        m_cornerN = {};
        const std::size_t all = vertexT.size();
        if (anyT) {
            m_mesh.uvs.assign(2 * all, 0.0f);
            for (std::size_t v = 0; v < all; ++v)
                if (vertexT[v] != kNone)
                    for (int k = 0; k < 2; ++k)
                        m_mesh.uvs[2 * v + k] = m_texCoords[2 * vertexT[v] + k];
        }
        if (anyN) {
            m_mesh.normals.assign(3 * all, 0.0f);
            for (std::size_t v = 0; v < all; ++v)
                if (vertexN[v] != kNone)
                    for (int k = 0; k < 3; ++k)
                        m_mesh.normals[3 * v + k] = m_normalsRead[3 * vertexN[v] + k];
        }
        return true;
    }

    static constexpr float kNoColour = std::numeric_limits<float>::quiet_NaN();

    std::string_view m_text;
    const std::string& m_path;
    ImportedMesh& m_mesh;
    LoadError& m_err;
    int m_line = 0;
    std::vector<std::uint32_t> m_corners;
    std::vector<std::uint32_t> m_cornerAttr; // texture coordinates and normal of each corner
    long long m_largest = -1;                // the largest reference past the vertices read so far
    int m_largestLine = 0;

    std::vector<float> m_texCoords, m_normalsRead; // as the file lists them, v turned over
    // Per corner of every polygon, once any corner has either; else empty.
    std::vector<std::uint32_t> m_cornerT, m_cornerN;
    Reference m_texRef, m_normalRef;
    std::vector<float> m_vertexColours; // 3 per vertex once one has a colour; NaN: none
    float m_colourLargest = 0.0f;

    std::unordered_map<std::string, int> m_useNames; // usemtl names, in order of first use
    std::vector<std::string> m_used;
    int m_current = -1;
    std::vector<std::int32_t> m_faceUse; // per polygon into m_used, once any usemtl was seen
    std::unordered_map<std::string, std::int32_t> m_materialOf; // the first of each name
    std::unordered_map<std::string, std::int32_t> m_textureOf;  // by path and wrap
    bool m_libraryMissing = false; // then an unknown material needs no note of its own
};

} // namespace

bool ReadObj(std::string_view text, const std::string& path, ImportedMesh& mesh, LoadError& err) {
    // Room guessed from the file's size, never from anything the file claims.
    mesh.positions.reserve(3 * (text.size() / 64));
    mesh.faceSizes.reserve(text.size() / 64);
    mesh.faceCorners.reserve(3 * (text.size() / 64));
    return ObjParser(text, path, mesh, err).Parse();
}

bool ReadObj(std::string_view text, ImportedMesh& mesh, LoadError& err) {
    return ReadObj(text, std::string(), mesh, err);
}
