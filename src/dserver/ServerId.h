#pragma once
// The number that identifies this machine to the address service; operators
// type it as the host name on the workstations, so it must not change
// between runs or reinstalls of the program.
#include <QByteArray>
#include <QString>

// Windows: the volume serial number of drive c:. Elsewhere: a number taken
// from the machine id (/etc/machine-id), which the system keeps for the
// machine's life. Written in decimal.
QString ServerId();

// The first four bytes of the SHA-256 digest of the trimmed machine id, read
// as a big-endian unsigned number; 0 for an empty id.
quint32 ServerIdFromMachineId(const QByteArray& machineId);
