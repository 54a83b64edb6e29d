/*
 * Turns the counter password into a salted hash text and checks typed passwords against the stored
 * value. CheckCounterPassword accepts both the hashed form and clear text; after a clear-text
 * match it hands back a hashed replacement, which the caller has to store.
 */
#include "print/CounterPassword.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace vt::print {

namespace {
const QString kScheme = QStringLiteral("pbkdf2-sha256");
// Used both to derive and to check the decoded length, so changing it makes hashes already stored
// fail to match.
constexpr int kHashBytes = 32;
// Stored parameters beyond these are not ours (and would stall the window).
constexpr int kMaxIterations = 10'000'000;

QByteArray Derive(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kHashBytes);
}

bool ConstantTimeEqual(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Differences are gathered over all bytes without an early exit, so the time does not show
    // where the first one lies.
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Base64 has no '$', so splitting at it gives back exactly four parts. With a 16-byte salt and
// 120000 iterations the text is 13 + 1 + 6 + 1 + 24 + 1 + 44 = 90 characters.
QString Encode(int iterations, const QByteArray& salt, const QByteArray& hash)
{
    return kScheme + '$' + QString::number(iterations) + '$' + QString::fromLatin1(salt.toBase64()) + '$' +
           QString::fromLatin1(hash.toBase64());
}
}  // namespace

QString HashCounterPassword(const QString& password)
{
    QByteArray salt(kCounterPasswordSaltBytes, Qt::Uninitialized);
    // The fill works in 4-byte words, 16 / 4 = 4 of them, so the salt size must stay a multiple of
    // 4.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()),
                                          kCounterPasswordSaltBytes / int(sizeof(quint32)));
    return Encode(kCounterPasswordIterations, salt, Derive(password, salt, kCounterPasswordIterations));
}

bool IsHashedCounterPassword(const QString& stored) { return stored.startsWith(kScheme + '$'); }

CounterPasswordCheck CheckCounterPassword(const QString& typed, const QString& stored)
{
    CounterPasswordCheck result;
    if (!IsHashedCounterPassword(stored)) {
        result.match = ConstantTimeEqual(typed.toUtf8(), stored.toUtf8());
        if (result.match) result.replacement = HashCounterPassword(typed);
        return result;
    }
    const QStringList parts = stored.split('$');
    if (parts.size() != 4) return result;
    bool ok = false;
    // The count comes from the stored text, so values hashed under another
    // kCounterPasswordIterations still verify.
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations) return result;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // A malformed value gives no match and no replacement.
    if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.size() != kHashBytes) return result;
    result.match = ConstantTimeEqual(Derive(typed, salt.decoded, iterations), hash.decoded);
    return result;
}

}  // namespace vt::print
