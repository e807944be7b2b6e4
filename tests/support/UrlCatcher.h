#pragma once
// Receives what QDesktopServices would hand to the desktop's browser for
// file addresses (help pages), so tests see which page would open and no
// browser starts.
#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QStringList opened; // local file names
public Q_SLOTS:
    void open(const QUrl& url) { opened << url.toLocalFile(); }
};
