#pragma once
// The data module: the one shared connection `dmglobal` of the interactive
// system, a scratch query, and the query services many windows share. Every
// service runs on the main thread and works on a private DataSet that lives
// for the call. Failures come back as false/0/empty plus an error text or a
// log line naming the service, never as an exception.
#include "data/Connection.h"
#include "data/DataSet.h"
#include "common/UiHelpers.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

struct AthleteRecord {
    QString YDYID;
    QString YDYName;
    QString YDYSex;
    QDateTime YDYBirthDay; // null when unknown
    QString idcard;
    QString phone;
    QString memberid;
    QString address;
    QString Memo;
    QString DBDID;
    QString DBDName;
};

enum class ChildCodeResult {
    Ok,            // the code is in the out argument
    ParentFull,    // all 99 numbers under the parent are taken ("MaxClassIs99" was reported)
    ParentLevel5,  // a level-5 node has no children
    DatabaseError, // logged
};

class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject* parent = nullptr);
    ~TDM() override;

    // The process-wide instance (the last one created and still alive).
    static TDM* Instance();

    // The window layer shows information boxes for the data module (caption
    // "MTInformation", text of the message key). Without a handler the key
    // is only written to the log.
    using InformationHandler = std::function<void(const QString& messageKey)>;
    static void SetInformationHandler(InformationHandler h);

    Connection dmglobal;
    DataSet* SQLQuery = nullptr; // scratch query on dmglobal
    // Icons of attachment file types, filled as the attachment lists meet them.
    TImageList ImageListAttachFileSmall{QSize(16, 16), {}};
    TImageList ImageListAttachFileLarge{QSize(32, 32), {}};

    // Opens dmglobal from stock.ini [Database] (host through
    // LookupServerAddress) and accepts only a latin1 database
    // ("isnotlatin1" otherwise). Other failures are silent.
    bool ConnectDatabase();
    // Every table of the "tablelist" text exists.
    bool CheckTables();
    bool CheckTables(const QString& tableListText);

    bool ExecSQL(const QString& sql, QString* error, bool inCallerTransaction = false);
    // ExecSQL whose failure is only written to the log (for work whose
    // failure the operator need not act on, such as the login stamp).
    bool TryExecSQL(const QString& sql, bool inCallerTransaction = false);
    // Number of rows; 0 also when the query fails (logged). A guard that
    // decides from the count uses CountRecords, which tells the failure.
    qlonglong GetRecCount(const QString& table, const QString& condition = {});
    // Number of rows, or nothing when the query failed (the server's text
    // in *error): a failed count is never read as "none".
    std::optional<qlonglong> CountRecords(const QString& table, const QString& condition = {},
                                          QString* error = nullptr);
    QString GetErrorText() const { return dmglobal.ErrorText(); }
    // Why the last ConnectDatabase failed when the server was not asked (a
    // stored password that cannot be read); otherwise the connection's error.
    QString ConnectErrorText() const { return m_connectError.isEmpty() ? GetErrorText() : m_connectError; }

    bool LoadGroupList(QStringList& names, QStringList& codes, int kind);
    bool LoadClassificationList(QStringList& names, QStringList& codes);
    // "DBDID=DBDID - DBDName" lines. Errors go to the caller (false + text).
    bool LoadDelegationList(QStringList& list, QString* error = nullptr);
    void LoadFieldList(QStringList& items, const QString& table, const QString& orderColumn,
                       const QString& condition, const QString& column);
    void LoadKeyTextList(QStringList& items, const QString& table, const QString& condition,
                         const QString& textColumn, const QString& keyColumn);
    void GetAthlete(const QString& id, AthleteRecord& rec);

    // Lowest free child code under `parent` in a ten-digit tree column.
    ChildCodeResult GetNewChildCode(const QString& table, const QString& column, QString& code,
                                    const QString& parent);
    // Next counter code: largest numeric value among codes of the column's
    // declared length, plus one, zero-filled to that length. When a query
    // fails: false, an empty code and the server's text in *error (a code
    // guessed without the table could be one that exists).
    bool GetNewCode(const QString& table, const QString& column, QString& code, const QString& prefix = {},
                    bool fixedWidth = true, QString* error = nullptr);
    // Declared length of a column; 0 when unknown (the reason in *error).
    int GetFieldLength(const QString& table, const QString& column, QString* error = nullptr);
    static void IncrementCode(const QString& code, QString& next);

    // Reads a picture column of one row: false when there is none, it is not
    // a recognised picture, or on any error. *bytes receives the stored
    // picture bytes (also metafiles, which QImage cannot draw).
    bool LoadPictureFromTable(const QString& table, const QString& keyColumn, const QString& keyValue,
                              QImage* picture, const QString& pictureColumn, QByteArray* bytes = nullptr);

private:
    QString m_connectError;
    static void inform(const QString& key);
};

// Backquoted identifier for statements that name a table.
QString QuoteIdentifier(const QString& name);
// "DEFAULT CHARACTER SET x" of a create database text.
QString CharsetFromCreateDatabase(const QString& createText, bool stripCommentEnd = false);
