// A signer's certificate and private key made in a test's folder by `openssl req -x509`, as a
// lab would make one, and a command's output for tests that ask outside tools.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>

namespace testsupport {

// What a finished command printed (standard output and error together) and its exit code.
struct CommandOutput {
    QString text;
    int exitCode = -1;
};

inline CommandOutput runCommand(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(120000);
    return {QString::fromUtf8(process.readAll()),
            process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1};
}

inline std::string fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

inline void writeBytes(const QString &path, const std::string &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

inline std::string fileBytes(const std::filesystem::path &path)
{
    return fileBytes(QString::fromStdString(path.string()));
}
inline void writeBytes(const std::filesystem::path &path, const std::string &bytes)
{
    writeBytes(QString::fromStdString(path.string()), bytes);
}

// A self-signed certificate for commonName and its key, in folder as NAME-cert.pem and
// NAME-key.pem; the key encrypted with passphrase unless it is empty.
struct SigningCertificate {
    QString certificatePath;
    QString keyPath;
    std::string certificatePem;
    std::string keyPem;
    bool made = false; // openssl ran and left both files
    QString output;    // what openssl said
};

inline SigningCertificate makeSigningCertificate(const QDir &folder, const QString &name, const QString &commonName,
                                                 const QString &passphrase = {})
{
    SigningCertificate made;
    made.certificatePath = folder.filePath(name + "-cert.pem");
    made.keyPath = folder.filePath(name + "-key.pem");
    QStringList arguments{"req",
                          "-x509",
                          "-newkey",
                          "rsa:2048",
                          "-sha256",
                          "-days",
                          "365",
                          "-subj",
                          "/O=Test Laboratory/CN=" + commonName,
                          "-keyout",
                          made.keyPath,
                          "-out",
                          made.certificatePath};
    arguments << (passphrase.isEmpty() ? QStringList{"-noenc"} : QStringList{"-passout", "pass:" + passphrase});
    const CommandOutput result = runCommand("openssl", arguments);
    made.output = result.text;
    made.certificatePem = fileBytes(made.certificatePath);
    made.keyPem = fileBytes(made.keyPath);
    made.made = result.exitCode == 0 && !made.certificatePem.empty() && !made.keyPem.empty();
    return made;
}

} // namespace testsupport
