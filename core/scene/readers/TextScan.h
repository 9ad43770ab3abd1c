// Formatted reading of numbers and words from text held in memory, with the meaning of the C
// library's "%i", "%f" and "%s" conversions but independent of the user's locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class ScanResult { Ok, NoNumber, OutOfRange };

inline bool IsScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

class TextCursor {
public:
    explicit TextCursor(std::string_view text) : m_text(text) {}

    std::size_t Pos() const { return m_pos; }
    void SetPos(std::size_t pos) { m_pos = pos; }
    bool AtEnd() const { return m_pos >= m_text.size(); }
    std::string_view Rest() const { return m_text.substr(m_pos); }

    void SkipSpace();
    // "%i": optional sign, then 0x hexadecimal, 0 octal or decimal digits; reads the longest
    // prefix that forms a number. Values outside the 32-bit range give OutOfRange.
    ScanResult ReadInt(std::int32_t& value);
    // "%f" into a float: decimal or hexadecimal reals, inf and nan, correctly rounded.
    ScanResult ReadFloat(float& value);
    // "%s": a run of non-space characters; false at the end of the text.
    bool ReadWord(std::string_view& word);

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

// Number of the line (1-based) that holds the character at `offset`.
int LineAt(std::string_view text, std::size_t offset);
