// Certificates and keys as the signer's tools see them.
#include "OpenSsl.h"
#include "PdfSign.h"

namespace pdfsign {

CertificateInfo certificateInfo(const std::string &certificatePem)
{
    const auto certificate = openssl::readCertificate(certificatePem);
    // The PEM is written anew from the parsed certificate, so other text around it in the input is
    // not carried over.
    return {openssl::commonName(certificate.get()), openssl::sha256Hex(certificate.get()),
            openssl::pemText(certificate.get())};
}

bool keyIsEncrypted(const std::string &privateKeyPem)
{
    return openssl::asksPassphrase(privateKeyPem);
}

bool keyBelongsToCertificate(const Credentials &credentials)
{
    const auto certificate = openssl::readCertificate(credentials.certificatePem);
    const auto key = openssl::readPrivateKey(credentials.privateKeyPem, credentials.passphrase);
    const bool belongs = X509_check_private_key(certificate.get(), key.get()) == 1;
    // A mismatch is an ordinary answer here, yet OpenSSL queues an error for it; left there, it
    // would turn up in a later message.
    openssl::takeErrors();
    return belongs;
}

} // namespace pdfsign
