/*
 * Hands a certificate to the desktop as a local file URL and, when that fails, shows its path in
 * an error box.
 */
#include "CertificateViewer.h"

#include "MessageBoxes.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

void OpenCertificate(QWidget *parent, const std::filesystem::path &pdf)
{
    const QString file = QString::fromStdString(pdf.string());
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        ShowErrorBox(parent, QStringLiteral("No viewer for PDF files could be started. The certificate is %1.").arg(file));
}
