// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/secret.h"

#include "platform/files.h"
#include "platform/home.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qn
{

namespace
{

// Sizes of libsodium's secretbox key, nonce and authentication tag.
constexpr qsizetype kKeySize = crypto_secretbox_KEYBYTES;
constexpr qsizetype kNonceSize = crypto_secretbox_NONCEBYTES;
constexpr qsizetype kMacSize = crypto_secretbox_MACBYTES;

bool sodiumReady()
{
    // sodium_init runs once, on first use; it returns 0 when it initialises and 1 when already
    // initialised, so both count as ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Wipes a buffer that held plain text or key bytes before it is released.
void wipe(QByteArray& bytes)
{
    // sodium_memzero clears the bytes in a way the compiler does not remove, before the buffer is
    // cleared.
    if (!bytes.isEmpty()) sodium_memzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

// Loops until every byte is written, retrying on EINTR and failing on any other error.
bool writeAll(int fd, const unsigned char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Exactly kKeySize bytes, or nothing: a short or long file is not a key. A file that is not
// ours, or that others may read or write, is refused: whoever can read it can open the sealed
// password, and whoever can write it can choose the key.
QByteArray readKeyFile(const QByteArray& path, bool* refused)
{
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, counted as a refusal; O_NONBLOCK keeps a
    // fifo from blocking the open, and fstat rejects it after. A missing file is no refusal.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ELOOP) *refused = true;
        return {};
    }
    struct stat st = {};
    // Accepted only if it is a regular file owned by the effective user, with no group or other
    // permission bits.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0) {
        *refused = true;
        ::close(fd);
        return {};
    }
    // One byte larger than a key, so an over-long file shows itself: reading stops at kKeySize + 1
    // bytes, got differs from kKeySize, and the file is rejected.
    QByteArray key(kKeySize + 1, '\0');
    qsizetype got = 0;
    while (got < key.size()) {
        const ssize_t n = ::read(fd, key.data() + got, size_t(key.size() - got));
        if (n < 0 && errno == EINTR) continue;
        // End of file or a read error ends the loop; the size check below decides.
        if (n <= 0) break;
        got += n;
    }
    ::close(fd);
    if (got != kKeySize) {
        wipe(key);
        return {};
    }
    key.truncate(kKeySize);
    return key;
}

bool makeFolder(const QString& folder)
{
    // An existing folder is used as it is; only a missing one is created.
    return QFileInfo(folder).isDir() || fs::makePrivateDirectory(folder);
}

// A new key is written under a temporary name and linked into place, so a second process
// racing for the first key either wins whole or finds ours whole, never half a file.
bool createKeyFile(const QString& keyPath)
{
    const QString folder = QFileInfo(keyPath).absolutePath();
    if (!makeFolder(folder)) return false;
    QByteArray tmpl = QFile::encodeName(folder + QStringLiteral("/.secret.key.XXXXXX"));
    const int fd = ::mkstemp(tmpl.data()); // mode 0600
    if (fd < 0) return false;
    unsigned char key[kKeySize];
    randombytes_buf(key, sizeof key);
    // The key is written and synced before it gets its final name, so the name never points at a
    // partial key.
    const bool written =
        ::fchmod(fd, 0600) == 0 && writeAll(fd, key, sizeof key) && ::fsync(fd) == 0;
    // The key bytes on the stack are cleared whether or not the write succeeded.
    sodium_memzero(key, sizeof key);
    const bool closed = ::close(fd) == 0;
    bool ok = false;
    if (written && closed) {
        const QByteArray finalPath = QFile::encodeName(keyPath);
        // link never replaces an existing name, so it fails with EEXIST when another process
        // placed its key first; that counts as success because loadKey rereads the file that won.
        ok = ::link(tmpl.constData(), finalPath.constData()) == 0 || errno == EEXIST;
    }
    ::unlink(tmpl.constData());
    return ok;
}

} // namespace

SecretBox::SecretBox(QString keyFilePath) : m_keyFilePath(std::move(keyFilePath)) {}

SecretBox::~SecretBox()
{
    wipe(m_key);
}

QString SecretBox::defaultKeyPath()
{
    // The key stays with the user, also when the settings travel with a portable copy.
    const QString dir = Home().keyDir;
    // An empty path makes loadKey fail, so every operation then returns nullopt or false.
    return dir.isEmpty() ? QString() : dir + QStringLiteral("secret.key");
}

bool SecretBox::loadKey(bool create) const
{
    // Once loaded, the key is kept for the object's lifetime and never reread.
    if (!m_key.isEmpty()) return true;
    if (!sodiumReady() || m_keyFilePath.isEmpty()) return false;
    const QByteArray path = QFile::encodeName(m_keyFilePath);
    // Reset before each attempt, so keyRefused reflects the latest read.
    m_refused = false;
    m_key = readKeyFile(path, &m_refused);
    // A key is created only when reading gave nothing, creation was asked for, nothing was refused
    // and nothing exists at the path, so a wrong-sized file is never replaced. The key is then
    // read back, so a racing process's key is used when it won.
    if (m_key.isEmpty() && create && !m_refused && !QFileInfo::exists(m_keyFilePath)) {
        if (createKeyFile(m_keyFilePath)) m_key = readKeyFile(path, &m_refused);
    }
    return !m_key.isEmpty();
}

namespace
{

// A key of its own for each use of the secret key, so a tag is never a sealing key's output.
void authKey(const QByteArray& key, unsigned char out[crypto_auth_KEYBYTES])
{
    // These checks guarantee that crypto_kdf can produce a key of the length crypto_auth needs
    // from the secretbox key.
    static_assert(crypto_auth_KEYBYTES >= crypto_kdf_BYTES_MIN &&
                  crypto_auth_KEYBYTES <= crypto_kdf_BYTES_MAX);
    static_assert(kKeySize == crypto_kdf_KEYBYTES);
    // Subkey 1 under its own context; onceKey uses subkey 2 under another, so the two derived keys
    // differ from each other and from the sealing key.
    crypto_kdf_derive_from_key(out, crypto_auth_KEYBYTES, 1, "QN2authn",
                               reinterpret_cast<const unsigned char*>(key.constData()));
}

} // namespace

std::optional<QByteArray> SecretBox::authenticate(QByteArrayView data, bool create) const
{
    return authenticate(std::span(&data, 1), create);
}

std::optional<QByteArray> SecretBox::authenticate(std::span<const QByteArrayView> pieces,
                                                  bool create) const
{
    // Guarantees that the streaming HMAC used here and the one-shot crypto_auth_verify in verify
    // produce the same tag.
    static_assert(crypto_auth_BYTES == crypto_auth_hmacsha512256_BYTES &&
                  crypto_auth_KEYBYTES == crypto_auth_hmacsha512256_KEYBYTES);
    if (!loadKey(create)) return std::nullopt;
    unsigned char key[crypto_auth_KEYBYTES];
    authKey(m_key, key);
    // crypto_auth is HMAC-SHA-512-256; its steps give the same tag over pieces.
    crypto_auth_hmacsha512256_state state;
    crypto_auth_hmacsha512256_init(&state, key, sizeof key);
    for (const QByteArrayView piece : pieces)
        crypto_auth_hmacsha512256_update(
            &state, reinterpret_cast<const unsigned char*>(piece.data()), quint64(piece.size()));
    QByteArray tag(crypto_auth_BYTES, '\0');
    crypto_auth_hmacsha512256_final(&state, reinterpret_cast<unsigned char*>(tag.data()));
    // The HMAC state holds key material, so it is cleared along with the derived key.
    sodium_memzero(&state, sizeof state);
    sodium_memzero(key, sizeof key);
    return tag;
}

bool SecretBox::verify(QByteArrayView data, QByteArrayView tag) const
{
    // A tag of the wrong length is rejected without touching the key file, which verify never
    // creates.
    if (tag.size() != crypto_auth_BYTES || !loadKey(false)) return false;
    unsigned char key[crypto_auth_KEYBYTES];
    authKey(m_key, key);
    // crypto_auth_verify recomputes the tag over data and compares it in constant time.
    const bool ok = crypto_auth_verify(reinterpret_cast<const unsigned char*>(tag.data()),
                                       reinterpret_cast<const unsigned char*>(data.data()),
                                       quint64(data.size()), key) == 0;
    sodium_memzero(key, sizeof key);
    return ok;
}

namespace
{

// The one-time key of a nonce: a keyed BLAKE2b of the nonce, under a key of its own derived
// from the secret key.
void onceKey(const QByteArray& key, QByteArrayView nonce,
             unsigned char out[crypto_onetimeauth_KEYBYTES])
{
    unsigned char base[crypto_generichash_KEYBYTES];
    crypto_kdf_derive_from_key(base, sizeof base, 2, "QN2once_",
                               reinterpret_cast<const unsigned char*>(key.constData()));
    // The derived base key hashes the nonce into a one-time key, so each nonce yields a different
    // Poly1305 key.
    crypto_generichash(out, crypto_onetimeauth_KEYBYTES,
                       reinterpret_cast<const unsigned char*>(nonce.data()), size_t(nonce.size()),
                       base, sizeof base);
    sodium_memzero(base, sizeof base);
}

} // namespace

std::optional<QByteArray> SecretBox::authenticateOnce(std::span<const QByteArrayView> pieces,
                                                      QByteArrayView nonce) const
{
    // The nonce must be exactly kOnceNonceSize bytes; authenticateOnce never creates the key file.
    if (nonce.size() != kOnceNonceSize || !loadKey(false)) return std::nullopt;
    unsigned char key[crypto_onetimeauth_KEYBYTES];
    onceKey(m_key, nonce, key);
    crypto_onetimeauth_state state;
    crypto_onetimeauth_init(&state, key);
    for (const QByteArrayView piece : pieces)
        crypto_onetimeauth_update(&state, reinterpret_cast<const unsigned char*>(piece.data()),
                                  quint64(piece.size()));
    QByteArray tag(crypto_onetimeauth_BYTES, '\0');
    crypto_onetimeauth_final(&state, reinterpret_cast<unsigned char*>(tag.data()));
    sodium_memzero(&state, sizeof state);
    sodium_memzero(key, sizeof key);
    return tag;
}

bool SecretBox::verifyOnce(QByteArrayView data, QByteArrayView nonce, QByteArrayView tag) const
{
    static_assert(crypto_onetimeauth_BYTES == 16);
    if (tag.size() != crypto_onetimeauth_BYTES) return false;
    // Recomputes the tag under the same nonce and compares the 16 bytes in constant time; no key
    // or a bad nonce gives false.
    const auto own = authenticateOnce(std::span(&data, 1), nonce);
    return own && crypto_verify_16(reinterpret_cast<const unsigned char*>(own->constData()),
                                   reinterpret_cast<const unsigned char*>(tag.data())) == 0;
}

QByteArray SecretBox::newNonce()
{
    QByteArray nonce(kOnceNonceSize, Qt::Uninitialized);
    // An empty result has the wrong size, so authenticateOnce and verifyOnce reject it.
    if (!sodiumReady()) return {};
    randombytes_buf(nonce.data(), size_t(nonce.size()));
    return nonce;
}

std::optional<QString> SecretBox::protect(const QString& plain) const
{
    // Protecting creates the key file when there is none, unlike unprotect.
    if (!loadKey(true)) return std::nullopt;
    QByteArray message = plain.toUtf8();
    // Layout: nonce, then MAC, then ciphertext; for "abc", 24 + 16 + 3 gives 43 bytes before
    // base64.
    QByteArray sealed(kNonceSize + kMacSize + message.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(out, kNonceSize);
    // The random nonce at the start of the buffer serves as both input and stored prefix; the MAC
    // and ciphertext are written right after it.
    crypto_secretbox_easy(
        out + kNonceSize, reinterpret_cast<const unsigned char*>(message.constData()),
        quint64(message.size()), out, reinterpret_cast<const unsigned char*>(m_key.constData()));
    // Only the UTF-8 copy is wiped here; the caller's QString is not touched.
    wipe(message);
    return QString::fromLatin1(kPrefix) + QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> SecretBox::unprotect(const QString& stored) const
{
    const QLatin1StringView prefix(kPrefix);
    if (!stored.startsWith(prefix)) return std::nullopt;
    // Strict decoding: any character outside base64 makes the value invalid rather than being
    // skipped.
    const auto decoded = QByteArray::fromBase64Encoding(stored.sliced(prefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // The size is checked before the key is loaded, so malformed input never touches the key file.
    if (!decoded || decoded.decoded.size() < kNonceSize + kMacSize) return std::nullopt;
    if (!loadKey(false)) return std::nullopt;
    const auto* in = reinterpret_cast<const unsigned char*>(decoded.decoded.constData());
    // The ciphertext size includes the MAC, so the plain text is kMacSize bytes shorter.
    const qsizetype cipherSize = decoded.decoded.size() - kNonceSize;
    QByteArray message(cipherSize - kMacSize, '\0');
    // Fails when the data was altered or sealed with another key; the partly filled buffer is
    // wiped.
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char*>(message.data()), in + kNonceSize, quint64(cipherSize),
            in, reinterpret_cast<const unsigned char*>(m_key.constData())) != 0) {
        wipe(message);
        return std::nullopt;
    }
    QString plain = QString::fromUtf8(message);
    wipe(message);
    return plain;
}

} // namespace qn
