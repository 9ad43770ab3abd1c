// The imported mesh as bytes and back, and the framing of the importer's messages. Shared by
// the import process and the program, so it depends on nothing else.
#include "import/ImportProcess.h"
#include "import/ImportedMesh.h"

#include <cmath>
#include <cstring>
#include <optional>

// Turns an imported mesh into one flat run of bytes and back, and frames such runs as a one-byte
// tag, an eight-byte length and the payload. Numbers are copied as they lie in memory, so both
// ends must agree on byte order and type sizes. Encoding appends the fields in a fixed order, with
// a 64-bit count before each text or array. Decoding reads them through a cursor that checks every
// length against the bytes left, then checks the indices and the look's references, and empties
// the mesh if anything fails.
void AppendMessage(std::string& out, char tag, const char* bytes, std::size_t size) {
    out += tag;
    const std::uint64_t n = size;
    out.append(reinterpret_cast<const char*>(&n), sizeof n);
    out.append(bytes, size);
}

namespace {

// Written first and compared first, so bytes of another kind, or with the other byte order, are
// turned away before any count in them is believed.
constexpr std::uint32_t kMeshMagic = 0x564D5348; // "VMSH"

// Copies the object's own bytes, so T must be trivially copyable. A built-in array binds as a
// whole, and sizeof then covers all its elements.
template <typename T> void Put(std::string& out, const T& v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// The count is in elements, not bytes: three floats give a count of 3 and then 12 bytes. An empty
// vector is the count 0 alone.
template <typename T> void PutArray(std::string& out, const std::vector<T>& v) {
    Put(out, static_cast<std::uint64_t>(v.size()));
    if (!v.empty())
        out.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
}

// A cursor over bytes it does not own, which must outlive it. m_at never passes m_n, so m_n - m_at
// is the number of bytes left and cannot wrap below zero. A failed read may leave the cursor
// behind a count already taken, so reading should stop at the first false.
class Reader {
public:
    Reader(const char* p, std::size_t n) : m_p(p), m_n(n) {}
    template <typename T> bool Get(T& v) {
        if (m_n - m_at < sizeof v)
            return false;
        std::memcpy(&v, m_p + m_at, sizeof v);
        m_at += sizeof v;
        return true;
    }
    template <typename T> bool GetArray(std::vector<T>& v) {
        std::uint64_t count;
        // Dividing the bytes left, rather than multiplying the count, keeps a huge count from
        // overflowing into a small product. With 10 bytes left and four-byte elements, at most 2
        // pass. The test stands before the resize, so a false count cannot ask for memory the
        // bytes do not back.
        if (!Get(count) || count > (m_n - m_at) / sizeof(T))
            return false;
        v.resize(count);
        if (count > 0)
            std::memcpy(v.data(), m_p + m_at, count * sizeof(T));
        m_at += count * sizeof(T);
        return true;
    }
    bool GetString(std::string& s) {
        std::uint64_t count;
        if (!Get(count) || count > m_n - m_at)
            return false;
        // Taken by length, so zero bytes inside survive; a texture's image data travels this way
        // too.
        s.assign(m_p + m_at, count);
        m_at += count;
        return true;
    }
    bool AtEnd() const { return m_at == m_n; }
    // Whether `count` records of at least `least` bytes each can still be in the bytes.
    bool Holds(std::uint64_t count, std::size_t least) const {
        // A necessary bound, not a sufficient one: the records' own reads still fail if their
        // texts run past the end. `least` must not be zero.
        return count <= (m_n - m_at) / least;
    }

private:
    const char* m_p;
    std::size_t m_n;
    std::size_t m_at = 0;
};

void PutString(std::string& out, const std::string& s) {
    Put(out, static_cast<std::uint64_t>(s.size()));
    out += s;
}

// The least a material, a texture and a problem take in the bytes: what comes with no text.
constexpr std::size_t kMaterialBytes = 8 + 4 * 4 + 4 + 1 + 4;
// Three text lengths, two four-byte sides and two one-byte wrap modes make 34. A new field in the
// encoding has to be added here as well, or the bound becomes looser than it need be.
constexpr std::size_t kTextureBytes = 3 * 8 + 2 * 4 + 2;
constexpr std::size_t kProblemBytes = 8;

bool GetMaterials(Reader& r, std::vector<ImportedMaterial>& out) {
    std::uint64_t count;
    if (!r.Get(count) || !r.Holds(count, kMaterialBytes))
        return false;
    // With 100 bytes left and 33 a material, a count of 3 passes and 4 does not. If a later record
    // fails, the list stays partly filled, and DecodeMesh clears it.
    out.resize(count); // bounded by the bytes there
    for (ImportedMaterial& m : out)
        if (!r.GetString(m.name) || !r.Get(m.base) || !r.Get(m.texture) || !r.Get(m.alphaMode) ||
            !r.Get(m.alphaCutoff))
            return false;
    return true;
}

bool GetTextures(Reader& r, std::vector<ImportedTexture>& out) {
    std::uint64_t count;
    if (!r.Get(count) || !r.Holds(count, kTextureBytes))
        return false;
    out.resize(count);
    for (ImportedTexture& t : out)
        if (!r.GetString(t.name) || !r.GetString(t.path) || !r.GetString(t.bytes) ||
            !r.Get(t.rawWidth) || !r.Get(t.rawHeight) || !r.Get(t.wrapS) || !r.Get(t.wrapT))
            return false;
    return true;
}

bool GetStrings(Reader& r, std::vector<std::string>& out) {
    std::uint64_t count;
    if (!r.Get(count) || !r.Holds(count, kProblemBytes))
        return false;
    out.resize(count);
    for (std::string& s : out)
        if (!r.GetString(s))
            return false;
    return true;
}

// What is wrong with the look's arrays and references, empty when nothing is: each array
// holds one record per vertex or polygon or none at all, and every reference names a
// material or texture that is there.
std::string LookProblem(const ImportedMesh& m) {
    const std::uint64_t vertices = m.positions.size() / 3, polygons = m.faceSizes.size();
    // With 10 vertices, texture coordinates must number 0 or 20; 19 or 21 is a problem.
    const auto sized = [](std::size_t size, std::uint64_t records, std::uint64_t each) {
        return size == 0 || size == records * each;
    };
    const auto count = [](const char* what, std::size_t size, std::uint64_t records,
                          const char* of) {
        return std::string(what) + ": " + std::to_string(size) + " čísel pre " +
               std::to_string(records) + " " + of;
    };
    if (!sized(m.uvs.size(), vertices, 2))
        return count("súradnice textúry", m.uvs.size(), vertices, "vrcholov");
    if (!sized(m.colours.size(), vertices, 4))
        return count("farby vrcholov", m.colours.size(), vertices, "vrcholov");
    if (!sized(m.normals.size(), vertices, 3))
        return count("normály", m.normals.size(), vertices, "vrcholov");
    if (!sized(m.faceMaterials.size(), polygons, 1))
        return count("materiály stien", m.faceMaterials.size(), polygons, "stien");
    if (!sized(m.faceColours.size(), polygons, 4))
        return count("farby stien", m.faceColours.size(), polygons, "stien");
    // Signed and 64 bits wide, so that the -1 for no material compares as a negative number
    // instead of turning into a huge unsigned one.
    const auto materials = static_cast<std::int64_t>(m.materials.size());
    for (std::size_t f = 0; f < m.faceMaterials.size(); ++f)
        if (m.faceMaterials[f] < -1 || m.faceMaterials[f] >= materials)
            return "stena " + std::to_string(f + 1) + " má materiál " +
                   std::to_string(m.faceMaterials[f]) + ", materiálov je " +
                   std::to_string(materials);
    const auto textures = static_cast<std::int64_t>(m.textures.size());
    for (std::size_t i = 0; i < m.materials.size(); ++i) {
        const ImportedMaterial& mat = m.materials[i];
        if (mat.texture < -1 || mat.texture >= textures)
            return "materiál " + std::to_string(i + 1) + " má textúru " +
                   std::to_string(mat.texture) + ", textúr je " + std::to_string(textures);
        for (const float c : mat.base)
            if (!std::isfinite(c))
                return "materiál " + std::to_string(i + 1) + " má farbu, ktorá nie je číslo";
        if (mat.alphaMode > 2 || !std::isfinite(mat.alphaCutoff))
            return "materiál " + std::to_string(i + 1) + " má neznámy spôsob priehľadnosti";
    }
    for (std::size_t i = 0; i < m.textures.size(); ++i) {
        const ImportedTexture& t = m.textures[i];
        // Both sides are below 2^32, so their product fits 64 bits; four times it may not,
        // and is compared as a quarter of the bytes instead.
        const std::uint64_t texels = std::uint64_t{t.rawWidth} * t.rawHeight;
        // One side above zero is enough to count as raw texels, so 0 × 5 is caught below by its
        // zero product. With both sides zero the byte count is not checked here, as the bytes are
        // not texels yet.
        const bool decoded = t.rawWidth != 0 || t.rawHeight != 0;
        // A 2 × 3 image needs 24 bytes. The remainder test matters because 25 / 4 is also 6 and
        // would pass the quarter comparison alone.
        if ((decoded && (texels == 0 || t.bytes.size() % 4 != 0 || t.bytes.size() / 4 != texels)) ||
            t.wrapS > 2 || t.wrapT > 2)
            return "textúra " + std::to_string(i + 1) + " má " + std::to_string(t.bytes.size()) +
                   " bajtov pre " + std::to_string(t.rawWidth) + " × " +
                   std::to_string(t.rawHeight) + " bodov";
    }
    return {};
}

} // namespace

// Appends to `out` without clearing it. The order of the fields is the format: DecodeMesh reads
// the same sequence, so a field added, moved or retyped here must change there too.
void EncodeMesh(const ImportedMesh& m, std::string& out) {
    Put(out, kMeshMagic);
    Put(out, static_cast<std::uint64_t>(m.format.size()));
    out += m.format;
    Put(out, m.objects);
    Put(out, m.points);
    Put(out, m.declaredUp);
    Put(out, m.conventionUp);
    Put(out, m.unit);
    PutArray(out, m.positions);
    PutArray(out, m.faceSizes);
    PutArray(out, m.faceCorners);
    PutArray(out, m.lines);
    PutArray(out, m.uvs);
    PutArray(out, m.colours);
    PutArray(out, m.normals);
    PutArray(out, m.faceMaterials);
    PutArray(out, m.faceColours);
    Put(out, static_cast<std::uint64_t>(m.materials.size()));
    for (const ImportedMaterial& mat : m.materials) {
        PutString(out, mat.name);
        Put(out, mat.base);
        Put(out, mat.texture);
        Put(out, mat.alphaMode);
        Put(out, mat.alphaCutoff);
    }
    Put(out, static_cast<std::uint64_t>(m.textures.size()));
    for (const ImportedTexture& t : m.textures) {
        PutString(out, t.name);
        PutString(out, t.path);
        PutString(out, t.bytes);
        Put(out, t.rawWidth);
        Put(out, t.rawHeight);
        Put(out, t.wrapS);
        Put(out, t.wrapT);
    }
    Put(out, static_cast<std::uint64_t>(m.lookProblems.size()));
    for (const std::string& p : m.lookProblems)
        PutString(out, p);
}

// On false `m` is left empty, never half filled; `problem` may be null when the caller wants no
// message.
bool DecodeMesh(const char* bytes, std::size_t size, ImportedMesh& m, std::string* problem) {
    Reader r(bytes, size);
    std::uint32_t magic;
    // The && chain fixes the reading order and stops at the first failure, so `magic` is not
    // compared unless it was read. AtEnd comes last: bytes left over mean the two sides disagree
    // about the layout.
    const bool whole =
        r.Get(magic) && magic == kMeshMagic && r.GetString(m.format) && r.Get(m.objects) &&
        r.Get(m.points) && r.Get(m.declaredUp) && r.Get(m.conventionUp) && r.Get(m.unit) &&
        r.GetArray(m.positions) && m.positions.size() % 3 == 0 && r.GetArray(m.faceSizes) &&
        r.GetArray(m.faceCorners) && r.GetArray(m.lines) && m.lines.size() % 2 == 0 &&
        r.GetArray(m.uvs) && r.GetArray(m.colours) && r.GetArray(m.normals) &&
        r.GetArray(m.faceMaterials) && r.GetArray(m.faceColours) && GetMaterials(r, m.materials) &&
        GetTextures(r, m.textures) && GetStrings(r, m.lookProblems) && r.AtEnd();
    if (!whole) {
        if (problem)
            *problem = "čítačka modelov odovzdala poškodený model";
        m = {};
        return false;
    }
    // Whatever the library did with the file's numbers, no corner names a vertex that is not
    // there: a wrapped index ends here as a message, not as another vertex.
    const std::uint64_t vertices = m.positions.size() / 3;
    // Summed in 64 bits, since two sizes of 2^31 would add up to 0 in 32 and could match an empty
    // corner list.
    std::uint64_t corners = 0;
    for (const std::uint32_t n : m.faceSizes)
        corners += n;
    // Gives the first index out of range. An optional is needed because 0 is itself a bad index
    // when there are no vertices.
    const auto outside = [&](const std::vector<std::uint32_t>& indices) {
        for (const std::uint32_t i : indices)
            if (i >= vertices)
                return std::optional<std::uint32_t>(i);
        return std::optional<std::uint32_t>();
    };
    std::optional<std::uint32_t> bad = outside(m.faceCorners);
    if (!bad)
        bad = outside(m.lines);
    // A bad index takes the message over a wrong corner total, as it can name the vertex. Sizes
    // below 3 pass here; CheckMesh refuses them before a model is built.
    if (corners != m.faceCorners.size() || bad) {
        if (problem)
            *problem = bad ? "model odkazuje na vrchol " + std::to_string(*bad + 1ull) +
                                 ", ale má len " + std::to_string(vertices) + " vrcholov"
                           : "čítačka modelov odovzdala poškodený model";
        m = {};
        return false;
    }
    // Comes after the position and corner checks, since it derives the vertex count by dividing by
    // three and relies on that leaving no remainder.
    if (const std::string look = LookProblem(m); !look.empty()) {
        if (problem)
            *problem = "čítačka modelov odovzdala poškodený model (" + look + ")";
        m = {};
        return false;
    }
    return true;
}
