/*
 * Works out the decimal server id. On Windows it is the c: volume serial; elsewhere it is the
 * first non-empty machine id file, then Qt's machine id, then the host name, hashed with SHA-256
 * and cut to four bytes.
 */
#include "dserver/ServerId.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSysInfo>
#include <QtEndian>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

quint32 ServerIdFromMachineId(const QByteArray& machineId)
{
    const QByteArray id = machineId.trimmed();
    if (id.isEmpty()) return 0;
    const QByteArray digest = QCryptographicHash::hash(id, QCryptographicHash::Sha256);
    // Only the first four digest bytes count; for example leading bytes 00 00 01 02 give 258.
    return qFromBigEndian<quint32>(digest.constData());
}

QString ServerId()
{
#ifdef Q_OS_WIN
    DWORD serial = 0;
    if (GetVolumeInformationW(L"c:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
        return QString::number(quint32(serial));
#endif
    QByteArray id;
    for (const char* name : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile f(QString::fromLatin1(name));
        if (f.open(QIODevice::ReadOnly)) id = f.readAll().trimmed();
        if (!id.isEmpty()) break;
    }
    if (id.isEmpty()) id = QSysInfo::machineUniqueId();
    if (id.isEmpty()) id = QSysInfo::machineHostName().toUtf8();
    return QString::number(ServerIdFromMachineId(id));
}
