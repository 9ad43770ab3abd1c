// Camera paths of sequences, strictly parsed: a typo in a keyframe file must not render a
// different show than the one written.
#include "render/Sequence.h"

#include "render/TextValues.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

// One full turn: the angles here are in radians, and ShortWay reduces differences by this period.
constexpr double kTwoPi = 6.283185307179586;

// Succeeds only if from_chars consumes the whole text, so "12x", "+5" and " 5" are refused, as is
// a number too large for int. A leading minus is accepted, which leaves the sign check to
// ParseFrameRange.
bool ParseWhole(const std::string& text, int& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    const auto res = std::from_chars(first, last, value);
    return !text.empty() && res.ec == std::errc() && res.ptr == last;
}

// Empty pieces are kept: "a,,b" gives three parts and an empty text gives one empty part. The
// result therefore never is empty, and ParseCsv can count cells exactly and read columns[0]
// unchecked.
std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(by, start);
        parts.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// Stripping \r as well lets files with CRLF line ends parse, since ParseCsv splits at \n alone.
// Text that is all blanks returns early, so the search for the last character below is sure to
// find one.
std::string Trimmed(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// Sets the field of `key` that `column` names; false for a name no field has.
bool SetField(CameraKey& key, const std::string& column, double value, double fps) {
    // A time is stored as a frame, possibly a fractional one: 0.05 s at 30 frames a second is
    // frame 1.5. Where a keyframe gives both frame and time, the one set last wins.
    if (column == "frame")
        key.frame = value;
    else if (column == "time")
        key.frame = value * fps;
    else if (column == "yaw")
        key.yaw = value;
    else if (column == "pitch")
        key.pitch = value;
    else if (column == "roll")
        key.roll = value;
    else if (column == "distance")
        key.distance = value;
    else if (column == "zoom")
        key.zoom = value;
    else if (column == "aim_x" || column == "aim_y" || column == "aim_z")
        key.aim[column[4] - 'x'] = value;
    else if (column == "projection")
        key.projection = static_cast<int>(value);
    else
        return false;
    return true;
}

// Both parsers end here. Strict order is what Interpolated and the projection choice in
// CameraAtFrame rely on when they scan the keys once, and it rules out two keyframes on the same
// frame.
bool KeysInOrder(const std::vector<CameraKey>& keys, const std::string& name, std::string& error) {
    if (keys.empty()) {
        error = "súbor kľúčových snímok „" + name + "“ neobsahuje žiadnu snímku";
        return false;
    }
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (!(keys[i].frame > keys[i - 1].frame)) {
            error = "súbor kľúčových snímok „" + name + "“: snímka " + std::to_string(i + 1) +
                    " nenasleduje po predchádzajúcej (snímky musia ísť po sebe)";
            return false;
        }
    return true;
}

bool ParseCsv(const std::string& text, const std::string& name, double fps,
              std::vector<CameraKey>& keys, std::string& error) {
    std::vector<std::string> columns;
    int line = 0;
    for (const std::string& raw : Split(text, '\n')) {
        // Blank and comment lines are counted too, so the number in a message matches the line in
        // an editor.
        ++line;
        const std::string row = Trimmed(raw);
        if (row.empty() || row[0] == '#')
            continue;
        const std::vector<std::string> cells = Split(row, ',');
        const auto where = [&] { return "súbor „" + name + "“, riadok " + std::to_string(line); };
        // The first row that is neither blank nor a comment is the header; a non-empty columns
        // marks it as read.
        if (columns.empty()) {
            for (const std::string& c : cells)
                columns.push_back(Trimmed(c));
            if (columns[0] != "frame" && columns[0] != "time") {
                error = where() + ": prvý stĺpec musí byť frame alebo time";
                return false;
            }
            // A throwaway key tests the column names once, here. That is why the result of
            // SetField can be ignored for the data rows below.
            CameraKey probe;
            for (const std::string& c : columns)
                if (!SetField(probe, c, 0.0, fps)) {
                    error = where() + ": neznámy stĺpec „" + c + "“";
                    return false;
                }
            continue;
        }
        // Each row must fill each column: an empty cell has the right count but then fails as a
        // number. Keyframes that set different values need the JSON form, where a field can be
        // left out.
        if (cells.size() != columns.size()) {
            error = where() + ": " + std::to_string(cells.size()) + " hodnôt, stĺpcov je " +
                    std::to_string(columns.size());
            return false;
        }
        CameraKey key;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            double v;
            if (!ParseFiniteDouble(Trimmed(cells[i]), v)) {
                error = where() + ": hodnota „" + Trimmed(cells[i]) + "“ stĺpca " + columns[i] +
                        " nie je konečné číslo";
                return false;
            }
            SetField(key, columns[i], v, fps);
        }
        keys.push_back(key);
    }
    return KeysInOrder(keys, name, error);
}

bool ParseJson(const std::string& text, const std::string& name, double fps,
               std::vector<CameraKey>& keys, std::string& error) {
    QJsonParseError parsed{};
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray(text.data(), static_cast<qsizetype>(text.size())), &parsed);
    if (parsed.error != QJsonParseError::NoError) {
        error = "súbor „" + name + "“ nie je platný JSON (znak " + std::to_string(parsed.offset) +
                "): " + parsed.errorString().toStdString();
        return false;
    }
    // A document that is neither an array nor an object with a "keyframes" array gives an empty
    // list here, which KeysInOrder then reports as a file without keyframes.
    const QJsonArray list = doc.isArray() ? doc.array() : doc.object().value("keyframes").toArray();
    int index = 0;
    for (const QJsonValue& item : list) {
        ++index;
        const QJsonObject o = item.toObject();
        if (!item.isObject() || !(o.contains("frame") || o.contains("time"))) {
            error = "súbor „" + name + "“, snímka " + std::to_string(index) +
                    ": chýba frame alebo time";
            return false;
        }
        CameraKey key;
        for (auto it = o.begin(); it != o.end(); ++it) {
            const std::string field = it.key().toStdString();
            // Only JSON numbers pass, so "yaw": "1.5" in quotes is refused. An unknown key fails
            // as well, through SetField, so an object cannot carry notes or extra fields.
            if (!it.value().isDouble() || !std::isfinite(it.value().toDouble()) ||
                !SetField(key, field, it.value().toDouble(), fps)) {
                error = "súbor „" + name + "“, snímka " + std::to_string(index) + ": „" + field +
                        "“ nie je známy údaj s konečným číslom";
                return false;
            }
        }
        keys.push_back(key);
    }
    return KeysInOrder(keys, name, error);
}

// The difference b - a of two angles, the short way round: within [-pi, pi].
double ShortWay(double a, double b) {
    // The remainder is taken to the nearest multiple of the turn. From 3 to -3 the plain
    // difference is -6, and this gives about 0.283, a small step forward across pi.
    return std::remainder(b - a, kTwoPi);
}

// The value of one field at `frame`: between the nearest keyframes that set it, linearly
// (angles the short way round); before the first and after the last, held; none: nullopt.
template <class Get>
std::optional<double> Interpolated(const std::vector<CameraKey>& keys, double frame, Get get,
                                   bool angle) {
    const CameraKey* before = nullptr;
    const CameraKey* after = nullptr;
    // Keys that do not set the field are passed over, so each field has its own pair of
    // neighbours. With the keys in order, before ends as the last one at or before the frame, and
    // after is the first one past it.
    for (const CameraKey& k : keys) {
        if (!get(k))
            continue;
        if (k.frame <= frame)
            before = &k;
        else if (!after)
            after = &k;
    }
    if (!before && !after)
        return std::nullopt;
    if (!before || !after)
        return *get(before ? *before : *after);
    const double a = *get(*before), b = *get(*after);
    // The divisor cannot be zero: before lies at or before the frame and after lies strictly past
    // it. With yaw set at frames 0 and 20 but not at 10, frame 15 gives t = 0.75.
    const double t = (frame - before->frame) / (after->frame - before->frame);
    // An angle is not wrapped back into one turn: going from 3 to -3 it ends near 3.283, which is
    // the same direction.
    return angle ? a + t * ShortWay(a, b) : a + t * (b - a);
}

int RoundedInt(double v) {
    // Clamping comes before the cast because converting a double outside the range of int is
    // undefined. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return static_cast<int>(std::clamp(std::round(v), -2147483648.0, 2147483647.0));
}

} // namespace

void CameraAtFrame(const CameraPath& path, int index, CameraState& camera, int aim[3],
                   bool& distanceSet) {
    // The orbit is applied first and the keyframes after it, so where both set a value the
    // keyframes win. Values that neither sets keep what the caller passed in.
    if (path.orbit) {
        const Orbit& o = *path.orbit;
        const double t = path.frames > 0 ? double(index) / path.frames : 0.0;
        // The yaw runs straight from one end to the other, not the short way round, so an orbit
        // can make a whole turn or several. With 100 frames, frame 25 is a quarter of the way and
        // frame 99 stops at 0.99.
        camera.m_fYaw = static_cast<float>(o.fromYaw + t * (o.toYaw - o.fromYaw));
        if (o.pitch)
            camera.m_fPitch = static_cast<float>(*o.pitch);
        if (o.distance) {
            camera.m_nDistance = RoundedInt(*o.distance);
            // This is only ever raised here, never cleared, so the caller must start it as false
            // for each frame.
            distanceSet = true;
        }
    }
    if (path.keys.empty())
        return;
    const double f = index;
    // Writes to out only if some keyframe sets the angle; otherwise the orbit's or the caller's
    // value stays.
    const auto angle = [&](auto member, float& out) {
        if (const auto v = Interpolated(
                path.keys, f, [member](const CameraKey& k) { return k.*member; }, true))
            out = static_cast<float>(*v);
    };
    angle(&CameraKey::yaw, camera.m_fYaw);
    angle(&CameraKey::pitch, camera.m_fPitch);
    angle(&CameraKey::roll, camera.m_fRoll);
    if (const auto d = Interpolated(
            path.keys, f, [](const CameraKey& k) { return k.distance; }, false)) {
        camera.m_nDistance = RoundedInt(*d);
        distanceSet = true;
    }
    if (const auto z = Interpolated(
            path.keys, f, [](const CameraKey& k) { return k.zoom; }, false))
        camera.m_nZoom = RoundedInt(*z);
    for (int c = 0; c < 3; ++c)
        if (const auto a = Interpolated(
                path.keys, f, [c](const CameraKey& k) { return k.aim[c]; }, false))
            aim[c] = RoundedInt(*a);
    // The projection kind changes at its keyframe, as a cut.
    const CameraKey* kind = nullptr;
    // Takes the last key at or before the frame that sets a projection. Before the first such key,
    // that first one already applies: with kinds set at frames 10 and 20, frame 5 gets the one
    // from 10. The test is for presence, so kind 0 counts as set.
    for (const CameraKey& k : path.keys)
        if (k.projection && (k.frame <= f || !kind))
            kind = &k;
    if (kind)
        camera.m_nProjection = *kind->projection;
}

bool ParseKeyframes(const std::string& text, const std::string& name, double fps,
                    std::vector<CameraKey>& keys, std::string& error) {
    // Both parsers append, so old keys must go first. After a failure the vector may hold the
    // keyframes read so far, and only the returned value tells whether they are complete.
    keys.clear();
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    // The first character that is not blank decides the format, not the file's name. An empty text
    // goes to the CSV parser and fails there for having no keyframes.
    const bool json = first != std::string::npos && (text[first] == '[' || text[first] == '{');
    return json ? ParseJson(text, name, fps, keys, error) : ParseCsv(text, name, fps, keys, error);
}

bool ParseFrameRange(const std::string& text, int& first, int& last) {
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos)
        return ParseWhole(text, first) && first >= 0 && (last = first, true);
    // Splitting at the first dash refuses negative numbers: "-5" has an empty first half, and
    // "5--3" gives a last frame of -3, below the first. The outputs may already be changed when
    // this returns false.
    return ParseWhole(text.substr(0, dash), first) && ParseWhole(text.substr(dash + 1), last) &&
           first >= 0 && last >= first;
}

bool ParseOrbit(const std::string& text, Orbit& orbit) {
    const std::vector<std::string> parts = Split(text, ',');
    // The upper limit also keeps the loop below within the four elements of v.
    if (parts.size() < 2 || parts.size() > 4)
        return false;
    double v[4];
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (!ParseFiniteDouble(parts[i], v[i]))
            return false;
    // Assigned only once all parts have parsed, so a failure leaves the caller's orbit as it was.
    orbit = {v[0], v[1], std::nullopt, std::nullopt};
    if (parts.size() > 2)
        orbit.pitch = v[2];
    if (parts.size() > 3)
        orbit.distance = v[3];
    return true;
}

bool FrameFileName(const std::string& pattern, int index, std::string& name) {
    name.clear();
    int conversions = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            name += pattern[i];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            name += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        const bool zeros = j < pattern.size() && pattern[j] == '0';
        int width = 0;
        // Stopping once the width reaches 100 keeps a long run of digits from overflowing it, and
        // the check below then refuses it. The leading 0 is read as a digit too, which adds
        // nothing to the width.
        while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])) &&
               width < 100)
            width = width * 10 + (pattern[j++] - '0');
        if (j >= pattern.size() || pattern[j] != 'd' || width >= 100)
            return false;
        std::string digits = std::to_string(index);
        // Pads but never cuts: with %04d frame 7 becomes 0007 and frame 12345 stays 12345; %4d
        // pads with spaces.
        if (static_cast<int>(digits.size()) < width)
            digits.insert(0, static_cast<std::size_t>(width) - digits.size(), zeros ? '0' : ' ');
        name += digits;
        ++conversions;
        // Leaves i on the d, and the loop's own step moves past it.
        i = j;
    }
    return conversions == 1;
}
