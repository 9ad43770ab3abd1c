// The imported mesh as bytes and back, and the framing of the importer's messages. Shared by
// the import process and the program, so it depends on nothing else.
#include "import/ImportProcess.h"
#include "import/ImportedMesh.h"

#include <cstring>
#include <optional>

void AppendMessage(std::string& out, char tag, const char* bytes, std::size_t size) {
    out += tag;
    const std::uint64_t n = size;
    out.append(reinterpret_cast<const char*>(&n), sizeof n);
    out.append(bytes, size);
}

namespace {

constexpr std::uint32_t kMeshMagic = 0x564D5348; // "VMSH"

template <typename T> void Put(std::string& out, const T& v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

template <typename T> void PutArray(std::string& out, const std::vector<T>& v) {
    Put(out, static_cast<std::uint64_t>(v.size()));
    if (!v.empty())
        out.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
}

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
        s.assign(m_p + m_at, count);
        m_at += count;
        return true;
    }
    bool AtEnd() const { return m_at == m_n; }

private:
    const char* m_p;
    std::size_t m_n;
    std::size_t m_at = 0;
};

} // namespace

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
}

bool DecodeMesh(const char* bytes, std::size_t size, ImportedMesh& m, std::string* problem) {
    Reader r(bytes, size);
    std::uint32_t magic;
    const bool whole =
        r.Get(magic) && magic == kMeshMagic && r.GetString(m.format) && r.Get(m.objects) &&
        r.Get(m.points) && r.Get(m.declaredUp) && r.Get(m.conventionUp) && r.Get(m.unit) &&
        r.GetArray(m.positions) && m.positions.size() % 3 == 0 && r.GetArray(m.faceSizes) &&
        r.GetArray(m.faceCorners) && r.GetArray(m.lines) && m.lines.size() % 2 == 0 && r.AtEnd();
    if (!whole) {
        if (problem)
            *problem = "čítačka modelov odovzdala poškodený model";
        return false;
    }
    // Whatever the library did with the file's numbers, no corner names a vertex that is not
    // there: a wrapped index ends here as a message, not as another vertex.
    const std::uint64_t vertices = m.positions.size() / 3;
    std::uint64_t corners = 0;
    for (const std::uint32_t n : m.faceSizes)
        corners += n;
    const auto outside = [&](const std::vector<std::uint32_t>& indices) {
        for (const std::uint32_t i : indices)
            if (i >= vertices)
                return std::optional<std::uint32_t>(i);
        return std::optional<std::uint32_t>();
    };
    std::optional<std::uint32_t> bad = outside(m.faceCorners);
    if (!bad)
        bad = outside(m.lines);
    if (corners != m.faceCorners.size() || bad) {
        if (problem)
            *problem = bad ? "model odkazuje na vrchol " + std::to_string(*bad + 1ull) +
                                 ", ale má len " + std::to_string(vertices) + " vrcholov"
                           : "čítačka modelov odovzdala poškodený model";
        m = {};
        return false;
    }
    return true;
}
