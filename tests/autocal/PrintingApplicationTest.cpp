// Certificates printed by a program without an application of its own (calib-cli), also
// outside a login session, where XDG_RUNTIME_DIR is not set (ssh, cron, root): standard error
// stays clean and nothing is left behind.
#include "Certificate.h"
#include "SampleRuns.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>

namespace {

// Filled by collect and read by the first test. It sits at file scope because
// qInstallMessageHandler takes a plain function pointer, which cannot carry captured state.
QStringList messages;

void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    messages << message;
}

TEST(PrintingApplication, WithoutARuntimeFolderPrintsQuietlyAndLeavesNothingBehind)
{
    QTemporaryDir out, temp;
    ASSERT_TRUE(out.isValid() && temp.isValid());
    const QByteArray oldTemp = qgetenv("TMPDIR");
    // A temporary folder of the test's own means that whatever the printing leaves under TMPDIR
    // shows up in the emptiness check at the end.
    setenv("TMPDIR", QFile::encodeName(temp.path()).constData(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);

    const std::filesystem::path certificate = out.filePath(QStringLiteral("certificate.pdf")).toStdString();
    autocal::writeCertificate(certificate, sample::passedRun());

    // The handler and TMPDIR go back before the checks, because file_size throws when no
    // certificate was written and would skip a later restore.
    qInstallMessageHandler(previous);
    // qgetenv gives a null array for an unset variable but a merely empty one for a variable set
    // to nothing, so the two cases are restored differently.
    if (oldTemp.isNull())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", oldTemp.constData(), 1);

    EXPECT_GT(std::filesystem::file_size(certificate), 0u);
    EXPECT_FALSE(messages.join(QLatin1Char('\n')).contains(QStringLiteral("XDG_RUNTIME_DIR"))) << messages.join(
        QLatin1Char('\n')).toStdString();
    // An application object made for the printing must be gone again once writeCertificate
    // returns.
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"));
    // Hidden entries are listed too, so a leftover whose name starts with a dot also counts.
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        << QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(u' ').toStdString();
}

TEST(PrintingApplication, KeepsTheSessionsRuntimeFolder)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QByteArray path = QFile::encodeName(runtime.path());
    setenv("XDG_RUNTIME_DIR", path.constData(), 1);

    QTemporaryDir out;
    autocal::writeCertificate(out.filePath(QStringLiteral("certificate.pdf")).toStdString(), sample::passedRun());

    EXPECT_EQ(qgetenv("XDG_RUNTIME_DIR"), path);
    EXPECT_TRUE(QDir(runtime.path()).exists());
    unsetenv("XDG_RUNTIME_DIR");
}

} // namespace
