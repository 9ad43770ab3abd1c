// Small helpers shared by the tests: temporary scene files, captured messages and the vector
// widths of the many-at-once paths.
#pragma once

#include "scene/MessageBox.h"
#include "transform/ViewTransform.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

// A file in a fresh temporary folder, removed with the object.
class TempFile {
public:
    TempFile(const std::string& name, const std::string& content) {
        static int counter = 0;
        m_dir = std::filesystem::temp_directory_path() /
                ("vidorama-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_dir);
        m_path = (m_dir / name).string();
        std::ofstream(m_path, std::ios::binary) << content;
    }
    ~TempFile() {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    const std::string& Path() const { return m_path; }
    const char* c_str() const { return m_path.c_str(); }

private:
    std::filesystem::path m_dir;
    std::string m_path;
};

// Collects every message-box text while it lives.
class CapturedMessages {
public:
    CapturedMessages() {
        m_previous = SetMessageHandler([this](const std::string& t) { m_texts.push_back(t); });
    }
    ~CapturedMessages() { SetMessageHandler(m_previous); }
    std::vector<std::string> m_texts;

private:
    MessageHandler m_previous;
};

// The step widths ProjectMany and DecideTurns can take on this processor, widest first.
inline std::vector<int> LaneWidths() {
    std::vector<int> widths;
    for (const int lanes : {8, 4, 1})
        if (lanes <= ProjectManyLanes())
            widths.push_back(lanes);
    return widths;
}

// Holds the many-at-once paths to `lanes` a step while it lives.
class LaneLimit {
public:
    explicit LaneLimit(int lanes) { LimitProjectManyLanes(lanes); }
    ~LaneLimit() { LimitProjectManyLanes(8); }
    LaneLimit(const LaneLimit&) = delete;
    LaneLimit& operator=(const LaneLimit&) = delete;
};

inline std::string SourcePath(const std::string& relative) {
    return std::string(VIDORAMA_SOURCE_DIR) + "/" + relative;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A bumpy square grid of kSide x kSide vertices, two triangles a cell.
inline std::string GridMesh(int kSide) {
    std::string text = "1 " + std::to_string(kSide * kSide) + " " +
                       std::to_string(2 * (kSide - 1) * (kSide - 1)) + "\n";
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j)
            text += std::to_string(i * 10 - 500) + " " + std::to_string(j * 10 - 500) + " " +
                    std::to_string((i * j) % 97) + "\n";
    for (int i = 0; i < kSide - 1; ++i)
        for (int j = 0; j < kSide - 1; ++j) {
            const int a = i * kSide + j + 1, b = a + kSide;
            text += std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(b + 1) +
                    "\n" + std::to_string(a) + " " + std::to_string(b + 1) + " " +
                    std::to_string(a + 1) + "\n";
        }
    return text;
}
