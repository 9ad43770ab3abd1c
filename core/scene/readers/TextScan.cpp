// Locale-independent emulation of the C library's formatted input conversions.
#include "scene/readers/TextScan.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace {

// Reads numbers and words from a text view by hand, so the user's locale never decides what counts
// as a digit, a space or a decimal point. Each TextCursor read skips white space, finds the
// longest prefix that fits, converts it and leaves the cursor just behind it. When no number is
// found, the cursor stays after the skipped space, on any sign, so the caller can try another read
// there. For reals, the helpers first find where the number ends, and only that stretch is
// converted.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// `c` must already have passed IsHexDigit. Setting bit 0x20 turns capitals into small letters: 'B'
// (0x42) becomes 'b' (0x62), which gives 11.
int HexValue(char c) {
    if (IsDigit(c))
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}
// `word` must be in small letters, since only the text's side is folded. `pos` must not lie past
// the end, or the unsigned subtraction would wrap round.
bool MatchNoCase(std::string_view text, std::size_t pos, std::string_view word) {
    if (text.size() - pos < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if ((text[pos + i] | 0x20) != word[i])
            return false;
    return true;
}

locale_t CLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Where "inf", "infinity", "nan" or "nan(chars)" at `p` ends.
std::size_t SpecialEnd(std::string_view t, std::size_t p, bool isNan) {
    const std::size_t n = t.size();
    // The caller has already matched the three letters. What follows counts only when complete:
    // "infinit" ends after "inf", and "nan(12" without its bracket ends after "nan".
    p += 3;
    if (!isNan && MatchNoCase(t, p, "inity"))
        p += 5;
    if (isNan && p < n && t[p] == '(') {
        std::size_t q = p + 1;
        while (q < n &&
               (IsDigit(t[q]) || ((t[q] | 0x20) >= 'a' && (t[q] | 0x20) <= 'z') || t[q] == '_'))
            ++q;
        if (q < n && t[q] == ')')
            p = q + 1;
    }
    return p;
}

// Where the digits, point and exponent of a real from `p` end (its "0x" included), or npos
// when it has no digits.
std::size_t MantissaEnd(std::string_view t, std::size_t p, bool& hex) {
    const std::size_t n = t.size();
    hex = false;
    if (p + 1 < n && t[p] == '0' && (t[p + 1] | 0x20) == 'x') {
        const std::size_t q = p + 2;
        // The "0x" counts only with a hexadecimal digit behind it, directly or after a point.
        // Otherwise "0xg" is read as the plain number 0, ending at the 'x'.
        if ((q < n && IsHexDigit(t[q])) || (q + 1 < n && t[q] == '.' && IsHexDigit(t[q + 1]))) {
            hex = true;
            p = q;
        }
    }
    const auto isMantissaDigit = [&](char c) { return hex ? IsHexDigit(c) : IsDigit(c); };
    std::size_t digits = 0;
    while (p < n && isMantissaDigit(t[p])) {
        ++p;
        ++digits;
    }
    if (p < n && t[p] == '.') {
        std::size_t q = p + 1;
        while (q < n && isMantissaDigit(t[q])) {
            ++q;
            ++digits;
        }
        // A point needs a digit on at least one side: "5." and ".5" are taken whole, a lone "." is
        // no number.
        if (digits > 0)
            p = q;
    }
    if (digits == 0)
        return std::string_view::npos;
    const char expChar = hex ? 'p' : 'e';
    if (p < n && (t[p] | 0x20) == expChar) {
        std::size_t q = p + 1;
        if (q < n && (t[q] == '+' || t[q] == '-'))
            ++q;
        // The exponent is taken only if it has digits, so "1e+" ends after the "1". Its digits are
        // decimal even after a hexadecimal mantissa.
        if (q < n && IsDigit(t[q])) {
            while (q < n && IsDigit(t[q]))
                ++q;
            p = q;
        }
    }
    return p;
}

} // namespace

void TextCursor::SkipSpace() {
    while (m_pos < m_text.size() && IsScanSpace(m_text[m_pos]))
        ++m_pos;
}

ScanResult TextCursor::ReadInt(std::int32_t& value) {
    SkipSpace();
    std::size_t p = m_pos;
    const std::size_t n = m_text.size();
    bool negative = false;
    if (p < n && (m_text[p] == '+' || m_text[p] == '-')) {
        negative = m_text[p] == '-';
        ++p;
    }
    int base = 10;
    if (p < n && m_text[p] == '0') {
        // Without a digit after "0x", the number falls to base 8 and reads as 0. The leading zero
        // stays among the digits to scan, so "0" alone is a number and "08" gives 0, stopping at
        // the 8.
        if (p + 2 < n && (m_text[p + 1] | 0x20) == 'x' && IsHexDigit(m_text[p + 2])) {
            base = 16;
            p += 2;
        } else {
            base = 8;
        }
    }
    const std::size_t digitsStart = p;
    std::uint64_t magnitude = 0;
    bool overflow = false;
    for (; p < n; ++p) {
        const char c = m_text[p];
        int d;
        if (base == 16 && IsHexDigit(c))
            d = HexValue(c);
        else if (base == 10 && IsDigit(c))
            d = c - '0';
        else if (base == 8 && c >= '0' && c <= '7')
            d = c - '0';
        else
            break;
        // Checked before multiplying, so the magnitude stays below 2^45 even in base 16 and cannot
        // wrap in 64 bits, however many digits follow.
        if (magnitude > (std::uint64_t{1} << 40))
            overflow = true; // keep scanning the digits, the value is out of range anyway
        else
            magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
    if (p == digitsStart)
        return ScanResult::NoNumber;
    // The cursor passes the number even when it is out of range; `value` is then left untouched.
    m_pos = p;
    if (overflow || magnitude > (negative ? 2147483648ull : 2147483647ull))
        return ScanResult::OutOfRange;
    // Negated in 64 bits because -2147483648 is allowed while its magnitude does not fit in 32
    // signed bits.
    value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                     : static_cast<std::int32_t>(magnitude);
    return ScanResult::Ok;
}

ScanResult TextCursor::ReadFloat(float& value) {
    SkipSpace();
    const std::size_t n = m_text.size();
    const std::size_t start = m_pos;
    std::size_t p = start;
    if (p < n && (m_text[p] == '+' || m_text[p] == '-'))
        ++p;
    const std::size_t body = p;

    if (MatchNoCase(m_text, p, "inf") || MatchNoCase(m_text, p, "nan")) {
        const bool isNan = (m_text[p] | 0x20) == 'n';
        const bool negative = m_text[start] == '-';
        value = isNan ? std::nanf("") : (negative ? -HUGE_VALF : HUGE_VALF);
        m_pos = SpecialEnd(m_text, p, isNan);
        return ScanResult::Ok;
    }

    bool hex = false;
    p = MantissaEnd(m_text, p, hex);
    if (p == std::string_view::npos)
        return ScanResult::NoNumber;
    m_pos = p;

    if (!hex) {
        // from_chars takes a leading minus but not a plus, so a plus is stepped over.
        const char* first = m_text.data() + (m_text[start] == '+' ? body : start);
        const auto res = std::from_chars(first, m_text.data() + p, value);
        if (res.ec == std::errc() && res.ptr == m_text.data() + p)
            return ScanResult::Ok;
    }
    // Hexadecimal reals, and decimal ones whose value overflows or underflows the float
    // range, take the C library's own conversion in the C locale.
    const std::string copy(m_text.substr(start, p - start));
    value = strtof_l(copy.c_str(), nullptr, CLocale());
    return ScanResult::Ok;
}

// The word is a view into the cursor's text, not a copy, and lives only as long as that text.
bool TextCursor::ReadWord(std::string_view& word) {
    SkipSpace();
    const std::size_t start = m_pos;
    while (m_pos < m_text.size() && !IsScanSpace(m_text[m_pos]))
        ++m_pos;
    word = m_text.substr(start, m_pos - start);
    return m_pos > start;
}

int LineAt(std::string_view text, std::size_t offset) {
    int line = 1;
    const std::size_t end = offset < text.size() ? offset : text.size();
    for (std::size_t i = 0; i < end; ++i)
        if (text[i] == '\n')
            ++line;
    return line;
}
