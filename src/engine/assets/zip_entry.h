// Reads one entry of an open ZIP archive whose directory may lie: the sizes it records are checked
// against the archive before anything is allocated, data is taken in bounded chunks, and the read
// runs to the entry's end so its CRC is verified.
#pragma once

#include <zip.h>

#include <cstdint>
#include <string>

namespace engine {

// False with `error` when the entry is missing, of a size that cannot be right for an archive of
// `archiveSize` bytes, neither stored nor deflated, shorter or longer than recorded, or fails its
// CRC check.
bool ReadZipEntry(zip_t* archive, const std::string& entry, std::uint64_t archiveSize, std::string& out,
                  std::string& error);

}  // namespace engine
