#include "engine/platform/CharConv.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// libstdc++ announces floating-point charconv with this macro; libc++ 13 does not have it.
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define QM_STD_FLOAT_CHARCONV 1
#endif

namespace qm {
namespace detail {
namespace {

bool RoundTrips(const char* text, double value, bool asFloat) {
    return asFloat ? std::strtof(text, nullptr) == static_cast<float>(value)
                   : std::strtod(text, nullptr) == value;
}

// The digits and decimal exponent of the shortest decimal that reads back as `value` (> 0).
// snprintf's correctly rounded p digits are tried for p = 1, 2, ...; at a power of two the
// interval of a float is lopsided, so the neighbours of the rounded digits are tried too.
void ShortestDigits(double value, bool asFloat, std::string& digits, int& exp10) {
    const int maxDigits = asFloat ? 9 : 17;
    char buf[64];
    for (int p = 1; p <= maxDigits; ++p) {
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, value);
        std::string d;
        const char* s = buf;
        for (; *s && *s != 'e'; ++s)
            if (*s >= '0' && *s <= '9') d += *s;
        int e = std::atoi(s + 1);
        auto text = [&](const std::string& dd, int ee) {
            std::string t = dd.substr(0, 1) + "." + dd.substr(1) + "e" + std::to_string(ee);
            return t;
        };
        if (RoundTrips(text(d, e).c_str(), value, asFloat)) {
            digits = d;
            exp10 = e;
            break;
        }
        // Neighbours in the last digit: the closer of the two that reads back wins.
        std::string best;
        int bestE = 0;
        double bestErr = 0;
        for (int step : {-1, 1}) {
            std::string n = d;
            int i = static_cast<int>(n.size()) - 1, carry = step;
            while (i >= 0 && carry) {
                int v = (n[static_cast<size_t>(i)] - '0') + carry;
                carry = v < 0 ? -1 : v > 9 ? 1 : 0;
                n[static_cast<size_t>(i)] = static_cast<char>('0' + (v + 10) % 10);
                --i;
            }
            int ne = e;
            if (carry > 0) {
                n = "1" + n.substr(0, n.size() - 1);
                ++ne;
            } else if (carry < 0 || n[0] == '0') {
                if (n.size() < 2) continue;  // 1 - 1 with one digit: no neighbour of that length
                n = n.substr(1) + "9";
                --ne;
            }
            std::string t = text(n, ne);
            if (!RoundTrips(t.c_str(), value, asFloat)) continue;
            double err = std::fabs(std::strtod(t.c_str(), nullptr) - value);
            if (best.empty() || err < bestErr) {
                best = n;
                bestE = ne;
                bestErr = err;
            }
        }
        if (!best.empty()) {
            digits = best;
            exp10 = bestE;
            break;
        }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

std::to_chars_result Put(char* first, char* last, const std::string& s) {
    if (static_cast<size_t>(last - first) < s.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, s.data(), s.size());
    return {first + s.size(), std::errc{}};
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool NoCaseIs(const char* p, const char* last, const char* word) {
    size_t n = std::strlen(word);
    if (static_cast<size_t>(last - p) < n) return false;
    for (size_t i = 0; i < n; ++i)
        if ((p[i] | 0x20) != word[i]) return false;
    return true;
}
}  // namespace

std::to_chars_result ShortestToChars(char* first, char* last, double value, bool asFloat) {
    std::string out;
    if (std::signbit(value)) out += '-';
    if (std::isnan(value)) return Put(first, last, out + "nan");
    if (std::isinf(value)) return Put(first, last, out + "inf");
    value = std::fabs(value);
    if (value == 0) return Put(first, last, out + "0");
    std::string d;
    int e = 0;
    ShortestDigits(value, asFloat, d, e);
    const int n = static_cast<int>(d.size());
    // Scientific: d.ddde+XX, the exponent with at least two digits (as printf writes it).
    std::string sci = d.substr(0, 1) + (n > 1 ? "." + d.substr(1) : "") + "e" + (e < 0 ? "-" : "+");
    std::string ee = std::to_string(e < 0 ? -e : e);
    sci += (ee.size() < 2 ? "0" : "") + ee;
    // Fixed: the same digits with the point moved, zeros where needed.
    std::string fixed;
    if (e >= n - 1) {
        // A whole number is written with all its digits, as printf's %.0f writes it.
        char whole[400];
        std::snprintf(whole, sizeof whole, "%.0f", value);
        fixed = whole;
    } else if (e < 0)
        fixed = "0." + std::string(static_cast<size_t>(-e - 1), '0') + d;
    else
        fixed = d.substr(0, static_cast<size_t>(e + 1)) + "." + d.substr(static_cast<size_t>(e + 1));
    // The shorter wins; fixed on a tie.
    return Put(first, last, out + (sci.size() < fixed.size() ? sci : fixed));
}

std::from_chars_result ParseDecimal(const char* first, const char* last, double& value, bool asFloat) {
    const char* p = first;
    if (p < last && *p == '-') ++p;
    const char* end = nullptr;
    if (NoCaseIs(p, last, "infinity"))
        end = p + 8;
    else if (NoCaseIs(p, last, "inf"))
        end = p + 3;
    else if (NoCaseIs(p, last, "nan")) {
        end = p + 3;
        // nan(chars): the parenthesised part counts only when it is closed.
        if (end < last && *end == '(') {
            const char* q = end + 1;
            while (q < last && (IsDigit(*q) || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z') || *q == '_')) ++q;
            if (q < last && *q == ')') end = q + 1;
        }
    } else {
        const char* q = p;
        bool digits = false;
        while (q < last && IsDigit(*q)) ++q, digits = true;
        if (q < last && *q == '.') {
            ++q;
            while (q < last && IsDigit(*q)) ++q, digits = true;
        }
        if (!digits) return {first, std::errc::invalid_argument};
        end = q;
        if (q < last && (*q == 'e' || *q == 'E')) {
            const char* r = q + 1;
            if (r < last && (*r == '+' || *r == '-')) ++r;
            if (r < last && IsDigit(*r)) {
                while (r < last && IsDigit(*r)) ++r;
                end = r;
            }
        }
    }
    std::string text(first, end);
    errno = 0;
    double v = asFloat ? static_cast<double>(std::strtof(text.c_str(), nullptr))
                       : std::strtod(text.c_str(), nullptr);
    // strtof reports a subnormal result as a range error too; only what became 0 or infinity is one.
    if (errno == ERANGE && (v == 0 || std::isinf(v))) return {end, std::errc::result_out_of_range};
    value = v;
    return {end, std::errc{}};
}

}  // namespace detail

std::to_chars_result FloatToChars(char* first, char* last, float value) {
#ifdef QM_STD_FLOAT_CHARCONV
    return std::to_chars(first, last, value);
#else
    return detail::ShortestToChars(first, last, value, true);
#endif
}

std::to_chars_result FloatToChars(char* first, char* last, double value) {
#ifdef QM_STD_FLOAT_CHARCONV
    return std::to_chars(first, last, value);
#else
    return detail::ShortestToChars(first, last, value, false);
#endif
}

std::from_chars_result FloatFromChars(const char* first, const char* last, float& value) {
#ifdef QM_STD_FLOAT_CHARCONV
    return std::from_chars(first, last, value);
#else
    double d = 0;
    auto r = detail::ParseDecimal(first, last, d, true);
    if (r.ec == std::errc{}) value = static_cast<float>(d);
    return r;
#endif
}

std::from_chars_result FloatFromChars(const char* first, const char* last, double& value) {
#ifdef QM_STD_FLOAT_CHARCONV
    return std::from_chars(first, last, value);
#else
    return detail::ParseDecimal(first, last, value, false);
#endif
}

}  // namespace qm
