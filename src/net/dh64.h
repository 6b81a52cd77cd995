// The 64-bit Diffie-Hellman exchange of the goscon handshake: modulus 2^64 - 59, generator 5.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace DH64 {

class dh64 {
public:
    dh64() = delete;

    static constexpr std::uint64_t P = 0xFFFFFFFFFFFFFFC5ull;  // 2^64 - 59
    static constexpr std::uint64_t G = 5;

    // Uniform in [1, 2^63), drawn from the operating system's random source.
    static std::uint64_t PrivateKey();
    static std::uint64_t Publickey(std::uint64_t privateKey);
    static std::uint64_t Secret(std::uint64_t privateKey, std::uint64_t otherPublicKey);

    // a^b mod p; throws std::invalid_argument for a zero base or exponent.
    static std::uint64_t powmodp(std::uint64_t a, std::uint64_t b);
    static std::uint64_t powModP(std::uint64_t a, std::uint64_t b);
    // a * b mod p without a wider integer type (a below p).
    static std::uint64_t mulModP(std::uint64_t a, std::uint64_t b);
};

}  // namespace DH64

// A self-check of the exchange that nothing in the host runs.
class DH64Test {
public:
    DH64Test() = delete;
    // Writes "privateKey publicKey secret" and throws "secret not match" when Secret disagrees.
    static void check(std::uint64_t privateKey, std::uint64_t publicKey, std::uint64_t secret);
    // Per pass: two key pairs; each side's private key, public key and secret on one line.
    static void test(int times);
    static void Main(const std::vector<std::string>& args);
};
