// Catches the URLs the program asks the desktop to open, for a scheme, instead of starting a
// viewer: QDesktopServices::openUrl hands them here while the catcher lives.
#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

class UrlRequests : public QObject
{
    Q_OBJECT

public:
    explicit UrlRequests(const QString &scheme)
        : m_scheme(scheme)
    {
        QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlRequests() override { QDesktopServices::unsetUrlHandler(m_scheme); }

    QList<QUrl> Asked;

public slots:
    void open(const QUrl &url) { Asked << url; }

private:
    QString m_scheme;
};
