/*
 * Sorts scene paths by the reader that takes them and answers questions about the model importer's
 * extensions. SceneKindOfPath lower-cases the path, makes its two substring tests, and only then
 * takes the extension and looks it up in a set built from the importer's own list on first use.
 * The dialog patterns come from that same set.
 */
#include "load/SceneKind.h"

#include <assimp/Importer.hpp>

#include <algorithm>
#include <set>

namespace {

// Changes ASCII letters only, byte by byte, so the UTF-8 bytes of other characters pass through
// unchanged in any locale.
std::string Lower(std::string_view s) {
    std::string lower(s);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The importer's list, asked once ("*.3ds;*.obj;..." becomes {"3ds", "obj", ...}).
const std::set<std::string, std::less<>>& ImportedExtensions() {
    static const std::set<std::string, std::less<>> extensions = [] {
        std::set<std::string, std::less<>> out;
        std::string list;
        Assimp::Importer().GetExtensionList(list);
        std::size_t start = 0;
        while (start < list.size()) {
            std::size_t end = list.find(';', start);
            if (end == std::string::npos)
                end = list.size();
            std::string item = Lower(std::string_view(list).substr(start, end - start));
            if (item.rfind("*.", 0) == 0)
                item.erase(0, 2);
            // "mesh.xml" is reached through its last part, "xml".
            if (!item.empty() && item.find('.') == std::string::npos)
                out.insert(item);
            // Steps over the semicolon; after the last item end equals list.size(), so start
            // passes it and the loop stops.
            start = end + 1;
        }
        return out;
    }();
    return extensions;
}

} // namespace

std::string ExtensionOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A leading dot starts no extension: ".obj" gives "", while "a.tar.gz" gives "gz".
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return Lower(name.substr(dot + 1));
}

bool IsImportedExtension(std::string_view extension) {
    return !extension.empty() && ImportedExtensions().count(extension) > 0;
}

std::string ImportedExtensionPatterns() {
    std::string out;
    for (const std::string& e : ImportedExtensions())
        out += (out.empty() ? "*." : " *.") + e;
    return out;
}

SceneKind SceneKindOfPath(const std::string& path) {
    const std::string lower = Lower(path);
    if (lower.find(".asc") != std::string::npos)
        return SceneKind::Asc;
    if (lower.find(".dat") != std::string::npos)
        return SceneKind::Dat;
    if (IsImportedExtension(ExtensionOf(lower)))
        return SceneKind::Imported;
    return SceneKind::Unknown;
}
