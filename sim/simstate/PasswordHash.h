// Salted password hashes for the simulated modules. Only the hash is ever
// stored; the clear text lives in the caller's buffer for the duration of one
// call.
#ifndef M730SIM_PASSWORDHASH_H
#define M730SIM_PASSWORDHASH_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace m730simstate {

void sha256(const void *data, size_t len, uint8_t out[32]);
void pbkdf2HmacSha256(const void *pass, size_t pass_len, const void *salt, size_t salt_len,
                      unsigned iterations, uint8_t *out, size_t out_len);

// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" with a fresh random salt.
std::string hashPassword(const char *password);
// Same form with a given salt (hex); empty on bad input. For fixed bench values.
std::string hashPasswordWithSalt(const char *password, const std::string &salt_hex,
                                 unsigned iterations);
// True when the password matches the stored form; false for a malformed form.
bool verifyPassword(const std::string &stored, const char *password);
// Syntax check of a stored form (bench files, state file).
bool isPasswordHash(const std::string &stored);

} // namespace m730simstate

#endif
