/*
 * Computes a Diffie-Hellman key agreement in 64-bit arithmetic. PrivateKey draws a random
 * exponent, Publickey raises G to it and Secret raises the peer's public key to it, so both sides
 * reach the same number. Both powers go through powmodp, which checks its input before the
 * recursive powModP squares and multiplies by way of mulModP. DH64Test plays both sides and
 * compares the secrets.
 */
#include "net/dh64.h"

#include "engine/type_registry.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <system_error>

namespace DH64 {

namespace {

bool OsRandom(void* out, size_t size) {
    auto* p = static_cast<unsigned char*>(out);
    size_t got = 0;
    while (got < size) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // continues from what it has. Any other failure leaves the loop for the device.
        ssize_t n = getrandom(p + got, size - got, 0);
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    if (got == size) return true;
    // Kernels without getrandom still have the device.
    std::ifstream dev("/dev/urandom", std::ios::binary);
    // Reads the full size from the start of the buffer, replacing any partial result. A short read
    // sets the stream's fail state and gives false.
    return dev && dev.read(reinterpret_cast<char*>(p), static_cast<std::streamsize>(size)).good();
}

}  // namespace

std::uint64_t dh64::PrivateKey() {
    // 63 uniform bits, zero redrawn: uniform over [1, 2^63). A clock-seeded generator would make the
    // key guessable from the connect time.
    for (;;) {
        std::uint64_t r = 0;
        if (!OsRandom(&r, sizeof r)) throw std::system_error(errno, std::generic_category(), "dh64 random source");
        r &= 0x7FFFFFFFFFFFFFFFull;
        if (r != 0) return r;
    }
}

std::uint64_t dh64::Publickey(std::uint64_t privateKey) { return powmodp(G, privateKey); }

std::uint64_t dh64::Secret(std::uint64_t privateKey, std::uint64_t otherPublicKey) {
    return powmodp(otherPublicKey, privateKey);
}

// Doubles a and halves b, adding a to m for each set bit, so m + a * b stays the same modulo P.
// With 11 in place of P, 7 * 5 runs m = 0, 7, 7, 2 while a runs 7, 3, 6, and 35 mod 11 is 2.
std::uint64_t dh64::mulModP(std::uint64_t a, std::uint64_t b) {
    std::uint64_t m = 0;
    while (b != 0) {
        if (b & 1) {
            // m + a could exceed 64 bits. Comparing m with P - a finds out beforehand, and m - t
            // equals m + a - P.
            std::uint64_t t = P - a;
            if (m >= t)
                m -= t;
            else
                m += a;
        }
        if (a >= P - a)
            a = a * 2 - P;  // 2a + 59 with wrap-around
        else
            a = a * 2;
        b >>= 1;
    }
    return m;
}

// b must be at least 1, since zero halves to zero and never reaches the end of the recursion. For
// b = 13 the calls go 13, 6, 3, 1 and return a, a^3, a^6, a^13. The depth is at most 64.
std::uint64_t dh64::powModP(std::uint64_t a, std::uint64_t b) {
    if (b == 1) return a;
    std::uint64_t t = powModP(a, b >> 1);
    t = mulModP(t, t);
    if (b % 2) t = mulModP(t, a);
    return t;
}

std::uint64_t dh64::powmodp(std::uint64_t a, std::uint64_t b) {
    if (a == 0) throw std::invalid_argument("dh64 zero public key.");
    if (b == 0) throw std::invalid_argument("dh64 zero private key.");
    // One subtraction is enough, as the largest 64-bit value is only 58 above P.
    if (a > P) a -= P;
    return powModP(a, b);
}

}  // namespace DH64

void DH64Test::check(std::uint64_t privateKey, std::uint64_t publicKey, std::uint64_t secret) {
    std::cout << privateKey << " " << publicKey << " " << secret << std::endl;
    if (DH64::dh64::Secret(privateKey, publicKey) != secret) throw std::runtime_error("secret not match");
}

void DH64Test::test(int times) {
    using DH64::dh64;
    for (int i = 0; i < times; ++i) {
        std::uint64_t k1 = dh64::PrivateKey(), k2 = dh64::PrivateKey();
        std::uint64_t p1 = dh64::Publickey(k1), p2 = dh64::Publickey(k2);
        // Both are G^(k1 * k2) mod P, reached from opposite sides, so they must agree.
        std::uint64_t s1 = dh64::Secret(k1, p2), s2 = dh64::Secret(k2, p1);
        auto lines = [&] {
            std::cout << k1 << " " << p1 << " " << s1 << "\n" << k2 << " " << p2 << " " << s2 << std::endl;
        };
        lines();
        if (s1 != s2) {
            lines();
            throw std::runtime_error("secret not match");
        }
    }
}

void DH64Test::Main(const std::vector<std::string>&) { test(1); }

ENGINE_REGISTER_TYPE(DH64::dh64, "DH64.dh64") {
    using DH64::dh64;
    type.NoConstructor()
        .StaticMethod("PrivateKey", [] { return dh64::PrivateKey(); })
        .StaticMethod("Publickey", [](std::uint64_t privateKey) { return dh64::Publickey(privateKey); })
        .StaticMethod("Secret", [](std::uint64_t privateKey, std::uint64_t otherPublicKey) {
            return dh64::Secret(privateKey, otherPublicKey);
        })
        .StaticMethod("powmodp", [](std::uint64_t a, std::uint64_t b) { return dh64::powmodp(a, b); })
        .StaticMethod("powModP", [](std::uint64_t a, std::uint64_t b) { return dh64::powModP(a, b); })
        .StaticMethod("mulModP", [](std::uint64_t a, std::uint64_t b) { return dh64::mulModP(a, b); });
}

ENGINE_REGISTER_TYPE(DH64Test, "DH64Test") {
    type.NoConstructor()
        .StaticMethod("check", [](std::uint64_t privateKey, std::uint64_t publicKey, std::uint64_t secret) {
            DH64Test::check(privateKey, publicKey, secret);
        })
        .StaticMethod("test", [](int times) { DH64Test::test(times); })
        .StaticMethod("Main", [](std::vector<std::string> args) { DH64Test::Main(args); });
}
