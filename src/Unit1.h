#pragma once

#include "core/pageencoding.h"
#include "core/wizardvalues.h"

#include <QWidget>

class QFileDialog;
class QTimer;
class TAboutBox;
template <typename T> class QFutureWatcher;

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

    void FormCreate();
    void LabeledEdit1Change();
    void SpeedButton1Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn22Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void Memo1Change();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void BitBtn9Click();
    void BitBtn10Click();
    void BitBtn11Click();
    void BitBtn12Click();
    void BitBtn13Click();
    void BitBtn14Click();
    void BitBtn15Click();
    void BitBtn16Click();
    void BitBtn17Click();
    void BitBtn18Click();
    void BitBtn19Click();
    void BitBtn20Click();
    void BitBtn21Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void switchPage(QWidget* from, QWidget* to, const QString& caption, QWidget* focus = nullptr);
    void finishApply();
    void finishScan();

    Ui::TForm1* ui;
    // The page being written away from the window, and whether its outcome is still to show.
    struct Written;
    QFutureWatcher<Written>* m_apply;
    bool m_applying = false;
    QTimer* m_slowApply;
    // The page's encoding as «Готово» found it, for which the preview was made.
    velmarin::PageEncoding m_previewEncoding;
    // The encoding scan of «Готово», run away from the window, and whether page 11 is to follow.
    QFutureWatcher<velmarin::PageEncoding>* m_scan;
    bool m_scanning = false;
    QTimer* m_slowScan;
};

// For tests: runs on the worker before «Готово» reads the page, so that a test can hold the scan.
void setBeforeEncodingScan(void (*hook)());
