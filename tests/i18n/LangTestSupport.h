#pragma once
// A throw-away installation folder for language tests: ProgramFolder() points
// at it while the object lives; files are written in the ANSI code page.
#include "common/AnsiCodec.h"
#include "common/Messages.h"
#include "common/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class LangInstall {
public:
    LangInstall()
    {
        SetProgramFolder(m_dir.path());
        QDir(m_dir.path()).mkpath(QStringLiteral("Lang"));
    }
    ~LangInstall()
    {
        SetProgramFolder(QString());
        SetMessageTextProvider(nullptr);
    }
    LangInstall(const LangInstall&) = delete;
    LangInstall& operator=(const LangInstall&) = delete;

    QString path(const QString& relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

    // `text` is UTF-8 source text; it is stored in the ANSI code page with CRLF lines.
    void write(const QString& relative, const char* text) const
    {
        QString t = QString::fromUtf8(text);
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        QFile f(path(relative));
        if (f.open(QIODevice::WriteOnly)) f.write(ToAnsi(t));
    }
    void setLanguage(const char* name) const
    {
        write(QStringLiteral("Lang/Lang.ini"), (QByteArray("[Default]\nLanguage=") + name + "\n").constData());
    }
    void installed(const char* language, const char* text) const
    {
        write(QStringLiteral("Lang/") + QString::fromLatin1(language) + QStringLiteral(".ini"), text);
    }
    void local(const char* language, const char* text) const
    {
        write(QString::fromLatin1(language) + QStringLiteral(".ini"), text);
    }
    QString read(const QString& relative) const
    {
        QFile f(path(relative));
        return f.open(QIODevice::ReadOnly) ? FromAnsi(f.readAll()) : QString();
    }

private:
    QTemporaryDir m_dir;
};
