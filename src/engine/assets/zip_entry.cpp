/*
 * Extracts an entry in three stages: look up its recorded sizes and method, reject sizes that are
 * implausible, then read and verify. `out` is cleared at the start and again after a failed read,
 * so a false result never comes with partial data.
 */
#include "engine/assets/zip_entry.h"

#include <algorithm>

namespace engine {

namespace {

// Deflate cannot expand data by more than about 1032:1; the slack covers tiny entries.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
constexpr std::uint64_t kDeflateSlack = 1024;
constexpr size_t kReadChunk = 64 * 1024;

}  // namespace

bool ReadZipEntry(zip_t* archive, const std::string& entry, std::uint64_t archiveSize, std::string& out,
                  std::string& error) {
    out.clear();
    zip_stat_t st;
    zip_stat_init(&st);
    const zip_uint64_t needed = ZIP_STAT_INDEX | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
    // libzip flags in `valid` which fields it filled in, so the sizes and method are used only
    // when all four flags are present.
    if (!archive || zip_stat(archive, entry.c_str(), 0, &st) != 0 || (st.valid & needed) != needed) {
        error = "no entry " + entry;
        return false;
    }
    bool fits = st.comp_size <= archiveSize;
    if (st.comp_method == ZIP_CM_STORE) {
        fits = fits && st.size == st.comp_size;
    } else if (st.comp_method == ZIP_CM_DEFLATE) {
        // Dividing avoids the overflow that multiplying the compressed size could cause. For 10
        // compressed bytes the quotient may reach 1034, which admits sizes up to 1,068,119 bytes.
        fits = fits && st.size / kMaxDeflateRatio <= st.comp_size + kDeflateSlack;
    } else {
        error = "entry " + entry + " is neither stored nor deflated";
        return false;
    }
    if (!fits) {
        error = "entry " + entry + " records " + std::to_string(st.size) +
                " bytes, which cannot be right for an archive of " + std::to_string(archiveSize) + " bytes";
        return false;
    }
    zip_file_t* f = zip_fopen_index(archive, st.index, 0);
    if (!f) {
        error = "cannot open entry " + entry + " (" + zip_strerror(archive) + ")";
        return false;
    }
    // Grown as data arrives, never to the recorded size up front.
    bool ok = true;
    std::uint64_t left = st.size;
    while (ok && left > 0) {
        size_t chunk = static_cast<size_t>(std::min<std::uint64_t>(left, kReadChunk));
        size_t at = out.size();
        out.resize(at + chunk);
        zip_int64_t n = zip_fread(f, out.data() + at, chunk);
        ok = n > 0;
        // A read may return less than the chunk, so the buffer shrinks back to what arrived. Zero
        // (an early end) or a negative result (an error) stops the loop.
        out.resize(at + (ok ? static_cast<size_t>(n) : 0));
        if (ok) left -= static_cast<std::uint64_t>(n);
    }
    // Reading past the end checks the entry's CRC and that no more data follows.
    char extra;
    ok = ok && zip_fread(f, &extra, 1) == 0;
    zip_fclose(f);
    if (!ok) {
        error = "entry " + entry + " is shorter or longer than recorded, or fails its CRC check";
        out = std::string();
    }
    return ok;
}

}  // namespace engine
