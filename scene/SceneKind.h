// Which reader a scene path goes to: ".asc" anywhere in the lower-cased path first, then
// ".dat"; the test is on the whole path, not its ending.
#pragma once

#include <string>

enum class SceneKind { Asc, Dat, Unknown };

inline SceneKind SceneKindOfPath(const std::string& path) {
    std::string lower = path;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (lower.find(".asc") != std::string::npos)
        return SceneKind::Asc;
    if (lower.find(".dat") != std::string::npos)
        return SceneKind::Dat;
    return SceneKind::Unknown;
}

inline constexpr const char* kWrongInputFileText = "Zadali ste nesprávny vstupný súbor !";
