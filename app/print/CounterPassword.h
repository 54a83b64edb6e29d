#pragma once
// The password that protects the counter reset ("CNTPASS" of "PARAMS"). Only a salted,
// slow one-way hash is stored, with its parameters, as one text:
//     pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>
// (PBKDF2 with HMAC-SHA-256, a random salt of 16 bytes, a 32-byte hash). A stored value not
// in that form was kept in clear text by an earlier installation: it is accepted once and
// replaced by the hashed form.

#include <QString>
#include <optional>

namespace vt::print {

inline constexpr int kCounterPasswordIterations = 120000;
inline constexpr int kCounterPasswordSaltBytes = 16;

// The hashed form of a password, with a fresh random salt.
QString HashCounterPassword(const QString& password);
// Whether a stored value is in the hashed form (not necessarily a valid one).
bool IsHashedCounterPassword(const QString& stored);

struct CounterPasswordCheck {
    bool match = false;
    // Set when the stored value was clear text and matched: store this instead.
    std::optional<QString> replacement;
};
// Compares the password exactly as typed (no trimming, case counts) with the stored value,
// in constant time for a given length.
CounterPasswordCheck CheckCounterPassword(const QString& typed, const QString& stored);

}  // namespace vt::print
