// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Per-user protection of a secret kept in a shared text file (the mail password in the
// settings file). The secret is sealed with a key that only the user can read: 32 random
// bytes in a file of mode 0600 in the user's configuration folder, created on first need.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <span>

namespace qn
{

class SecretBox
{
public:
    // The text form begins with this, which tells a protected value from a plain one.
    static constexpr char kPrefix[] = "qn2sb1:";

    explicit SecretBox(QString keyFilePath);
    ~SecretBox();
    SecretBox(const SecretBox&) = delete;
    SecretBox& operator=(const SecretBox&) = delete;

    // The sealed text: kPrefix followed by base64 of a random nonce and the ciphertext. It
    // creates the key file if there is none yet; nullopt when no key can be had (the folder
    // or the file cannot be made, or the file is not a key).
    std::optional<QString> protect(const QString& plain) const;

    // The plain text of a value protect() made with the same key; nullopt for anything
    // else: no prefix, not base64, too short, tampered with, another key, or no key file
    // (which is never created here).
    std::optional<QString> unprotect(const QString& stored) const;

    // A tag that proves data was written by this user: a keyed hash (HMAC-SHA-512-256) with a
    // key derived from the secret key. Creates the key file when create is set and there is
    // none; nullopt when no key can be had.
    std::optional<QByteArray> authenticate(QByteArrayView data, bool create = true) const;
    // The same tag over the pieces joined in order, without joining them.
    std::optional<QByteArray> authenticate(std::span<const QByteArrayView> pieces,
                                           bool create = true) const;
    // True when tag is authenticate(data) with this user's key.
    bool verify(QByteArrayView data, QByteArrayView tag) const;

    // A tag for data tagged once, under a nonce of its own: Poly1305 with a key derived from
    // the secret key and the nonce, several times faster than authenticate() on big data. A
    // nonce must never tag two different data: take each from newNonce(). Never creates the
    // key file; nullopt without a key or with a nonce of another size.
    std::optional<QByteArray> authenticateOnce(std::span<const QByteArrayView> pieces,
                                               QByteArrayView nonce) const;
    // True when tag is authenticateOnce(data, nonce) with this user's key.
    bool verifyOnce(QByteArrayView data, QByteArrayView nonce, QByteArrayView tag) const;
    static constexpr qsizetype kOnceNonceSize = 16;
    static QByteArray newNonce();

    // True when the key file exists but was not used: it is not a regular file of this user,
    // or others may read or write it (as ssh refuses such a private key).
    bool keyRefused() const { return m_refused; }

    // <generic configuration folder>/Quellnote2/secret.key
    static QString defaultKeyPath();

    QString keyFilePath() const { return m_keyFilePath; }

private:
    bool loadKey(bool create) const;

    QString m_keyFilePath;
    // Read lazily: a run that never touches the password never creates the key file.
    mutable QByteArray m_key;
    mutable bool m_refused = false;
};

} // namespace qn
