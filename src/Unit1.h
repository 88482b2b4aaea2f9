#pragma once

#include "core/apply.h"
#include "core/pageencoding.h"
#include "core/pagefile.h"
#include "core/pageindex.h"
#include "core/wizardvalues.h"
#include "toolkit/background.h"

#include <QWidget>

class QFileDialog;
class TAboutBox;

namespace Ui {
class TForm1;
}

// The wizard window: eleven stacked pages, one visible at a time, and the values they collect.
class TForm1 : public QWidget, public velmarin::WizardValues
{
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Made when first needed: a file dialog is costly to build.
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;
    TAboutBox* AboutBox;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The handlers, page by page. Most back buttons have none: the constructor's transition
    // table takes them straight back.

    // Start of a run.
    void FormCreate();

    // Step 1: the HTML page to work on.
    void LabeledEdit1Change(); // the path as typed
    void SpeedButton1Click();  // «Обзор»
    void BitBtn1Click();       // «Создать новый HTML-файл»
    void BitBtn2Click();       // «Далее»
    void BitBtn22Click();      // «О программе»

    // Steps 2 to 8: each «Далее» stores its step's answers.
    void BitBtn3Click();  // step 2, the title
    void Memo1Change();   // step 3, the description's counter
    void BitBtn5Click();  // step 3, the description
    void BitBtn7Click();  // step 4, the keywords
    void BitBtn9Click();  // step 5, what robots may do
    void BitBtn11Click(); // step 6, the author and the reply address
    void BitBtn13Click(); // step 7, the refresh delay
    void BitBtn15Click(); // step 8, caching

    // Ready and report: the head block, and the page written.
    void BitBtn17Click(); // «Готово»
    void finishScan();    // what «Готово» found
    void BitBtn18Click(); // «Назад» on the ready page
    void BitBtn19Click(); // «Применить»
    void finishApply();   // what «Применить» came to
    void BitBtn20Click(); // «Назад» on the report page
    void BitBtn21Click(); // «Ещё»

    void tellLeftCopies(const QString& page = {});
    void switchPage(QWidget* from, QWidget* to, const QString& caption, QWidget* focus = nullptr);

    Ui::TForm1* ui;
    // The encoding scan of «Готово» and the page written by «Применить», away from the window.
    velmarin::BackgroundWork<velmarin::PageHead> m_scan;
    struct Written
    {
        velmarin::IndexedPage page;
        velmarin::PageEncoding encoding;
        // Written, but with a word for the user (it may not outlast a power cut).
        QString caution;
    };
    velmarin::BackgroundWork<Written> m_apply;
    // The file «Создать» made, which «Применить» writes only while it is that file, as made.
    velmarin::MadeFile m_made;
    // The page's encoding as «Готово» found it, for which the preview was made.
    velmarin::PageEncoding m_previewEncoding;
};
