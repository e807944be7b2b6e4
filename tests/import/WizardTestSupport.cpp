/*
 * Builds import source files in several formats from one SourceSheet and wraps the wizard actions
 * that tests perform on an open TFrmImportFromExcel. WriteSource picks its writer from the
 * extension. The other helpers reach the wizard's pages through their accessors.
 */
#include "WizardTestSupport.h"

#include "common/AnsiCodec.h"
#include "import/writers/CsvWriter.h"
#include "import/writers/SpreadsheetWriter.h"
#include "import/wizard/ImpStringgrid.h"

#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTest>
#include <shapefil.h>

QString WriteSource(const QString& dir, const QString& base, const QString& ext, const SourceSheet& sheet)
{
    const QString file = QDir(dir).filePath(base + u'.' + ext);
    // Deleting any earlier file of the same name keeps content from a previous test out of the new
    // one.
    QFile::remove(file);
    if (ext == u"xls" || ext == u"xlsx") {
        auto w = ext == u"xls" ? CreateXlsWriter(file) : CreateXlsxWriter(file);
        QList<ExportColumn> cols;
        for (const QString& t : sheet.titles) cols << ExportColumn{t, ExportAlignment::Left, ExportFormat::Text};
        if (sheet.titleLines.isEmpty()) {
            w->beginSheet(QStringLiteral("报名表"), cols);
        } else {
            // Title lines first: the writer's header row holds the first of them.
            QList<ExportColumn> first;
            first << ExportColumn{sheet.titleLines.first(), ExportAlignment::Left, ExportFormat::Text};
            // The remaining header cells are left blank so the header row has as many columns as
            // the titles. The titles then follow as an ordinary row after the other title lines.
            for (int i = 1; i < sheet.titles.size(); ++i) first << ExportColumn{QString(), ExportAlignment::Left, ExportFormat::Text};
            w->beginSheet(QStringLiteral("报名表"), first);
            for (int i = 1; i < sheet.titleLines.size(); ++i) w->addRow({sheet.titleLines[i]});
            w->addRow(sheet.titles);
        }
        for (const QStringList& r : sheet.rows) w->addRow(r);
        EXPECT_TRUE(w->save()) << w->errorText().toStdString();
        return file;
    }
    if (ext == u"csv" || ext == u"txt") {
        QByteArray bytes;
        // Each cell goes through CsvField's quoting, the joined line is encoded with ToAnsi, and
        // every line, including the titles, ends in CRLF.
        auto line = [&bytes](const QStringList& cells) {
            QStringList out;
            for (const QString& c : cells) out << CsvField(c);
            bytes += ToAnsi(out.join(u',')) + "\r\n";
        };
        line(sheet.titles);
        for (const QStringList& r : sheet.rows) line(r);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return file;
    }
    // dBase: text fields in the installation's code page.
    // Language driver 0x7A: the Chinese (GBK) code page FoxPro marks its tables with.
    DBFHandle h = DBFCreateEx(QFile::encodeName(file).constData(), "LDID/122");
    EXPECT_NE(h, nullptr);
    // Any extension other than xls, xlsx, csv or txt reaches the dBase branch. Every title becomes
    // a string field 60 wide, named in the ANSI encoding.
    for (const QString& t : sheet.titles) DBFAddField(h, ToAnsi(t).constData(), FTString, 60, 0);
    for (int r = 0; r < sheet.rows.size(); ++r)
        for (int c = 0; c < sheet.titles.size(); ++c) {
            // value() gives a null QString for a row shorter than the titles, so missing cells are
            // written as NULL, the same as explicitly null ones.
            const QString v = sheet.rows[r].value(c);
            if (v.isNull()) DBFWriteNULLAttribute(h, r, c);
            else DBFWriteStringAttribute(h, r, c, ToAnsi(v).constData());
        }
    DBFClose(h);
    return file;
}

TFrmImportFromExcel* AsWizard(QWidget* w)
{
    auto* wizard = qobject_cast<TFrmImportFromExcel*>(w);
    // When the wrong window is modal, the failure names its class, and the null pointer is still
    // returned.
    EXPECT_NE(wizard, nullptr) << "the modal window is " << (w ? w->metaObject()->className() : "none");
    return wizard;
}

// A real mouse click is used, so a disabled button leaves the wizard on its current page.
void ClickNext(TFrmImportFromExcel* w) { QTest::mouseClick(w->btnNext(), Qt::LeftButton); }
void ClickBack(TFrmImportFromExcel* w) { QTest::mouseClick(w->btnBack(), Qt::LeftButton); }

void TypeConnection(TFrmImportFromExcel* w, const QString& text)
{
    // The radio button is clicked first so the wizard is in typed mode before the text reaches the
    // memo.
    w->FrameImport_SelectFile1()->rbInputConnStr()->click();
    w->FrameImport_SelectFile1()->MemoConnStr()->setPlainText(text);
}

QStringList SourceCells(TFrmImportFromExcel* w) { return w->FrameImport_FieldMap1()->SourceCells(); }

QString ReportText(TFrmImportFromExcel* w) { return w->FrameImport_Report1()->MemoReport()->toPlainText(); }
