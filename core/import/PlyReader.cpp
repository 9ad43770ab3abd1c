// PLY (Stanford), text and binary of either byte order. Vertices take x, y and z from among any
// properties, and their colour (red, green, blue, alpha) and normal (nx, ny, nz) where given;
// polygons come from "face" (vertex_indices or vertex_index), with a colour where given,
// triangle strips from "tristrips" (a -1 starts a new strip), lines from "edge" (vertex1,
// vertex2). Every other element is read past.
#include "import/LookValues.h"
#include "import/OwnReaders.h"

#include "scene/readers/TextScan.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// None has two uses: a type name that is not known, and the count type of a property that is not a
// list.
enum class Type { I8, U8, I16, U16, I32, U32, F32, F64, None };

// Both naming schemes, "uchar" and "uint8", lead to the same type. The match is exact, and an
// unknown name gives None, which PropertyLine turns into an error.
Type TypeOf(std::string_view name) {
    static const struct {
        const char* name;
        Type type;
    } kNames[] = {{"char", Type::I8},    {"int8", Type::I8},     {"uchar", Type::U8},
                  {"uint8", Type::U8},   {"short", Type::I16},   {"int16", Type::I16},
                  {"ushort", Type::U16}, {"uint16", Type::U16},  {"int", Type::I32},
                  {"int32", Type::I32},  {"uint", Type::U32},    {"uint32", Type::U32},
                  {"float", Type::F32},  {"float32", Type::F32}, {"double", Type::F64},
                  {"float64", Type::F64}};
    for (const auto& n : kNames)
        if (name == n.name)
            return n.type;
    return Type::None;
}

// The default stands for F64. None would also give 8, but PropertyLine lets no property through
// whose value type is None.
std::size_t SizeOf(Type t) {
    switch (t) {
    case Type::I8:
    case Type::U8:
        return 1;
    case Type::I16:
    case Type::U16:
        return 2;
    case Type::I32:
    case Type::U32:
    case Type::F32:
        return 4;
    default:
        return 8;
    }
}

struct Property {
    std::string name;
    Type type = Type::None;  // the value's, or a list's items'
    Type count = Type::None; // a list's count; None for a single value
};

// The properties stay in the header's order, which is also the order of the values in each record;
// reading depends on it.
struct Element {
    std::string name;
    std::uint64_t count = 0;
    std::vector<Property> properties;
};

enum class Format { Text, Little, Big };

// Header fills m_format and m_elements and sets m_at to the first byte of data; then Body reads
// the elements one after another. They carry no markers, so each must leave m_at exactly where the
// next begins, even if nothing of it is kept.
class PlyParser {
public:
    PlyParser(std::string_view bytes, ImportedMesh& mesh, LoadError& err)
        : m_b(bytes), m_mesh(mesh), m_err(err) {}

    bool Parse() {
        if (!Header())
            return false;
        for (const Element& e : m_elements)
            if (!Body(e))
                return false;
        // Vertices and polygons after the last one with a colour have none.
        if (!m_mesh.colours.empty())
            m_mesh.colours.resize(4 * (m_mesh.positions.size() / 3), 255);
        // Four bytes a polygon. An empty array means that no polygon has a colour, so it is left
        // empty and not filled with white.
        if (!m_mesh.faceColours.empty())
            m_mesh.faceColours.resize(4 * m_mesh.faceSizes.size(), 255);
        m_mesh.objects = 1;
        return true;
    }

private:
    bool Fail(std::string detail, int line = 0) {
        m_err = {line, std::move(detail)};
        return false;
    }

    bool Header() {
        std::size_t at = m_b.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0; // a UTF-8 mark
        int line = 0;
        bool formatSeen = false;
        for (bool ended = false; !ended;) {
            if (at >= m_b.size())
                return Fail("hlavička PLY nekončí riadkom „end_header“");
            // Lines are cut at '\n' and the cursor goes just behind it, so with "end_header\r\n"
            // both characters are consumed and binary data starts at the right byte.
            std::size_t end = m_b.find('\n', at);
            if (end == std::string_view::npos)
                end = m_b.size();
            std::string_view l = m_b.substr(at, end - at);
            at = end + 1;
            ++line;
            if (!l.empty() && l.back() == '\r')
                l.remove_suffix(1);
            const std::vector<std::string_view> w = Words(l);
            if (line == 1) {
                if (w.size() != 1 || w[0] != "ply")
                    return Fail("súbor nezačína slovom „ply“", 1);
                continue;
            }
            if (!HeaderLine(w, line, formatSeen, ended))
                return false;
        }
        if (!formatSeen)
            return Fail("hlavička neuvádza formát");
        m_mesh.format = m_format == Format::Text     ? "PLY (text)"
                        : m_format == Format::Little ? "PLY (binárne, little-endian)"
                                                     : "PLY (binárne, big-endian)";
        // Set only now, as the header is read with a cursor of its own.
        m_at = at;
        return true;
    }

    // Runs of blanks give no empty words, so the number of words can be checked directly. The
    // words are views into the file's bytes and own nothing.
    static std::vector<std::string_view> Words(std::string_view l) {
        std::vector<std::string_view> w;
        for (std::size_t i = 0; i < l.size();) {
            while (i < l.size() && (l[i] == ' ' || l[i] == '\t'))
                ++i;
            const std::size_t s = i;
            while (i < l.size() && l[i] != ' ' && l[i] != '\t')
                ++i;
            if (i > s)
                w.push_back(l.substr(s, i - s));
        }
        return w;
    }

    // One line of the header after the first; `ended` set by "end_header".
    bool HeaderLine(const std::vector<std::string_view>& w, int line, bool& formatSeen,
                    bool& ended) {
        if (w.empty() || w[0] == "comment" || w[0] == "obj_info")
            return true;
        if (w[0] == "end_header") {
            ended = true;
            return true;
        }
        // Only the second word counts; a version number behind it is not looked at.
        if (w[0] == "format") {
            if (w.size() < 2)
                return Fail("chýba formát", line);
            if (w[1] == "ascii")
                m_format = Format::Text;
            else if (w[1] == "binary_little_endian")
                m_format = Format::Little;
            else if (w[1] == "binary_big_endian")
                m_format = Format::Big;
            else
                return Fail("neznámy formát " + Quoted(w[1]), line);
            formatSeen = true;
            return true;
        }
        if (w[0] == "element") {
            std::uint64_t count = 0;
            // Reading into an unsigned type makes from_chars refuse a negative count, and one
            // above 64 bits is reported as an error too.
            if (w.size() != 3 ||
                std::from_chars(w[2].data(), w[2].data() + w[2].size(), count).ec != std::errc())
                return Fail("riadok „element“ má mať meno a počet", line);
            m_elements.push_back({std::string(w[1]), count, {}});
            return true;
        }
        if (w[0] == "property")
            return PropertyLine(w, line);
        return Fail("neznámy riadok hlavičky " + Quoted(w[0]), line);
    }

    // A property belongs to the last element named before it. "property float x" has three words,
    // "property list uchar int vertex_indices" five; other lengths are refused.
    bool PropertyLine(const std::vector<std::string_view>& w, int line) {
        if (m_elements.empty())
            return Fail("vlastnosť pred prvým prvkom", line);
        Property p;
        if (w.size() == 5 && w[1] == "list") {
            p.count = TypeOf(w[2]);
            p.type = TypeOf(w[3]);
            p.name = w[4];
            // A list's length has to be of an integer type, while its items may be of any known
            // type.
            if (p.count == Type::None || p.count == Type::F32 || p.count == Type::F64 ||
                p.type == Type::None)
                return Fail("nesprávny typ zoznamu", line);
        } else if (w.size() == 3) {
            p.type = TypeOf(w[1]);
            p.name = w[2];
            if (p.type == Type::None)
                return Fail("neznámy typ " + Quoted(w[1]), line);
        } else {
            return Fail("nesprávny riadok „property“", line);
        }
        m_elements.back().properties.push_back(std::move(p));
        return true;
    }

    // One value of type `t`, as a double (binary: in the file's byte order).
    bool Value(Type t, double& v) {
        // In text the declared type plays no part, and line ends are white space like any other,
        // so a record may run over several lines.
        if (m_format == Format::Text) {
            while (m_at < m_b.size() && IsScanSpace(m_b[m_at]))
                ++m_at;
            const char* first = m_b.data() + m_at;
            const char* last = m_b.data() + m_b.size();
            if (first < last && *first == '+')
                ++first;
            // The number must end at white space or at the end of the file: "1.5x" is an error,
            // not 1.5 with a rest that would be taken for the next value.
            const auto r = std::from_chars(first, last, v);
            if (r.ec == std::errc::result_out_of_range) {
                v = HUGE_VAL;
            } else if (r.ec != std::errc() || (r.ptr < last && !IsScanSpace(*r.ptr))) {
                return Fail(first >= last ? "súbor končí predčasne" : "očakáva sa číslo",
                            LineAt(m_b, m_at));
            }
            m_at = static_cast<std::size_t>(r.ptr - m_b.data());
            // Moves on only after a number that was out of range; otherwise the check above has
            // made sure that the number ended here.
            while (m_at < m_b.size() && !IsScanSpace(m_b[m_at]))
                ++m_at;
            return true;
        }
        const std::size_t n = SizeOf(t);
        // The subtraction needs m_at to be within the file. Fits sees to that, as it lets no
        // record with properties begin behind the end.
        if (m_b.size() - m_at < n)
            return Fail("súbor končí predčasne");
        unsigned char raw[8];
        std::memcpy(raw, m_b.data() + m_at, n);
        m_at += n;
        // True when the file's order differs from the machine's: a big-endian file on a
        // little-endian machine (true == true), or the reverse (false == false). For four bytes
        // the pairs 0-3 and 1-2 change places; a single byte stays.
        if ((m_format == Format::Big) == (std::endian::native == std::endian::little))
            for (std::size_t i = 0; i < n / 2; ++i)
                std::swap(raw[i], raw[n - 1 - i]);
        // The bytes go through memcpy because `raw` has no alignment to rely on. A double holds
        // every 32-bit integer exactly, so indices lose nothing on the way.
        switch (t) {
        case Type::I8:
            // The cast brings the sign back: 0xFF becomes -1, not 255.
            v = static_cast<std::int8_t>(raw[0]);
            break;
        case Type::U8:
            v = raw[0];
            break;
        case Type::I16: {
            std::int16_t x;
            std::memcpy(&x, raw, 2);
            v = x;
            break;
        }
        case Type::U16: {
            std::uint16_t x;
            std::memcpy(&x, raw, 2);
            v = x;
            break;
        }
        case Type::I32: {
            std::int32_t x;
            std::memcpy(&x, raw, 4);
            v = x;
            break;
        }
        case Type::U32: {
            std::uint32_t x;
            std::memcpy(&x, raw, 4);
            v = x;
            break;
        }
        case Type::F32: {
            float x;
            std::memcpy(&x, raw, 4);
            v = x;
            break;
        }
        default: {
            double x;
            std::memcpy(&x, raw, 8);
            v = x;
            break;
        }
        }
        return true;
    }

    // Whether `count` records of `e` can possibly be in what is left of the file.
    bool Fits(const Element& e) {
        // The least bytes a record can take: in text a digit and a separator for each property, in
        // binary the value's size, or for a list its count alone, since it may be empty.
        std::uint64_t least = 0;
        for (const Property& p : e.properties)
            least +=
                m_format == Format::Text ? 2 : SizeOf(p.count == Type::None ? p.type : p.count);
        // m_at can be one past the end when "end_header" is the last line and has no line end;
        // without the min the subtraction would wrap.
        const std::uint64_t left = m_b.size() - std::min(m_at, m_b.size());
        // Three binary floats take 12 bytes, so 1200 bytes left allow 100 records. Dividing avoids
        // a product that could overflow. An element without properties takes no bytes, and its
        // count is held to the file's size only to keep the loop over it short.
        return least == 0 ? e.count <= left + 1 : e.count <= left / least;
    }

    // What an element's properties are to the model.
    struct Roles {
        bool vertex = false, face = false, strips = false, edge = false;
        int xyz[3] = {-1, -1, -1}, ends[2] = {-1, -1};
        int list = -1;                  // the polygon's corners
        int rgba[4] = {-1, -1, -1, -1}; // a vertex's or polygon's colour
        int normal[3] = {-1, -1, -1};   // a vertex's
        // Red, green and blue are needed together; alpha may be missing and is then 255.
        bool Coloured() const { return rgba[0] >= 0 && rgba[1] >= 0 && rgba[2] >= 0; }
        bool Normals() const { return normal[0] >= 0 && normal[1] >= 0 && normal[2] >= 0; }
    };

    // A colour channel: bytes as they are, numbers with a point as 0..1.
    static std::uint8_t Channel(Type t, double v) {
        if (t == Type::F32 || t == Type::F64)
            return ChannelByte(v);
        // Every integer type is read on the scale of 0 to 255, whatever its width: 51 is passed on
        // as 0.2, also from a ushort.
        return ChannelByte(v / 255.0);
    }

    static Roles RolesOf(const Element& e) {
        Roles roles;
        roles.vertex = e.name == "vertex";
        // Strips count as faces too, so that they share the list reading and the colouring;
        // `strips` alone tells them apart.
        roles.face = e.name == "face" || e.name == "tristrips";
        roles.strips = e.name == "tristrips";
        roles.edge = e.name == "edge";
        // Some writers name the colour's channels after the material's diffuse colour.
        const struct {
            const char* name;
            int* role;
        } kSingles[] = {{"x", &roles.xyz[0]},
                        {"y", &roles.xyz[1]},
                        {"z", &roles.xyz[2]},
                        {"vertex1", &roles.ends[0]},
                        {"vertex2", &roles.ends[1]},
                        {"red", &roles.rgba[0]},
                        {"green", &roles.rgba[1]},
                        {"blue", &roles.rgba[2]},
                        {"alpha", &roles.rgba[3]},
                        {"diffuse_red", &roles.rgba[0]},
                        {"diffuse_green", &roles.rgba[1]},
                        {"diffuse_blue", &roles.rgba[2]},
                        {"diffuse_alpha", &roles.rgba[3]},
                        {"nx", &roles.normal[0]},
                        {"ny", &roles.normal[1]},
                        {"nz", &roles.normal[2]}};
        // Where two single properties have the same role, such as "red" and "diffuse_red", the
        // later one wins; of the corner lists the first is kept.
        for (std::size_t k = 0; k < e.properties.size(); ++k) {
            const Property& p = e.properties[k];
            const int ki = static_cast<int>(k);
            // A list named "x" or a single value named "vertex_index" gets no role, and is just
            // read past.
            if (p.count == Type::None) {
                for (const auto& single : kSingles)
                    if (p.name == single.name)
                        *single.role = ki;
            } else if (roles.list < 0 && (p.name == "vertex_indices" || p.name == "vertex_index")) {
                roles.list = ki;
            }
        }
        return roles;
    }

    bool Body(const Element& e) {
        // Has to come before the reserve below, which would otherwise ask for as much memory as a
        // false count claims.
        if (!Fits(e))
            return Fail("hlavička hlási " + std::to_string(e.count) + " prvkov " + Quoted(e.name) +
                        ", ale zvyšok súboru je na ne príliš krátky");
        const Roles roles = RolesOf(e);
        if (roles.vertex && (roles.xyz[0] < 0 || roles.xyz[1] < 0 || roles.xyz[2] < 0))
            return Fail("prvok „vertex“ nemá vlastnosti x, y a z");
        // Corner indices count from the start of the one run of vertices, so a second run would
        // have no clear numbering. An earlier element with no vertices does not stand in the way.
        if (roles.vertex && !m_mesh.positions.empty())
            return Fail("súbor má viac prvkov „vertex“");
        if (roles.vertex)
            m_mesh.positions.reserve(3 * e.count);
        // A false result means that a list is among the properties. Nothing has been read then and
        // m_at has not moved, so the loop below can start from the first record.
        if (roles.vertex && m_format != Format::Text && FixedVertices(e, roles))
            return true;
        // Shared by all records, so that its memory is used again instead of being allocated for
        // each polygon.
        std::vector<std::uint32_t> corners;
        for (std::uint64_t r = 0; r < e.count; ++r) {
            if ((r & 0x3FFFF) == 0)
                ReportLoadProgress(m_at);
            if (!Record(e, roles, r, corners))
                return false;
        }
        return true;
    }

    // Record `r` of element `e`.
    bool Record(const Element& e, const Roles& roles, std::uint64_t r,
                std::vector<std::uint32_t>& corners) {
        float c[3] = {0, 0, 0}, normal[3] = {0, 0, 0};
        std::uint8_t rgba[4] = {255, 255, 255, 255};
        std::int64_t end[2] = {0, 0};
        // Taken before the lists are read: the polygons this record adds are those from here on.
        const std::size_t polygons = m_mesh.faceSizes.size();
        for (std::size_t k = 0; k < e.properties.size(); ++k) {
            const Property& p = e.properties[k];
            const int ki = static_cast<int>(k);
            // Read even when not wanted, because only its count tells where the next property
            // begins.
            if (p.count != Type::None) {
                if (!List(p, roles.face && ki == roles.list, roles.strips, r, corners))
                    return false;
                continue;
            }
            double v;
            if (!Value(p.type, v))
                return false;
            for (int a = 0; a < 3; ++a)
                if (roles.xyz[a] == ki)
                    c[a] = static_cast<float>(v);
            // A value that cannot be an index, NaN included, becomes -1, which Index turns into a
            // number that names no vertex.
            for (int a = 0; a < 2; ++a)
                if (roles.ends[a] == ki)
                    end[a] = v >= 0 && v < 4294967295.0 ? static_cast<std::int64_t>(v) : -1;
            for (int a = 0; a < 4; ++a)
                if (roles.rgba[a] == ki)
                    rgba[a] = Channel(p.type, v);
            // A normal that is infinite or NaN is put at zero instead of failing the file.
            for (int a = 0; a < 3; ++a)
                if (roles.normal[a] == ki)
                    normal[a] = std::isfinite(v) ? static_cast<float>(v) : 0.0f;
        }
        // The position goes in first, because VertexLook works out the vertex's number from the
        // length of positions.
        if (roles.vertex) {
            m_mesh.positions.insert(m_mesh.positions.end(), c, c + 3);
            VertexLook(roles, rgba, normal);
        }
        // A list of two corners becomes a line and adds no polygon, so it must add no colour
        // either, or later colours would shift. If five polygons without colour came before, the
        // resize first gives them 20 bytes of 255.
        if (roles.face && roles.Coloured() && m_mesh.faceSizes.size() > polygons) {
            // Every polygon of the record (a strip makes many) takes its colour.
            m_mesh.faceColours.resize(4 * polygons, 255);
            for (std::size_t f = polygons; f < m_mesh.faceSizes.size(); ++f)
                m_mesh.faceColours.insert(m_mesh.faceColours.end(), rgba, rgba + 4);
        }
        if (roles.edge && roles.ends[0] >= 0 && roles.ends[1] >= 0)
            m_mesh.lines.insert(m_mesh.lines.end(), {Index(end[0]), Index(end[1])});
        return true;
    }

    // A list property; the corners of a polygon or strip when `keep`, else read past.
    bool List(const Property& p, bool keep, bool strips, std::uint64_t r,
              std::vector<std::uint32_t>& corners) {
        double v;
        if (!Value(p.count, v))
            return false;
        // Even at one byte an item, a list cannot be longer than the file. The negated comparison
        // refuses NaN along with negative lengths.
        if (!(v >= 0) || v > static_cast<double>(m_b.size()))
            return Fail("nesprávna dĺžka zoznamu (" + std::to_string(v) + ")",
                        m_format == Format::Text ? LineAt(m_b, m_at) : 0);
        const auto n = static_cast<std::uint64_t>(v);
        if (keep)
            corners.clear();
        // Taken only for corners that are kept; other item types, and lists to be skipped, go
        // value by value.
        if (keep && m_format != Format::Text && (p.type == Type::I32 || p.type == Type::U32))
            return WholeIndexList(p.type, n, strips, r, corners);
        for (std::uint64_t j = 0; j < n; ++j) {
            if (!Value(p.type, v))
                return false;
            if (keep && !Named(v, strips, r))
                return false;
            // 0xFFFFFFFF is the strip separator for AddStrips, so an index too large is given
            // 0xFFFFFFFE instead, which cannot be mistaken for one.
            if (keep)
                // -1 ends a strip; NaN and what no index can be name no vertex.
                corners.push_back(v < 0                 ? 0xFFFFFFFFu
                                  : !(v < 4294967295.0) ? 0xFFFFFFFEu
                                                        : static_cast<std::uint32_t>(v));
        }
        // Done after the last item, since a strip's triangles need their neighbours and a polygon
        // its full size.
        if (keep)
            (strips ? AddStrips(corners) : AddPolygon(corners));
        return true;
    }

    // The usual binary index list of 32-bit integers, read whole.
    bool WholeIndexList(Type type, std::uint64_t n, bool strips, std::uint64_t r,
                        std::vector<std::uint32_t>& corners) {
        // Checked before the resize, so that a false length allocates nothing; dividing keeps 4 *
        // n from wrapping.
        if ((m_b.size() - m_at) / 4 < n)
            return Fail("súbor končí predčasne");
        corners.resize(n);
        // An empty vector may return a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (n > 0)
            std::memcpy(corners.data(), m_b.data() + m_at, 4 * n);
        m_at += 4 * n;
        const bool swap = (m_format == Format::Big) == (std::endian::native == std::endian::little);
        for (std::uint32_t& c : corners) {
            if (swap)
                c = __builtin_bswap32(c);
            // Read with its sign, a bad index is reported as -5 and not as 4294967291.
            const double as = type == Type::I32 ? double(static_cast<std::int32_t>(c)) : double(c);
            if (!Named(as, strips, r))
                return false;
            // Negative values get this far only as -1 in a strip, or when no vertices have been
            // read yet and Named lets everything pass. They all become the separator, as in List.
            if (type == Type::I32 && static_cast<std::int32_t>(c) < 0)
                c = 0xFFFFFFFFu;
        }
        (strips ? AddStrips(corners) : AddPolygon(corners));
        return true;
    }

    // The colour and normal of the vertex just read, where the file gives them.
    void VertexLook(const Roles& roles, const std::uint8_t rgba[4], const float normal[3]) {
        // The number of the new vertex, whose position is already in. For the third vertex,
        // positions holds 9 floats, so this is 2: colours is filled up to 8 bytes and then grows
        // to 12.
        const std::size_t before = m_mesh.positions.size() / 3 - 1;
        if (roles.Coloured()) {
            m_mesh.colours.resize(4 * before, 255);
            m_mesh.colours.insert(m_mesh.colours.end(), rgba, rgba + 4);
        }
        if (roles.Normals()) {
            m_mesh.normals.resize(3 * before, 0.0f);
            m_mesh.normals.insert(m_mesh.normals.end(), normal, normal + 3);
        }
    }

    // Binary vertices with no lists have a fixed size: x, y and z are read at their offsets,
    // and so are the colour and normal.
    bool FixedVertices(const Element& e, const Roles& roles) {
        const int* const xyz = roles.xyz;
        std::size_t stride = 0, offset[3] = {0, 0, 0};
        Type type[3] = {Type::None, Type::None, Type::None};
        std::size_t lookOffset[7] = {0, 0, 0, 0, 0, 0, 0};
        Type lookType[7] = {Type::None, Type::None, Type::None, Type::None,
                            Type::None, Type::None, Type::None};
        // Slots 0 to 3 are the colour and 4 to 6 the normal; the loops below rely on this split.
        const int look[7] = {roles.rgba[0],   roles.rgba[1],   roles.rgba[2],  roles.rgba[3],
                             roles.normal[0], roles.normal[1], roles.normal[2]};
        for (std::size_t k = 0; k < e.properties.size(); ++k) {
            const Property& p = e.properties[k];
            // A list makes the record's length vary, so offsets could not be worked out. Leaving
            // here is harmless, as nothing has been changed yet.
            if (p.count != Type::None)
                return false;
            for (int a = 0; a < 3; ++a)
                if (xyz[a] == static_cast<int>(k)) {
                    offset[a] = stride;
                    type[a] = p.type;
                }
            for (int a = 0; a < 7; ++a)
                if (look[a] == static_cast<int>(k)) {
                    lookOffset[a] = stride;
                    lookType[a] = p.type;
                }
            // Raised after the offsets are noted, so each offset is the sum of the sizes before
            // it. With float x, y, z and uchar red, green, blue the offsets are 0, 4, 8, 12, 13
            // and 14, and the stride is 15.
            stride += SizeOf(p.type);
        }
        const bool anyLook = roles.Coloured() || roles.Normals();
        const Format saved = m_format;
        // Kept fixed, because m_at is moved about by the calls to Value below.
        const char* base = m_b.data() + m_at;
        for (std::uint64_t r = 0; r < e.count; ++r) {
            if ((r & 0x3FFFF) == 0)
                ReportLoadProgress(m_at + r * stride);
            for (int a = 0; a < 3; ++a) {
                float c;
                if (type[a] == Type::F32 && saved == Format::Little) {
                    std::memcpy(&c, base + r * stride + offset[a], 4);
                } else {
                    double v;
                    // Value reads at m_at, so the cursor is put on the field each time; where the
                    // last call left it does not matter.
                    m_at = static_cast<std::size_t>(base - m_b.data()) + r * stride + offset[a];
                    Value(type[a], v); // within the element, which Fits has checked
                    c = static_cast<float>(v);
                }
                m_mesh.positions.push_back(c);
            }
            if (!anyLook)
                continue;
            std::uint8_t rgba[4] = {255, 255, 255, 255};
            float normal[3] = {0, 0, 0};
            for (int a = 0; a < 7; ++a) {
                // A property the file lacks keeps its default, which for alpha means opaque.
                if (lookType[a] == Type::None)
                    continue;
                double v;
                m_at = static_cast<std::size_t>(base - m_b.data()) + r * stride + lookOffset[a];
                Value(lookType[a], v);
                if (a < 4)
                    rgba[a] = Channel(lookType[a], v);
                else
                    normal[a - 4] = std::isfinite(v) ? static_cast<float>(v) : 0.0f;
            }
            VertexLook(roles, rgba, normal);
        }
        // Puts the cursor behind the last vertex, skipping any trailing properties with no role;
        // the next element is read from here.
        m_at = static_cast<std::size_t>(base - m_b.data()) + e.count * stride;
        return true;
    }

    // Whether index `v` of polygon `r` names a vertex of the file (checked where the vertices
    // came first, as they nearly always do; the rest is checked with the whole model). A bad
    // one is reported as the file has it, not as any type would hold it.
    bool Named(double v, bool strips, std::uint64_t r) {
        const std::size_t vertices = m_mesh.positions.size() / 3;
        // With 8 vertices, 0 to 7 pass and 8 fails, as does NaN, for which both comparisons are
        // false. -1 is allowed in strips only, as the separator.
        if (vertices == 0 || (strips && v == -1) || (v >= 0 && v < double(vertices)))
            return true;
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", v);
        return Fail("stena " + std::to_string(r + 1) + " odkazuje na vrchol " + text +
                        ", ale súbor má vrcholy 0 až " + std::to_string(vertices - 1),
                    m_format == Format::Text ? LineAt(m_b, m_at) : 0);
    }

    // Gives what cannot be an index the value 0xFFFFFFFE, so an edge with a bad end is still
    // stored, and its end names no vertex.
    static std::uint32_t Index(std::int64_t v) {
        return v < 0 || v > 0xFFFFFFFE ? 0xFFFFFFFEu : static_cast<std::uint32_t>(v);
    }

    // Sizes and corners grow together: faceCorners holds the polygons end to end, and only
    // faceSizes tells where each one stops. Lists of one corner or none are dropped without an
    // error.
    void AddPolygon(const std::vector<std::uint32_t>& c) {
        if (c.size() < 3) {
            if (c.size() == 2)
                m_mesh.lines.insert(m_mesh.lines.end(), c.begin(), c.end());
            return;
        }
        m_mesh.faceSizes.push_back(static_cast<std::uint32_t>(c.size()));
        m_mesh.faceCorners.insert(m_mesh.faceCorners.end(), c.begin(), c.end());
    }

    // Strips joined by repeated vertices make triangles with two equal corners; those are the
    // encoding's, not the surface's, and are left out. Every other triangle turns the other
    // way round, which the corner order undoes.
    void AddStrips(const std::vector<std::uint32_t>& c) {
        std::size_t start = 0;
        // Goes one step past the last item, so that the end closes a strip just as a separator
        // does. From 0 1 2 3 -1 4 5 6 come the triangles (0, 1, 2), (2, 1, 3) and (4, 5, 6).
        for (std::size_t i = 0; i <= c.size(); ++i) {
            if (i < c.size() && c[i] != 0xFFFFFFFFu)
                continue;
            // Starts at the strip's third corner, so strips of fewer than three, and separators in
            // a row, give nothing.
            for (std::size_t j = start + 2; j < i; ++j) {
                std::uint32_t a = c[j - 2], b = c[j - 1];
                const std::uint32_t d = c[j];
                // Counted from the strip's own start, because each strip begins again with an
                // unturned triangle.
                if ((j - start) % 2 == 1)
                    std::swap(a, b);
                // A triangle left out still counts for the turning of those behind it, since that
                // depends on j and not on how many were added.
                if (a == b || b == d || a == d)
                    continue;
                m_mesh.faceSizes.push_back(3);
                m_mesh.faceCorners.insert(m_mesh.faceCorners.end(), {a, b, d});
            }
            start = i + 1;
        }
    }

    // A view only: the caller's bytes must outlive the parser.
    std::string_view m_b;
    ImportedMesh& m_mesh;
    LoadError& m_err;
    Format m_format = Format::Text;
    std::vector<Element> m_elements;
    // The offset of the next unread byte, which all the reading methods move on.
    std::size_t m_at = 0;
};

} // namespace

// On failure `mesh` keeps what was read up to then, so only a true result makes it fit for use.
bool ReadPly(std::string_view bytes, ImportedMesh& mesh, LoadError& err) {
    return PlyParser(bytes, mesh, err).Parse();
}
