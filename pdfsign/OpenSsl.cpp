/*
 * Reads PEM text through memory BIOs into owned OpenSSL objects and derives a certificate's name,
 * fingerprint and PEM text from them. The readers empty OpenSSL's error queue after each attempt
 * and throw their own messages, so stale entries do not leak into a later takeErrors(). For
 * private keys, a callback records whether a passphrase was requested, which tells an encrypted
 * key from unreadable text.
 */
#include "OpenSsl.h"

#include "PdfSign.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <climits>
#include <cstring>

namespace pdfsign::openssl {

Owned<BIO> readingBio(const std::string &text)
{
    // BIO_new_mem_buf takes an int, and a negative length would make it look for a terminating
    // zero instead.
    if (text.size() > INT_MAX)
        throw Error("the data is too large");
    return Owned<BIO>(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

std::string bioText(BIO *bio)
{
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // data points into the BIO's own memory, so the bytes are copied out.
    return length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string();
}

std::string takeErrors()
{
    std::string text;
    // ERR_get_error removes the oldest entry and returns 0 once the queue is empty.
    while (const unsigned long code = ERR_get_error()) {
        char line[256];
        ERR_error_string_n(code, line, sizeof line);
        text += (text.empty() ? "" : "; ") + std::string(line);
    }
    return text;
}

Owned<X509> readCertificate(const std::string &pem)
{
    const auto bio = readingBio(pem);
    Owned<X509> certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    takeErrors();
    if (!certificate)
        throw Error("the certificate is not a PEM X.509 certificate");
    return certificate;
}

namespace {

// Hands OpenSSL the passphrase and notes that the key asked for one.
struct PassphraseRequest {
    const std::string &passphrase;
    bool asked = false;
};

int givePassphrase(char *buffer, int size, int, void *user)
{
    auto &request = *static_cast<PassphraseRequest *>(user);
    // Noted before any refusal, since asksPassphrase() relies on it although it supplies no
    // passphrase.
    request.asked = true;
    // A passphrase longer than the buffer is refused, not cut short.
    if (request.passphrase.empty() || request.passphrase.size() > static_cast<size_t>(size))
        return -1;
    std::memcpy(buffer, request.passphrase.data(), request.passphrase.size());
    return static_cast<int>(request.passphrase.size());
}

} // namespace

Owned<EVP_PKEY> readPrivateKey(const std::string &pem, const std::string &passphrase)
{
    const auto bio = readingBio(pem);
    PassphraseRequest request{passphrase};
    Owned<EVP_PKEY> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, givePassphrase, &request));
    takeErrors();
    if (key)
        return key;
    // Tested before the wrong-passphrase case, because asked is true in both.
    if (request.asked && passphrase.empty())
        throw Error("the private key is encrypted and no passphrase was given");
    if (request.asked)
        throw Error("the passphrase does not unlock the private key");
    throw Error("the private key is not a PEM private key");
}

bool asksPassphrase(const std::string &pem)
{
    const auto bio = readingBio(pem);
    // Braces keep the temporary string alive as long as request, whose member is only a reference.
    PassphraseRequest request{std::string()};
    Owned<EVP_PKEY> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, givePassphrase, &request));
    takeErrors();
    return request.asked;
}

std::string commonName(X509 *certificate)
{
    const X509_NAME *subject = X509_get_subject_name(certificate);
    // Starting at -1 searches from the first entry, so the first of several common names is taken.
    const int index = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
    if (index < 0)
        return {};
    const ASN1_STRING *value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index));
    unsigned char *utf8 = nullptr;
    // Converts whatever string type the certificate uses; OpenSSL allocates the result, which must
    // go back through OPENSSL_free.
    const int length = ASN1_STRING_to_UTF8(&utf8, value);
    if (length < 0)
        return {};
    std::string name(reinterpret_cast<char *>(utf8), static_cast<size_t>(length));
    OPENSSL_free(utf8);
    return name;
}

std::string sha256Hex(X509 *certificate)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    X509_digest(certificate, EVP_sha256(), digest, &length);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xaf gives "a" (10), then "f" (15). SHA-256's 32 bytes make 64
        // digits.
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

std::string pemText(X509 *certificate)
{
    Owned<BIO> bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), certificate);
    return bioText(bio.get());
}

} // namespace pdfsign::openssl
