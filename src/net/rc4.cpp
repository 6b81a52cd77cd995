/*
 * Applies the RC4 key stream to byte ranges and offers the same over a wrapped stream. The
 * constructor mixes the key into the permutation s_, and XORKeyStream then walks i_ and j_ through
 * it one step per byte, so both ends must process the bytes in the same order. Encrypting and
 * decrypting are the same XOR. RC4Stream holds one cipher, which Read and Write both advance.
 */
#include "net/rc4.h"

#include "engine/type_registry.h"

#include <string>
#include <utility>

namespace Brisk::Crypto {

RC4KeySizeException::RC4KeySizeException(std::size_t keySize)
    : std::runtime_error("RC4Stream: invalid key size " + std::to_string(keySize)) {}

RC4Cipher::RC4Cipher(std::span<const std::uint8_t> key) {
    // Checked first: an empty key would make the modulo below divide by zero, and bytes past the
    // 256th would not be mixed in.
    if (key.empty() || key.size() > 256) throw RC4KeySizeException(key.size());
    for (int i = 0; i < 256; ++i) s_[i] = static_cast<std::uint8_t>(i);
    std::uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        // The key repeats to fill 256 steps, and the cast keeps the sum modulo 256: 200 + 100 + 10
        // gives 54.
        j = static_cast<std::uint8_t>(j + s_[i] + key[static_cast<std::size_t>(i) % key.size()]);
        std::swap(s_[i], s_[j]);
    }
}

void RC4Cipher::XORKeyStream(std::span<std::uint8_t> dst, std::size_t dstOffset, std::span<const std::uint8_t> src,
                             std::size_t srcOffset, std::size_t count) {
    // The offsets are tested before they are subtracted, so nothing wraps: with 10 bytes and
    // offset 4, a count of 6 passes and 7 throws. A refused call uses up no key stream, because
    // the state has not changed yet.
    if (srcOffset > src.size() || count > src.size() - srcOffset || dstOffset > dst.size() ||
        count > dst.size() - dstOffset)
        throw std::out_of_range("RC4Cipher.XORKeyStream: range outside the buffer");
    std::uint8_t i = i_, j = j_;
    for (std::size_t k = 0; k < count; ++k) {
        i = static_cast<std::uint8_t>(i + 1);
        j = static_cast<std::uint8_t>(j + s_[i]);
        std::swap(s_[i], s_[j]);
        // The source byte is read before the same step writes, which lets RC4Stream::Read work in
        // place.
        dst[dstOffset + k] = static_cast<std::uint8_t>(src[srcOffset + k] ^ s_[static_cast<std::uint8_t>(s_[i] + s_[j])]);
    }
    i_ = i;
    j_ = j;
}

RC4Stream::RC4Stream(std::shared_ptr<net::Stream> inner, std::span<const std::uint8_t> key)
    : inner_(std::move(inner)), cipher_(key) {
    if (!inner_) throw std::invalid_argument("RC4Stream: no inner stream");
}

int RC4Stream::Read(std::span<std::uint8_t> buffer, int offset, int count) {
    int n = inner_->Read(buffer, offset, count);
    // Advances the cipher by the n bytes that arrived, not by count; at the end of the stream it
    // stays where it is.
    if (n > 0) cipher_.XORKeyStream(buffer, static_cast<std::size_t>(offset), buffer, static_cast<std::size_t>(offset),
                                    static_cast<std::size_t>(n));
    return n;
}

void RC4Stream::Write(std::span<const std::uint8_t> buffer, int offset, int count) {
    // A negative int cast to size_t would become a huge number, so it is refused before the
    // allocation.
    if (offset < 0 || count < 0) throw std::out_of_range("RC4Stream.Write: negative offset or count");
    std::vector<std::uint8_t> out(static_cast<std::size_t>(count));
    cipher_.XORKeyStream(out, 0, buffer, static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
    inner_->Write(out, 0, count);
}

}  // namespace Brisk::Crypto

namespace {
using Brisk::Crypto::RC4Cipher;
using Brisk::Crypto::RC4KeySizeException;
using Brisk::Crypto::RC4Stream;
}  // namespace

ENGINE_REGISTER_TYPE(RC4Cipher, "Brisk.Crypto.RC4Cipher") {
    type.Constructor([](std::vector<std::uint8_t> key) { return std::make_shared<RC4Cipher>(key); })
        // Script byte arrays are values: the written destination comes back.
        .Method("XORKeyStream", [](RC4Cipher* self, std::vector<std::uint8_t> dst, int dstOffset,
                                   std::vector<std::uint8_t> src, int srcOffset, int count) {
            if (dstOffset < 0 || srcOffset < 0 || count < 0)
                throw std::out_of_range("RC4Cipher.XORKeyStream: negative offset or count");
            self->XORKeyStream(dst, static_cast<std::size_t>(dstOffset), src, static_cast<std::size_t>(srcOffset),
                               static_cast<std::size_t>(count));
            return dst;
        });
}

ENGINE_REGISTER_TYPE(RC4KeySizeException, "Brisk.Crypto.RC4KeySizeException") {
    type.NoConstructor().Property("Message", [](RC4KeySizeException* self) { return std::string(self->what()); });
}

// Scripts hold no streams to wrap: they may use one the host hands them.
ENGINE_REGISTER_TYPE(RC4Stream, "Brisk.Crypto.RC4Stream") {
    type.NoConstructor()
        .Property("CanRead", [](RC4Stream* self) { return self->CanRead(); })
        .Property("CanSeek", [](RC4Stream* self) { return self->CanSeek(); })
        .Property("CanWrite", [](RC4Stream* self) { return self->CanWrite(); })
        .Property("Length", [](RC4Stream* self) { return self->Length(); })
        .Property("Position", [](RC4Stream* self) { return self->Position(); },
                  [](RC4Stream* self, std::int64_t position) { self->SetPosition(position); })
        .Method("Seek", [](RC4Stream* self, std::int64_t offset, int origin) {
            return self->Seek(offset, static_cast<net::SeekOrigin>(origin));
        })
        .Method("SetLength", [](RC4Stream* self, std::int64_t length) { self->SetLength(length); })
        .Method("Flush", [](RC4Stream* self) { self->Flush(); });
}
