// The two scene file readers. Each reads the file into memory once, checks all of it, and
// only then replaces the scene, so a malformed file leaves the scene as it was. Vertex
// positions resolve through the contiguous vertex block, which gives the same vertices as
// walking the list from its head.
#include "scene/SceneFile.h"
#include "scene/Scena.h"

#include "platform/MessageBox.h"
#include "scene/TextScan.h"
#include "transform/Numeric.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const kCannotOpen = "Súbor sa nedá otvoriť!  (nesprávna cesta alebo meno)";

// The bytes of a whole regular file, mapped into memory (read into a buffer where mapping is
// not possible). Anything other than a regular file (a directory, a device, a pipe) cannot be
// opened as a scene.
class FileBytes {
public:
    ~FileBytes() {
        if (m_map)
            ::munmap(m_map, m_size);
    }
    bool Open(const char* path) {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return false;
        }
        const auto size = static_cast<std::size_t>(st.st_size);
        if (size > 0) {
            void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (map != MAP_FAILED) {
                m_map = map;
                m_size = size;
                ::close(fd);
                return true;
            }
        }
        const bool ok = ReadAll(fd);
        ::close(fd);
        return ok;
    }
    std::string_view Text() const {
        return m_map ? std::string_view(static_cast<const char*>(m_map), m_size) : m_buffer;
    }

private:
    bool ReadAll(int fd) {
        char chunk[65536];
        for (;;) {
            const ssize_t r = ::read(fd, chunk, sizeof(chunk));
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                return false;
            if (r == 0)
                return true;
            m_buffer.append(chunk, static_cast<std::size_t>(r));
        }
    }

    void* m_map = nullptr;
    std::size_t m_size = 0;
    std::string m_buffer;
};

// What a reader hands over once the whole file has been checked.
struct ModelData {
    int surface = 1;
    std::vector<float> coords; // x, y, z per vertex as read
    std::vector<int> corners;  // 0-based vertex indices, cornersPerRecord per record, -1 unused
    int cornersPerRecord = 4;
    float scale = 0.0f;
};

// Names the field being read; the text is only put together when a message needs it.
struct What {
    const char* text;
    std::int64_t number = -1; // appended after a space when not negative

    std::string Str() const {
        std::string out = text;
        if (number >= 0)
            out += " " + std::to_string(number);
        return out;
    }
};

struct LoadError {
    int line = 0; // 0 when the problem belongs to no single line
    std::string detail;
};

std::string Describe(const char* path, const LoadError& e) {
    std::string msg = "Chyba v súbore „";
    msg += path;
    msg += "“";
    if (e.line > 0)
        msg += " na riadku " + std::to_string(e.line);
    msg += ": " + e.detail + ".";
    return msg;
}

void TrackMax(float& max, float value) {
    const float a = std::fabs(value);
    if (max < a)
        max = a;
}

// The scale that brings the largest absolute coordinate to 1000.
bool ComputeScale(float max, float& scale, LoadError& err) {
    if (max == 0.0f) {
        err = {0, "všetky súradnice vrcholov sú nulové, mierku scény nemožno určiť"};
        return false;
    }
    scale = StoreF(1000.0 / static_cast<double>(max));
    if (!std::isfinite(scale)) {
        err = {0, "súradnice vrcholov sú príliš malé, mierku scény nemožno určiť"};
        return false;
    }
    return true;
}

Vertex MakeVertex(const float* c, float scale) {
    Vertex v{};
    v.x = TruncToInt(static_cast<double>(c[0]) * scale);
    v.y = TruncToInt(static_cast<double>(c[1]) * scale);
    v.z = TruncToInt(static_cast<double>(c[2]) * scale);
    return v;
}

// Integer cross product (b - a) x (c - a).
void Cross(const Vertex& a, const Vertex& b, const Vertex& c, int n[3]) {
    const int e1x = WrapSub(b.x, a.x), e1y = WrapSub(b.y, a.y), e1z = WrapSub(b.z, a.z);
    const int e2x = WrapSub(c.x, a.x), e2y = WrapSub(c.y, a.y), e2z = WrapSub(c.z, a.z);
    n[0] = WrapSub(WrapMul(e1y, e2z), WrapMul(e1z, e2y));
    n[1] = WrapSub(WrapMul(e1z, e2x), WrapMul(e1x, e2z));
    n[2] = WrapSub(WrapMul(e1x, e2y), WrapMul(e1y, e2x));
}

// Unit normal from the first three corners. When they lie on one line the length is zero and
// the division has no value; a quadrilateral then takes the normal of its corners 0, 2, 3
// (the same side for a planar convex face), and a degenerate triangle gets the zero normal,
// which the shaded drawing treats as seen edge-on.
void ComputeNormal(Face& f) {
    int n[3];
    Cross(*f.pV0, *f.pV1, *f.pV2, n);
    if (n[0] == 0 && n[1] == 0 && n[2] == 0 && f.pV3)
        Cross(*f.pV0, *f.pV2, *f.pV3, n);
    const float nx = static_cast<float>(n[0]), ny = static_cast<float>(n[1]),
                nz = static_cast<float>(n[2]);
    const float len = StoreF(std::sqrt(static_cast<double>(nx) * nx + static_cast<double>(ny) * ny +
                                       static_cast<double>(nz) * nz));
    if (len == 0.0f) {
        f.nx = f.ny = f.nz = 0.0f;
        return;
    }
    f.nx = StoreF(static_cast<double>(nx) / len);
    f.ny = StoreF(static_cast<double>(ny) / len);
    f.nz = StoreF(static_cast<double>(nz) / len);
}

void Install(CScena& scene, const ModelData& data) {
    const std::size_t nVertices = data.coords.size() / 3;
    const std::size_t nRecords =
        data.corners.size() / static_cast<std::size_t>(data.cornersPerRecord);
    CScena::Storage storage;
    storage.vertices = std::make_unique_for_overwrite<Vertex[]>(nVertices);
    Vertex* const vs = storage.vertices.get();
    for (std::size_t i = 0; i < nVertices; ++i) {
        vs[i] = MakeVertex(&data.coords[3 * i], data.scale);
        vs[i].pNext = i + 1 < nVertices ? &vs[i + 1] : nullptr;
    }
    const int* c = data.corners.data();
    if (data.surface == 0) {
        storage.edges = std::make_unique_for_overwrite<Edge[]>(nRecords);
        Edge* const es = storage.edges.get();
        for (std::size_t i = 0; i < nRecords; ++i, c += 2)
            es[i] = Edge{&vs[c[0]], &vs[c[1]], i + 1 < nRecords ? &es[i + 1] : nullptr};
    } else {
        storage.faces = std::make_unique_for_overwrite<Face[]>(nRecords);
        Face* const fs = storage.faces.get();
        for (std::size_t i = 0; i < nRecords; ++i, c += 4) {
            Face& f = fs[i];
            f.pV0 = &vs[c[0]];
            f.pV1 = &vs[c[1]];
            f.pV2 = &vs[c[2]];
            f.pV3 = c[3] >= 0 ? &vs[c[3]] : nullptr;
            f.pNext = i + 1 < nRecords ? &fs[i + 1] : nullptr;
            ComputeNormal(f);
        }
    }
    const int surface = data.surface;
    scene.Adopt(std::move(storage), surface, static_cast<int>(nVertices),
                surface == 0 ? static_cast<int>(nRecords) : 0,
                surface == 0 ? 0 : static_cast<int>(nRecords));
    scene.ComputeCenter();
    scene.m_aim = scene.m_center;
}

// ---------------------------------------------------------------------------------------
// Native .dat files

class DatParser {
public:
    explicit DatParser(std::string_view text) : m_text(text), m_cur(text) {}

    bool Parse(ModelData& data, LoadError& err);

private:
    bool Fail(LoadError& err, std::string detail) {
        // At the end of the text the problem belongs to the file's last line.
        std::size_t at = m_cur.Pos();
        if (at >= m_text.size() && at > 0)
            at = m_text.size() - 1;
        err = {LineAt(m_text, at), std::move(detail)};
        return false;
    }
    bool Int(std::int32_t& v, const What& what, LoadError& err) {
        m_cur.SkipSpace();
        const std::size_t at = m_cur.Pos();
        switch (m_cur.ReadInt(v)) {
        case ScanResult::Ok:
            return true;
        case ScanResult::OutOfRange:
            m_cur.SetPos(at);
            return Fail(err, what.Str() + " je mimo rozsahu celých čísel");
        default:
            return Fail(err, m_cur.AtEnd() ? "súbor končí predčasne, chýba " + what.Str()
                                           : "očakáva sa celé číslo (" + what.Str() + ")");
        }
    }
    bool Position(int& index, int vertices, const What& what, LoadError& err) {
        m_cur.SkipSpace();
        const std::size_t at = m_cur.Pos();
        std::int32_t pos;
        if (!Int(pos, what, err))
            return false;
        if (pos > vertices) {
            m_cur.SetPos(at);
            return Fail(err, what.Str() + " je " + std::to_string(pos) + ", ale súbor má len " +
                                 std::to_string(vertices) + " vrcholov");
        }
        index = pos < 1 ? 0 : pos - 1; // positions below 1 name the first vertex
        return true;
    }
    bool FaceRest(int& fourth, int vertices, int face, LoadError& err);

    std::string_view m_text;
    TextCursor m_cur;
};

bool DatParser::Parse(ModelData& data, LoadError& err) {
    std::int32_t kind, nVertices, nRecords;
    if (!Int(kind, {"typ modelu"}, err))
        return false;
    data.surface = kind; // any non-zero kind is a surface model, kept as read
    const char* const recordName = kind == 0 ? "hrán" : "stien";
    if (!Int(nVertices, {"počet vrcholov"}, err) ||
        !Int(nRecords, {kind == 0 ? "počet hrán" : "počet stien"}, err))
        return false;
    if (nVertices < 1)
        return Fail(err, "počet vrcholov musí byť aspoň 1, je " + std::to_string(nVertices));
    if (nRecords < 1)
        return Fail(err, std::string("počet ") + recordName + " musí byť aspoň 1, je " +
                             std::to_string(nRecords));

    // Room for as many records as the file's size can hold (a vertex record takes at least
    // six characters), never for what an untrusted count claims.
    const std::size_t bytes = m_text.size();
    data.coords.reserve(3 * std::min<std::size_t>(static_cast<std::size_t>(nVertices), bytes / 6));
    data.corners.reserve(4 * std::min<std::size_t>(static_cast<std::size_t>(nRecords), bytes / 4));

    float max = 0.0f;
    static const char* const coordinate[3] = {"súradnica x vrcholu", "súradnica y vrcholu",
                                              "súradnica z vrcholu"};
    for (std::int32_t i = 0; i < nVertices; ++i) {
        for (int a = 0; a < 3; ++a) {
            const What what{coordinate[a], i + 1};
            m_cur.SkipSpace();
            const std::size_t at = m_cur.Pos();
            float v;
            if (m_cur.ReadFloat(v) != ScanResult::Ok)
                return Fail(err, m_cur.AtEnd() ? "súbor končí predčasne, chýba " + what.Str()
                                               : "očakáva sa reálne číslo (" + what.Str() + ")");
            if (!std::isfinite(v)) {
                m_cur.SetPos(at);
                return Fail(err, what.Str() + " nie je konečné číslo");
            }
            data.coords.push_back(v);
            TrackMax(max, v);
        }
    }
    if (!ComputeScale(max, data.scale, err))
        return false;

    data.cornersPerRecord = data.surface == 0 ? 2 : 4;
    for (std::int32_t r = 1; r <= nRecords; ++r) {
        if (data.surface == 0) {
            int i, j;
            if (!Position(i, nVertices, {"1. vrchol hrany", r}, err) ||
                !Position(j, nVertices, {"2. vrchol hrany", r}, err))
                return false;
            data.corners.insert(data.corners.end(), {i, j});
        } else {
            int i, j, k, l;
            if (!Position(i, nVertices, {"1. roh steny", r}, err) ||
                !Position(j, nVertices, {"2. roh steny", r}, err) ||
                !Position(k, nVertices, {"3. roh steny", r}, err) ||
                !FaceRest(l, nVertices, r, err))
                return false;
            data.corners.insert(data.corners.end(), {i, j, k, l});
        }
    }
    return true;
}

// The rest of a face line after its third corner, read as a 19-character line buffer would
// read it (a CR before the LF belongs to the line end). It names the fourth corner when it
// starts with an integer.
bool DatParser::FaceRest(int& fourth, int vertices, int face, LoadError& err) {
    const std::size_t start = m_cur.Pos();
    char window[19];
    std::size_t windowSize = 0;
    std::size_t p = start;
    bool reachedEnd = false;
    while (windowSize < sizeof(window) && p < m_text.size()) {
        char c = m_text[p];
        if (c == '\r' && p + 1 < m_text.size() && m_text[p + 1] == '\n') {
            ++p;
            c = '\n';
        }
        if (c == '\0')
            return Fail(err, "riadok steny " + std::to_string(face) + " obsahuje nulový znak");
        window[windowSize++] = c;
        ++p;
        if (c == '\n') {
            reachedEnd = true;
            break;
        }
    }
    if (!reachedEnd) {
        // The rest did not fit: whatever follows on the line would be read as the next face.
        for (std::size_t q = p; q < m_text.size() && m_text[q] != '\n'; ++q) {
            if (!IsScanSpace(m_text[q])) {
                return Fail(err, "zvyšok riadku steny " + std::to_string(face) +
                                     " za tretím rohom je dlhší ako 19 znakov");
            }
        }
    }
    TextCursor rest(std::string_view(window, windowSize));
    std::int32_t l;
    switch (rest.ReadInt(l)) {
    case ScanResult::Ok:
        if (l > vertices)
            return Fail(err, "4. roh steny " + std::to_string(face) + " je " + std::to_string(l) +
                                 ", ale súbor má len " + std::to_string(vertices) + " vrcholov");
        fourth = l < 1 ? 0 : l - 1;
        break;
    case ScanResult::OutOfRange:
        return Fail(err, "4. roh steny " + std::to_string(face) + " je mimo rozsahu celých čísel");
    default:
        fourth = -1;
        break;
    }
    m_cur.SetPos(p);
    return true;
}

// ---------------------------------------------------------------------------------------
// 3D Studio ASCII .asc files, fixed layout

class AscParser {
public:
    explicit AscParser(std::string_view text) : m_text(text) {}

    bool Parse(ModelData& data, LoadError& err);

private:
    // Next line without its line end, as a 200-character line buffer reads it.
    // `parsed` lines are read for their fields, so a NUL byte (which would end the text the
    // fields are read from) is an error there; skipped lines may hold anything.
    bool NextLine(std::string_view& line, LoadError& err, const What& expected,
                  bool checkLength = true, bool parsed = false);
    bool Fail(LoadError& err, std::string detail) {
        err = {m_line, std::move(detail)};
        return false;
    }
    bool Word(TextCursor& cur, std::string_view& w, std::size_t maxLen, LoadError& err,
              const char* expected) {
        if (!cur.ReadWord(w))
            return Fail(err, std::string("riadok je neúplný, očakáva sa ") + expected);
        if (w.size() > maxLen)
            return Fail(err, "slovo „" + std::string(w.substr(0, 24)) + "…“ je dlhšie ako " +
                                 std::to_string(maxLen) + " znakov");
        return true;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_line = 0;
};

bool AscParser::NextLine(std::string_view& line, LoadError& err, const What& expected,
                         bool checkLength, bool parsed) {
    if (m_pos >= m_text.size()) {
        m_line++;
        return Fail(err, "súbor končí predčasne, chýba " + expected.Str());
    }
    std::size_t end = m_text.find('\n', m_pos);
    const std::size_t next = end == std::string_view::npos ? m_text.size() : end + 1;
    if (end == std::string_view::npos)
        end = m_text.size();
    std::size_t len = end - m_pos;
    if (len > 0 && end < m_text.size() && m_text[end - 1] == '\r')
        --len;
    line = m_text.substr(m_pos, len);
    m_pos = next;
    ++m_line;
    if (checkLength && line.size() > 198)
        return Fail(err, "riadok je dlhší ako 198 znakov");
    if (parsed && line.find('\0') != std::string_view::npos)
        return Fail(err, "riadok obsahuje nulový znak");
    return true;
}

bool AscParser::Parse(ModelData& data, LoadError& err) {
    std::string_view line, w;
    for (int i = 0; i < 3; ++i)
        if (!NextLine(line, err, {"hlavička"}))
            return false;
    if (!NextLine(line, err, {"riadok s počtami vrcholov a stien"}, true, true))
        return false;
    std::int32_t nVertices, nFaces;
    {
        TextCursor cur(line);
        const char* const expected =
            "hlavička v tvare „Tri-mesh, Vertices: 8 Faces: 12“ (slovo, slovo, počet vrcholov, "
            "slovo, počet stien)";
        if (!Word(cur, w, 99, err, expected) || !Word(cur, w, 99, err, expected))
            return false;
        if (cur.ReadInt(nVertices) != ScanResult::Ok)
            return Fail(err, std::string("očakáva sa ") + expected);
        if (!Word(cur, w, 99, err, expected))
            return false;
        if (cur.ReadInt(nFaces) != ScanResult::Ok)
            return Fail(err, std::string("očakáva sa ") + expected);
    }
    if (nVertices < 1)
        return Fail(err, "počet vrcholov musí byť aspoň 1, je " + std::to_string(nVertices));
    if (nFaces < 1)
        return Fail(err, "počet stien musí byť aspoň 1, je " + std::to_string(nFaces));
    if (!NextLine(line, err, {"riadok pred zoznamom vrcholov"}))
        return false;

    // As many vertex lines (at least 16 characters each) and faces (at least 12) as the file
    // can hold, never what an untrusted count claims.
    data.coords.reserve(
        3 * std::min<std::size_t>(static_cast<std::size_t>(nVertices), m_text.size() / 16));
    data.corners.reserve(
        4 * std::min<std::size_t>(static_cast<std::size_t>(nFaces), m_text.size() / 12));

    float max = 0.0f;
    const char* const vertexShape = "riadok vrcholu v tvare „Vertex 0: X: 1.5 Y: -2 Z: 0.25“";
    for (std::int32_t i = 0; i < nVertices; ++i) {
        if (!NextLine(line, err, {"vrchol", i}, true, true))
            return false;
        TextCursor cur(line);
        for (int k = 0; k < 3; ++k)
            if (!Word(cur, w, 99, err, vertexShape))
                return false;
        for (int a = 0; a < 3; ++a) {
            if (a > 0 && !Word(cur, w, 99, err, vertexShape))
                return false;
            float v;
            if (cur.ReadFloat(v) != ScanResult::Ok)
                return Fail(err, std::string("očakáva sa reálne číslo súradnice ") + "XYZ"[a] +
                                     " (" + vertexShape + ")");
            if (!std::isfinite(v))
                return Fail(err, std::string("súradnica ") + "XYZ"[a] + " nie je konečné číslo");
            data.coords.push_back(v);
            TrackMax(max, v);
        }
    }
    if (!ComputeScale(max, data.scale, err))
        return false;
    if (!NextLine(line, err, {"riadok pred zoznamom stien"}))
        return false;

    data.surface = 1;
    data.cornersPerRecord = 4;
    const char* const faceShape = "riadok steny v tvare „Face 0: A:0 B:1 C:2“";
    for (std::int32_t f = 0; f < nFaces; ++f) {
        if (!NextLine(line, err, {"stena", f}, true, true))
            return false;
        TextCursor cur(line);
        std::string_view tokens[5];
        for (auto& t : tokens)
            if (!Word(cur, t, 99, err, faceShape))
                return false;
        int corner[3];
        for (int k = 0; k < 3; ++k) {
            const std::string_view t = tokens[2 + k];
            if (t.size() > 19)
                return Fail(err, "údaj rohu „" + std::string(t.substr(0, 24)) +
                                     "…“ je dlhší ako 19 znakov");
            std::int32_t a;
            TextCursor num(t.size() > 2 ? t.substr(2) : std::string_view());
            const ScanResult r = num.ReadInt(a);
            if (r == ScanResult::OutOfRange || (r == ScanResult::Ok && a >= nVertices))
                return Fail(err, "roh " + std::string(t) + " odkazuje na neexistujúci vrchol " +
                                     "(vrcholy sú číslované od 0 do " +
                                     std::to_string(nVertices - 1) + ")");
            if (r != ScanResult::Ok)
                return Fail(err, "v údaji rohu „" + std::string(t) +
                                     "“ chýba číslo vrcholu za označením (" + faceShape + ")");
            corner[k] = a < 0 ? 0 : a; // numbers count from 0; negative ones name the first
        }
        data.corners.insert(data.corners.end(), {corner[0], corner[1], corner[2], -1});
        // The line after a face is skipped; after the last face it may be missing.
        if (m_pos < m_text.size() && !NextLine(line, err, {"riadok za stenou"}, f + 1 < nFaces))
            return false;
    }
    return true;
}

template <class Parser> bool LoadText(CScena& scene, std::string_view text, const char* name) {
    ModelData data;
    LoadError err;
    Parser parser(text);
    if (!parser.Parse(data, err)) {
        AfxMessageBox(Describe(name, err));
        return false;
    }
    Install(scene, data);
    return true;
}

template <class Parser> bool Load(CScena& scene, const char* path) {
    FileBytes file;
    if (!file.Open(path)) {
        AfxMessageBox(kCannotOpen);
        return false;
    }
    return LoadText<Parser>(scene, file.Text(), path);
}

} // namespace

bool LoadSceneText(CScena& scene, bool asc, std::string_view text, const char* name) {
    return asc ? LoadText<AscParser>(scene, text, name) : LoadText<DatParser>(scene, text, name);
}

bool CScena::LoadDat(const char* path) {
    return Load<DatParser>(*this, path);
}

bool CScena::LoadAsc(const char* path) {
    return Load<AscParser>(*this, path);
}
