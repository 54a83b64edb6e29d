/*
 * Converts text between UTF-8 and Windows-1251 through one iconv loop that resumes after each
 * character it cannot convert. If iconv offers no such conversion, the input comes back unchanged.
 */
#include "core/Cp1251.h"

#include <cerrno>
#include <iconv.h>

namespace vt {

namespace {
// Converts with iconv, replacing what the target cannot hold by '?' (one per source
// character) and skipping bytes that are not valid in the source.
std::string Convert(const char* to, const char* from, std::string_view in, bool sourceIsUtf8)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    std::string out;
    out.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    while (srcLeft > 0) {
        const std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        // Success means the whole input was consumed; on an error, src already points at the
        // offending character.
        if (r != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            // Resizing may move the buffer, so dst is rebuilt from the count of bytes written.
            const std::size_t used = out.size() - dstLeft;
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = out.size() - used;
            continue;
        }
        // EILSEQ or EINVAL: replace one source character.
        if (dstLeft == 0) {
            const std::size_t used = out.size() - dstLeft;
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = out.size() - used;
        }
        *dst++ = '?';
        --dstLeft;
        // The lead byte gives the length: C3 A9 skips 2 bytes for one '?'. A stray continuation
        // byte skips 1.
        std::size_t skip = 1;
        if (sourceIsUtf8) {
            const unsigned char c = static_cast<unsigned char>(*src);
            if (c >= 0xF0) skip = 4;
            else if (c >= 0xE0) skip = 3;
            else if (c >= 0xC0) skip = 2;
            // Keeps srcLeft from wrapping when the text ends inside a character.
            if (skip > srcLeft) skip = srcLeft;
        }
        src += skip;
        srcLeft -= skip;
    }
    // For "aéb", 4 bytes in, the buffer starts at 32 and 29 stay free, leaving the 3 bytes "a?b".
    out.resize(out.size() - dstLeft);
    iconv_close(cd);
    return out;
}
}  // namespace

std::string Utf8ToCp1251(std::string_view utf8) { return Convert("WINDOWS-1251", "UTF-8", utf8, true); }
std::string Cp1251ToUtf8(std::string_view cp1251) { return Convert("UTF-8", "WINDOWS-1251", cp1251, false); }

}  // namespace vt
