// The RC4 stream cipher and a stream that runs another stream's bytes through it. Complete, and
// called by nothing: the server connection sends its frames in the clear.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

namespace Brisk::Crypto {

class RC4KeySizeException : public std::runtime_error {
public:
    explicit RC4KeySizeException(std::size_t keySize);
};

class RC4Cipher {
public:
    // 1 to 256 key bytes, else RC4KeySizeException.
    explicit RC4Cipher(std::span<const std::uint8_t> key);

    // dst[dstOffset..] = src[srcOffset..] XOR the key stream, `count` bytes; the stream position
    // carries over to the next call. dst and src may be the same buffer. Throws std::out_of_range
    // when a range leaves its buffer.
    void XORKeyStream(std::span<std::uint8_t> dst, std::size_t dstOffset, std::span<const std::uint8_t> src,
                      std::size_t srcOffset, std::size_t count);

private:
    std::uint8_t s_[256];
    std::uint8_t i_ = 0, j_ = 0;
};

}  // namespace Brisk::Crypto

namespace net {
enum class SeekOrigin { Begin = 0, Current = 1, End = 2 };

// The byte-stream interface RC4Stream wraps.
class Stream {
public:
    virtual ~Stream() = default;
    virtual bool CanRead() const = 0;
    virtual bool CanSeek() const = 0;
    virtual bool CanWrite() const = 0;
    virtual std::int64_t Length() const = 0;
    virtual std::int64_t Position() const = 0;
    virtual void SetPosition(std::int64_t position) = 0;
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
    virtual void SetLength(std::int64_t length) = 0;
    virtual void Flush() = 0;
    // Up to `count` bytes into buffer[offset..]; the number read, 0 at the end.
    virtual int Read(std::span<std::uint8_t> buffer, int offset, int count) = 0;
    virtual void Write(std::span<const std::uint8_t> buffer, int offset, int count) = 0;
};
}  // namespace net

namespace Brisk::Crypto {

class RC4Stream : public net::Stream {
public:
    RC4Stream(std::shared_ptr<net::Stream> inner, std::span<const std::uint8_t> key);

    bool CanRead() const override { return inner_->CanRead(); }
    bool CanSeek() const override { return inner_->CanSeek(); }
    bool CanWrite() const override { return inner_->CanWrite(); }
    std::int64_t Length() const override { return inner_->Length(); }
    std::int64_t Position() const override { return inner_->Position(); }
    void SetPosition(std::int64_t position) override { inner_->SetPosition(position); }
    std::int64_t Seek(std::int64_t offset, net::SeekOrigin origin) override { return inner_->Seek(offset, origin); }
    void SetLength(std::int64_t length) override { inner_->SetLength(length); }
    void Flush() override { inner_->Flush(); }
    // Decrypts in place what the inner stream returned.
    int Read(std::span<std::uint8_t> buffer, int offset, int count) override;
    // Encrypts into a new buffer that goes to the inner stream; the caller's bytes stay as they are.
    void Write(std::span<const std::uint8_t> buffer, int offset, int count) override;

private:
    std::shared_ptr<net::Stream> inner_;
    RC4Cipher cipher_;
};

}  // namespace Brisk::Crypto
