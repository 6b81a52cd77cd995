// The download checksum: CRC-16/ARC written as 4 upper-case hex digits, the hex-text reader it is
// checked against, and the ZIP CRC-32.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CRC {
public:
    CRC() = delete;

    // The CRC-16/ARC table (reflected polynomial 0xA001).
    static const std::array<std::uint16_t, 256>& Table();

    // Continues a CRC-16/ARC over more bytes (start at 0).
    static std::uint16_t Update(std::uint16_t crc, const void* data, std::size_t length);
    static std::string CRC_GetModbus16(std::span<const std::uint8_t> bytes);
    static std::string CRC_GetModbus16(std::string_view bytes);
    // The 4 upper-case hex digits of a CRC value.
    static std::string ToHex(std::uint16_t crc);

    // Hex pairs to bytes, ignoring line feeds, spaces, tabs and carriage returns; a last single digit
    // is a byte of its own. None (with a console error) on any other character.
    static std::optional<std::vector<std::uint8_t>> Str_change_byte(std::string_view text);
    static std::optional<std::string> StringCRC(std::string_view hex);

    static std::int64_t ZipCRC(std::span<const std::uint8_t> bytes);
};
