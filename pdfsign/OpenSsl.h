// OpenSSL objects owned by smart pointers, and reading keys and certificates from PEM text with
// messages a user can act on.
#pragma once

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace pdfsign::openssl {

struct Free {
    void operator()(BIO *p) const { BIO_free(p); }
    void operator()(X509 *p) const { X509_free(p); }
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
    void operator()(CMS_ContentInfo *p) const { CMS_ContentInfo_free(p); }
    void operator()(ASN1_TIME *p) const { ASN1_TIME_free(p); }
    void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
};
template <class T> using Owned = std::unique_ptr<T, Free>;

// A read-only memory BIO over text, which must outlive it.
Owned<BIO> readingBio(const std::string &text);
// What a memory BIO holds.
std::string bioText(BIO *bio);
// OpenSSL's queued errors as one line (and the queue emptied); empty when none.
std::string takeErrors();

// The certificate in PEM text; throws Error when there is none.
Owned<X509> readCertificate(const std::string &pem);
// The private key in PEM text, unlocked with passphrase when encrypted; throws Error when there
// is none, a passphrase is needed but empty, or the passphrase is wrong.
Owned<EVP_PKEY> readPrivateKey(const std::string &pem, const std::string &passphrase);
// Whether reading the PEM private key asks for a passphrase.
bool asksPassphrase(const std::string &pem);

std::string commonName(X509 *certificate);
std::string sha256Hex(X509 *certificate);
std::string pemText(X509 *certificate);

} // namespace pdfsign::openssl
