#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <memory>

struct evp_pkey_st;

// An RSA key pair (or public key) of the pod data layer: PEM in and out, the JWK of its public
// half, RS256 signatures and PKCS#1 v1.5 encryption.
class RsaKey {
public:
    // 2048 bits; slow (tens of milliseconds): call it off the UI thread.
    [[nodiscard]] static RsaKey generate();
    // PKCS#1 or PKCS#8 private keys; PKCS#1 or SubjectPublicKeyInfo public keys.
    [[nodiscard]] static RsaKey fromPrivatePem(const QByteArray &pem);
    [[nodiscard]] static RsaKey fromPublicPem(const QByteArray &pem);

    [[nodiscard]] QByteArray privatePem() const;
    // The PKCS#1 form ("BEGIN RSA PUBLIC KEY"), which the published key file expects.
    [[nodiscard]] QByteArray publicPem() const;
    // {"kty","n","e","alg":"RS256"} as compact JSON, members in that order.
    [[nodiscard]] QByteArray publicJwk() const;

    [[nodiscard]] QByteArray signRs256(const QByteArray &data) const;
    [[nodiscard]] QByteArray encryptPkcs1(const QByteArray &data) const;
    [[nodiscard]] QByteArray decryptPkcs1(const QByteArray &data) const;

    // The stored form of a published public key: the base64 body of its PEM, armour lines removed.
    [[nodiscard]] static QByteArray trimPublicPem(const QByteArray &pem);
    // Reads a published key back, whether its body was PKCS#1 or SubjectPublicKeyInfo.
    [[nodiscard]] static RsaKey fromPublishedKey(const QByteArray &trimmed);

private:
    explicit RsaKey(evp_pkey_st *key);
    std::shared_ptr<evp_pkey_st> m_key;
};
