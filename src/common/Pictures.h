#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

class QUrl;

// Picture columns hold the file bytes of a bmp, png, jpg, wmf, emf or ico,
// optionally after the 8-byte prefix data-aware picture controls write
// (16-bit 1, 16-bit 0x0100, 32-bit length of the rest).

// The extension decided from the first bytes ("bmp", "png", "jpg", "wmf",
// "emf", "ico") or an empty string. *start receives the offset of the
// picture itself (8 after a matching prefix, else 0).
QString DetectPictureFormat(const QByteArray& bytes, qsizetype* start = nullptr);
// The picture's bytes without a stored prefix.
QByteArray StripPicturePrefix(const QByteArray& bytes);

// Writes a recognised picture to path + "." + extension; the file name, or
// empty when there is no picture, no known format or the write fails.
QString SavePictureToTempFile(const QByteArray& bytes, const QString& pathWithoutExtension);
// Folder for temporary picture files ("temp" of the original system).
QString TempFolder();

// Opens a picture full screen: the desktop's viewer, or a window of our own.
void ShowPictureFile(const QString& fileName);
// Opens a file or an address with its associated program.
bool OpenDocument(const QString& fileOrAddress);
// What OpenDocument hands the address to: the desktop by default. Tests
// install their own so that nothing outside the program is started; an
// empty opener restores the desktop. Returns the one installed before.
using DocumentOpener = std::function<bool(const QUrl& url)>;
DocumentOpener SetDocumentOpener(DocumentOpener opener);
// Starts a program detached, passing the parameters when not empty.
bool RunProgram(const QString& program, const QString& parameters = {});
