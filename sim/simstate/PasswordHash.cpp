/*
 * Produces and checks salted password strings of the form pbkdf2-sha256$<iterations>$<salt
 * hex>$<hash hex>, using a SHA-256 and HMAC implemented in this file. hashPassword draws 16 random
 * salt bytes and passes them to hashPasswordWithSalt, which runs pbkdf2HmacSha256 and formats the
 * result. verifyPassword parses a stored string, reruns the derivation with that string's salt and
 * iteration count, and compares the 32 derived bytes. Hmac keys its inner and outer Sha256 states
 * once, and each HMAC copies them, so the password is absorbed only once per derivation.
 */
#include "PasswordHash.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <sys/random.h>
#include <vector>

namespace m730simstate {

namespace {

// Iteration count written into new hashes; stored strings with any other count from 1 to
// kMaxIterations still parse and verify.
const unsigned kDefaultIterations = 20000;
const size_t kSaltLen = 16;
// Derived-key length; parse rejects a stored hash whose hex does not decode to exactly this many
// bytes.
const size_t kHashLen = 32;
// Upper bound on iterations for both hashing and parsing, which limits the work a stored string
// can make one verifyPassword call do.
const unsigned kMaxIterations = 10000000;

// Per-round constants; block() adds one of them in each of its 64 rounds.
const uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be 1 to 31, because a 32-bit shift by 32 is undefined; every caller passes a constant in
// that range.
inline uint32_t rotr(uint32_t x, unsigned n) { return (x >> n) | (x << (32 - n)); }

// Streaming hash state: update buffers input into 64-byte blocks, block() compresses each full one
// into h, and final() pads and writes the big-endian digest. Objects are copied by value to reuse
// a prefix state; after final() the state must not be updated again.
struct Sha256 {
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    // Only the first buf_len bytes are meaningful, and buf_len stays below 64 between calls.
    uint8_t buf[64];
    size_t buf_len = 0;
    uint64_t total = 0;

    // Reads the block as 16 big-endian words, expands them to 64 with the s0/s1 mixes, runs 64
    // rounds on copies of h, then adds the results back into h.
    void block(const uint8_t *p) {
        uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = (uint32_t(p[4 * i]) << 24) | (uint32_t(p[4 * i + 1]) << 16) |
                   (uint32_t(p[4 * i + 2]) << 8) | uint32_t(p[4 * i + 3]);
        for (int i = 16; i < 64; ++i) {
            uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int i = 0; i < 64; ++i) {
            uint32_t S1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
            uint32_t ch = (e & f) ^ (~e & g);
            uint32_t t1 = hh + S1 + ch + K[i] + w[i];
            uint32_t S0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
            uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
            uint32_t t2 = S0 + maj;
            hh = g; g = f; f = e; e = d + t1; d = c; c = b; b = a; a = t1 + t2;
        }
        h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
    }
    void update(const void *data, size_t len) {
        const uint8_t *p = static_cast<const uint8_t *>(data);
        total += len;
        while (len > 0) {
            // Takes as much as fits in the current block: with buf_len 60 and len 10, 4 bytes
            // complete and compress the block, and the next pass buffers the other 6.
            size_t n = std::min(len, 64 - buf_len);
            memcpy(buf + buf_len, p, n);
            buf_len += n; p += n; len -= n;
            if (buf_len == 64) { block(buf); buf_len = 0; }
        }
    }
    void final(uint8_t out[32]) {
        // Captured before padding, because the padding bytes also go through update and raise
        // total.
        uint64_t bits = total * 8;
        uint8_t pad = 0x80;
        update(&pad, 1);
        uint8_t zero = 0;
        while (buf_len != 56) update(&zero, 1);
        uint8_t len_be[8];
        for (int i = 0; i < 8; ++i) len_be[i] = uint8_t(bits >> (56 - 8 * i));
        // The 8-byte count brings buf_len to 64, so update compresses the last block and h holds
        // the finished digest.
        update(len_be, 8);
        for (int i = 0; i < 8; ++i) {
            out[4 * i] = uint8_t(h[i] >> 24); out[4 * i + 1] = uint8_t(h[i] >> 16);
            out[4 * i + 2] = uint8_t(h[i] >> 8); out[4 * i + 3] = uint8_t(h[i]);
        }
    }
};

struct Hmac {
    Sha256 inner, outer;
    Hmac(const void *key, size_t key_len) {
        uint8_t k[64] = {0};
        // Keys longer than one 64-byte block are replaced by their 32-byte digest; shorter ones
        // are copied and zero-padded to 64 bytes.
        if (key_len > 64) sha256(key, key_len, k);
        else if (key_len) memcpy(k, key, key_len);
        uint8_t ipad[64], opad[64];
        for (int i = 0; i < 64; ++i) { ipad[i] = k[i] ^ 0x36; opad[i] = k[i] ^ 0x5c; }
        inner.update(ipad, 64);
        outer.update(opad, 64);
    }
    // Both states arrive by value, so the caller's keyed prefixes stay reusable. The inner digest
    // of the message is then fed through the outer state to give the HMAC.
    void finish(Sha256 in, Sha256 out, uint8_t res[32]) const {
        uint8_t d[32];
        in.final(d);
        out.update(d, 32);
        out.final(res);
    }
};

std::string toHex(const uint8_t *p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) { s += digits[p[i] >> 4]; s += digits[p[i] & 15]; }
    return s;
}

// Accepts either letter case; an odd length or any non-hex character gives false. An empty string
// succeeds with an empty out.
bool fromHex(const std::string &s, std::vector<uint8_t> &out) {
    if (s.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        int v = 0;
        for (int j = 0; j < 2; ++j) {
            char c = s[i + j];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= c - '0';
            else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
            else return false;
        }
        out.push_back(uint8_t(v));
    }
    return true;
}

struct Parsed {
    unsigned iterations = 0;
    std::vector<uint8_t> salt, hash;
};

// Splits after the prefix at the next two '$' into iteration count, salt hex and hash hex.
// Everything after the second of those is treated as hash hex, so any further '$' makes fromHex
// fail.
bool parse(const std::string &stored, Parsed &p) {
    static const std::string prefix = "pbkdf2-sha256$";
    if (stored.compare(0, prefix.size(), prefix) != 0) return false;
    size_t a = prefix.size();
    size_t b = stored.find('$', a);
    if (b == std::string::npos) return false;
    size_t c = stored.find('$', b + 1);
    if (c == std::string::npos) return false;
    std::string it = stored.substr(a, b - a);
    // Limiting the count to 8 digits keeps stoul from overflowing or throwing, and requiring
    // digits only excludes the signs and spaces stoul would otherwise accept.
    if (it.empty() || it.size() > 8 || it.find_first_not_of("0123456789") != std::string::npos)
        return false;
    p.iterations = unsigned(std::stoul(it));
    // Same range that hashPasswordWithSalt enforces, so '0' and '99999999' are both refused.
    if (p.iterations == 0 || p.iterations > kMaxIterations) return false;
    // An empty salt is refused even though its hex decodes.
    if (!fromHex(stored.substr(b + 1, c - b - 1), p.salt) || p.salt.empty()) return false;
    if (!fromHex(stored.substr(c + 1), p.hash) || p.hash.size() != kHashLen) return false;
    return true;
}

// Fills n bytes from getrandom, looping over short reads. If getrandom fails or returns 0, the
// rest comes from std::random_device, one byte per call.
void randomBytes(uint8_t *p, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = getrandom(p + got, n - got, 0);
        if (r <= 0) break;
        got += size_t(r);
    }
    if (got < n) {
        std::random_device rd;
        for (; got < n; ++got) p[got] = uint8_t(rd());
    }
}

} // namespace

// One-shot digest; Hmac also uses it to shrink keys longer than a block.
void sha256(const void *data, size_t len, uint8_t out[32])
{
    Sha256 s;
    s.update(data, len);
    s.final(out);
}

// Derives out_len bytes in 32-byte blocks numbered from 1. A block's first HMAC covers the salt
// followed by the big-endian block number; each of the iterations-1 further HMACs covers the
// previous 32-byte result, and all results are XORed into t. An iteration count of 0 behaves like
// 1.
void pbkdf2HmacSha256(const void *pass, size_t pass_len, const void *salt, size_t salt_len,
                      unsigned iterations, uint8_t *out, size_t out_len)
{
    Hmac mac(pass, pass_len);
    uint32_t block_no = 1;
    while (out_len > 0) {
        Sha256 in = mac.inner;
        in.update(salt, salt_len);
        uint8_t be[4] = {uint8_t(block_no >> 24), uint8_t(block_no >> 16), uint8_t(block_no >> 8),
                         uint8_t(block_no)};
        in.update(be, 4);
        uint8_t u[32], t[32];
        mac.finish(in, mac.outer, u);
        memcpy(t, u, 32);
        for (unsigned i = 1; i < iterations; ++i) {
            Sha256 in2 = mac.inner;
            in2.update(u, 32);
            mac.finish(in2, mac.outer, u);
            for (int j = 0; j < 32; ++j) t[j] ^= u[j];
        }
        // The last block may be partial: out_len 40 gives all 32 bytes of block 1 and the first 8
        // of block 2.
        size_t n = std::min<size_t>(out_len, 32);
        memcpy(out, t, n);
        out += n;
        out_len -= n;
        ++block_no;
    }
}

// Returns an empty string for a null password, a bad or empty salt, or an iteration count outside
// 1..kMaxIterations. The salt is decoded and then re-encoded by toHex, so uppercase salt input
// comes out lowercase.
std::string hashPasswordWithSalt(const char *password, const std::string &salt_hex,
                                 unsigned iterations)
{
    std::vector<uint8_t> salt;
    if (!password || !fromHex(salt_hex, salt) || salt.empty() || iterations == 0 ||
        iterations > kMaxIterations)
        return std::string();
    uint8_t h[kHashLen];
    pbkdf2HmacSha256(password, strlen(password), salt.data(), salt.size(), iterations, h, kHashLen);
    return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + toHex(salt.data(), salt.size()) +
           "$" + toHex(h, kHashLen);
}

std::string hashPassword(const char *password)
{
    uint8_t salt[kSaltLen];
    randomBytes(salt, kSaltLen);
    return hashPasswordWithSalt(password, toHex(salt, kSaltLen), kDefaultIterations);
}

bool verifyPassword(const std::string &stored, const char *password)
{
    Parsed p;
    // A malformed stored string and a null password both return false, the same result as a wrong
    // password.
    if (!password || !parse(stored, p)) return false;
    uint8_t h[kHashLen];
    pbkdf2HmacSha256(password, strlen(password), p.salt.data(), p.salt.size(), p.iterations, h,
                     kHashLen);
    // ORs the XOR of every byte pair, so the loop always covers all 32 bytes instead of stopping
    // at the first difference.
    uint8_t diff = 0;
    for (size_t i = 0; i < kHashLen; ++i) diff |= uint8_t(h[i] ^ p.hash[i]);
    return diff == 0;
}

// Only checks syntax and ranges; no password is involved.
bool isPasswordHash(const std::string &stored)
{
    Parsed p;
    return parse(stored, p);
}

} // namespace m730simstate
