#pragma once
// The preview window of a prepared report: zoom, page thumbnails, find,
// go to page, print through the system's printer dialog, page setup, the
// export menu, and saving and loading prepared reports.
#include "report/DisplayList.h"
#include "report/Exports.h"

#include <QPageLayout>
#include <QWidget>
#include <functional>
#include <memory>

class QPrinter;
class QTimer;

namespace Ui {
class ReportPreview;
}

namespace report {

class PreviewPage;

class ReportPreview : public QWidget {
    Q_OBJECT
public:
    explicit ReportPreview(QWidget* parent = nullptr);
    ~ReportPreview() override;

    void setReport(PreparedReport report, const QString& title = {});
    // The first pages of a long report are shown while the rest renders:
    // the page count shows "+", printing, saving and export wait for the
    // whole report. Off with a text: rendering failed (shown as an error).
    void setPartial(bool partial, const QString& failure = {});
    bool isPartial() const { return m_partial; }
    // The whole report in place of the first pages; the page shown stays.
    void replaceReport(PreparedReport report);
    const PreparedReport& report() const { return m_report; }

    int pageCount() const { return int(m_report.pages.size()); }
    int currentPage() const { return m_page; } // 0-based
    void setCurrentPage(int page);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    void zoomToPageWidth();
    void zoomToWholePage();

    // Finds text from the place after the last match, wrapping to the
    // start; false when the report does not contain it.
    bool findNext(const QString& text);
    // The page and the rectangle (page pixels) of the last match.
    int foundPage() const { return m_foundPage; }
    QRectF foundRect() const;

    bool saveTo(const QString& fileName, QString* error);
    bool loadFrom(const QString& fileName, QString* error);
    // Export with the progress window; the format from the file name.
    bool exportTo(const QString& fileName, QString* error);
    bool printTo(QPrinter* printer, QString* error);

    QPrinter* printer();

    // The keys of the preview's own texts in its section ("ReportPreview")
    // of the language files: "<control>.Caption", "<control>.Hint" ...
    static QString languageSection();
    QStringList languageKeys() const;
    // Fills the buttons, tips, tabs, zoom list and export menu from the
    // language files, keeping the design text where a file has none. Runs
    // on creation and again whenever the language texts are reloaded.
    void retranslate();

public Q_SLOTS:
    void btnPrintClick();
    void btnOpenClick();
    void btnSaveClick();
    void btnPageSetupClick();
    void exportMenuTriggered(int format);

private:
    void updatePageControls();
    void fillThumbnails();
    void showMessage(const QString& text, bool error);
    QString titleText() const;
    void addLanguageText(const QString& key, const QString& design, std::function<void(const QString&)> set);

    struct LanguageText {
        QString key;
        QString design;
        std::function<void(const QString&)> set;
    };
    QList<LanguageText> m_languageTexts;

    std::unique_ptr<Ui::ReportPreview> ui;
    PreviewPage* m_view = nullptr;
    QTimer* m_thumbTimer = nullptr;
    int m_thumbNext = 0;
    PreparedReport m_report;
    QString m_title;
    int m_page = 0;
    double m_zoom = 1.0;
    QString m_findText;
    int m_foundPage = -1;
    int m_foundItem = -1;
    std::unique_ptr<QPrinter> m_printer;
    bool m_paperChosen = false; // the page setup chose the printer's paper
    bool m_partial = false;
};

} // namespace report
