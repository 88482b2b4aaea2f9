#include "Unit1.h"

#include "Unit2.h"
#include "core/apply.h"
#include "core/buildsettings.h"
#include "core/failure.h"
#include "core/headblock.h"
#include "core/journal.h"
#include "core/pagefile.h"
#include "core/text.h"
#include "toolkit/accessibility.h"
#include "toolkit/background.h"
#include "toolkit/beep.h"
#include "toolkit/fonts.h"
#include "toolkit/localfiles.h"
#include "toolkit/messages.h"
#include "toolkit/pageview.h"
#include "toolkit/pictures.h"
#include "toolkit/widgets.h"
#include "ui_Unit1.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QScopeGuard>
#include <QShortcut>
#include <QTimer>

using namespace velmarin;

namespace {

const QString Title = QString::fromUtf8(settings::Title);

QString stepCaption(int step)
{
    return Title + QStringLiteral(" - Step %1").arg(step);
}

QFileDialog* fileDialog(QWidget* owner, const char* name, QFileDialog::AcceptMode mode,
                        QStringView filter)
{
    auto* dialog = new QFileDialog(owner);
    dialog->setObjectName(QLatin1String(name));
    dialog->setAcceptMode(mode);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilter(nameFilters(filter));
    closeLateCompletions(dialog);
    return dialog;
}

// A row of the transition table. A forward button runs its page's handler, which stores the
// page's values, may refuse, and moves on; a back button goes from its page to the row's.
struct Transition
{
    QAbstractButton* button;
    void (TForm1::*handler)();
    QWidget* from;
    QWidget* to;
    QString caption;
    QWidget* focus;
};

Transition runs(QAbstractButton* button, void (TForm1::*handler)())
{
    return {button, handler, nullptr, nullptr, QString(), nullptr};
}

Transition back(QWidget* from, QAbstractButton* button, QWidget* to, const QString& caption,
                QWidget* focus)
{
    return {button, nullptr, from, to, caption, focus};
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      ui(new Ui::TForm1),
      // A scan that outlasts its time shows page 10; a quicker one goes to page 11 without it
      // flashing. Work that takes longer than its time shows that it goes on.
      m_scan(
          this, std::chrono::milliseconds(100),
          [this] { switchPage(ui->Panel9, ui->Panel10, Title, ui->Panel10); },
          [this] { finishScan(); }),
      m_apply(
          this, std::chrono::milliseconds(500), [this] { ui->ProgressBar1->show(); },
          [this] { finishApply(); })
{
    // The pictures live in this static library; make sure they are linked in.
    Q_INIT_RESOURCE(velmarin);
    setWindowFont(this, QStringLiteral("Arial"));
    ui->setupUi(this);
    showPictures(this);
    fitFont(this, QStringLiteral("Arial"));
    setFixedSize(537, 242);
    centreOnScreen(this);
    pressWithEnter(this);
    takeFiles(ui->LabeledEdit1, {ui->Panel1});
    // Browsing without the mouse: the button itself takes no focus.
    auto* browse = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), ui->Panel1);
    connect(browse, &QShortcut::activated, ui->SpeedButton1, &QAbstractButton::click);
    // Page 10 has no buttons: Escape goes back from a long scan as «Назад» does from page 9.
    auto* leave = new QShortcut(QKeySequence(Qt::Key_Escape), ui->Panel10);
    connect(leave, &QShortcut::activated, ui->BitBtn18, &QAbstractButton::click);
    ui->LabeledEdit1->setAccessibleDescription(QStringLiteral("Ctrl+O — выбрать файл"));
    // What a screen reader says beyond each control's name: the page by its heading, the choices
    // by their question, the instructions beside a field or a button, and the running count.
    for (auto [page, heading] : {std::pair{ui->Panel1, ui->Label1},
                                 {ui->Panel2, ui->Label2},
                                 {ui->Panel3, ui->Label3},
                                 {ui->Panel4, ui->Label7},
                                 {ui->Panel5, ui->Label9},
                                 {ui->Panel6, ui->Label11},
                                 {ui->Panel7, ui->Label12},
                                 {ui->Panel8, ui->Label18},
                                 {ui->Panel9, ui->Label20},
                                 {ui->Panel10, ui->Label23}})
        nameWith(page, {heading});
    groupControls(ui->Label10,
                  {ui->RadioButton1, ui->RadioButton2, ui->RadioButton3, ui->RadioButton4});
    groupControls(ui->Label19, {ui->RadioButton5, ui->RadioButton6});
    nameWith(ui->Memo1, {ui->Label4, ui->Label5});
    describeLive(ui->Memo1, ui->Label6);
    describeWith(ui->Edit1, {ui->Label13, ui->Label14, ui->Label15});
    describeWith(ui->BitBtn17, {ui->Label21, ui->Label22});

    // What pages 1, 3 and 11 do besides moving on.
    connect(ui->LabeledEdit1, &QLineEdit::textChanged, this,
            guarded(this, &TForm1::LabeledEdit1Change));
    connect(ui->SpeedButton1, &QAbstractButton::clicked, this,
            guarded(this, &TForm1::SpeedButton1Click));
    connect(ui->BitBtn1, &QAbstractButton::clicked, this, guarded(this, &TForm1::BitBtn1Click));
    connect(ui->BitBtn22, &QAbstractButton::clicked, this, guarded(this, &TForm1::BitBtn22Click));
    connect(ui->Memo1, &QPlainTextEdit::textChanged, this, guarded(this, &TForm1::Memo1Change));
    connect(ui->BitBtn19, &QAbstractButton::clicked, this, guarded(this, &TForm1::BitBtn19Click));

    // The transition table, in its own order.
    const Transition transitions[] = {
        runs(ui->BitBtn2, &TForm1::BitBtn2Click), // 1 to 2, given a file that exists
        runs(ui->BitBtn3, &TForm1::BitBtn3Click), // 2 to 3
        back(ui->Panel2, ui->BitBtn4, ui->Panel1, stepCaption(1), ui->LabeledEdit1),
        runs(ui->BitBtn5, &TForm1::BitBtn5Click), // 3 to 4
        back(ui->Panel3, ui->BitBtn6, ui->Panel2, stepCaption(2), ui->LabeledEdit2),
        runs(ui->BitBtn7, &TForm1::BitBtn7Click), // 4 to 5
        back(ui->Panel4, ui->BitBtn8, ui->Panel3, stepCaption(3), ui->Memo1),
        runs(ui->BitBtn9, &TForm1::BitBtn9Click), // 5 to 6
        back(ui->Panel5, ui->BitBtn10, ui->Panel4, stepCaption(4), ui->Memo2),
        runs(ui->BitBtn11, &TForm1::BitBtn11Click), // 6 to 7
        back(ui->Panel6, ui->BitBtn12, ui->Panel5, stepCaption(5), ui->RadioButton1),
        runs(ui->BitBtn13, &TForm1::BitBtn13Click), // 7 to 8, given a number
        back(ui->Panel7, ui->BitBtn14, ui->Panel6, stepCaption(6), ui->LabeledEdit3),
        runs(ui->BitBtn15, &TForm1::BitBtn15Click), // 8 to 9
        back(ui->Panel8, ui->BitBtn16, ui->Panel7, stepCaption(7), ui->Edit1),
        runs(ui->BitBtn17, &TForm1::BitBtn17Click), // 9 to 11, by 10 if the page takes a while
        runs(ui->BitBtn18, &TForm1::BitBtn18Click), // 9 or 10 to 8, leaving the scan
        runs(ui->BitBtn20, &TForm1::BitBtn20Click), // 11 to 8, not while the page is written
        runs(ui->BitBtn21, &TForm1::BitBtn21Click), // 11 to 1, a new run
    };
    for (const Transition& row : transitions) {
        if (row.handler) {
            connect(row.button, &QAbstractButton::clicked, this, guarded(this, row.handler));
            continue;
        }
        connect(row.button, &QAbstractButton::clicked, this, [this, row] {
            runGuarded(this,
                       [this, &row] { switchPage(row.from, row.to, row.caption, row.focus); });
        });
    }
    FormCreate();
    AboutBox = new TAboutBox(this);
    // Once the window shows.
    QTimer::singleShot(0, this, [this] { tellLeftCopies(); });
}

TForm1::~TForm1()
{
    // A page being written is written whole.
    m_apply.wait();
    delete ui;
}

void TForm1::switchPage(QWidget* from, QWidget* to, const QString& caption, QWidget* focus)
{
    from->hide();
    to->show();
    setWindowTitle(caption);
    if (focus)
        focusOnArrival(focus);
}

// Start of a run: no file chosen yet; every other value and input stays.
void TForm1::FormCreate()
{
    setWindowTitle(stepCaption(1));
    FileName = None;
    IsNewFile = 0;
}

// Step 1: the path field is the file; a changed path is no longer the file created here.
void TForm1::LabeledEdit1Change()
{
    FileName = ui->LabeledEdit1->text();
    IsNewFile = 0;
}

// Step 1: pick an existing page.
void TForm1::SpeedButton1Click()
{
    if (!OpenDialog1)
        OpenDialog1 = fileDialog(this, "OpenDialog1", QFileDialog::AcceptOpen, u"все-файлы|*.*");
    if (OpenDialog1->exec() != QDialog::Accepted)
        return;
    const QString path = OpenDialog1->selectedFiles().value(0);
    if (!isExistingFile(path))
        return;
    FileName = path;
    ui->LabeledEdit1->setText(QDir::toNativeSeparators(path));
    IsNewFile = 0;
}

// Step 1: create a new, empty page at once.
void TForm1::BitBtn1Click()
{
    if (!SaveDialog1) {
        SaveDialog1 = fileDialog(this, "SaveDialog1", QFileDialog::AcceptSave, u"все файлы|*.*");
        SaveDialog1->setDefaultSuffix(QStringLiteral("htm"));
    }
    if (SaveDialog1->exec() != QDialog::Accepted)
        return;
    FileName = SaveDialog1->selectedFiles().value(0);
    m_made = createEmptyFile(FileName);
    ui->LabeledEdit1->setText(QDir::toNativeSeparators(FileName));
    IsNewFile = 1;
    // The path is read out as the focus lands on it, as after browsing.
    ui->LabeledEdit1->setFocus();
}

// Step 1: go on only with a file that exists now.
void TForm1::BitBtn2Click()
{
    if (FileName == None || !isExistingFile(FileName)) {
        showMessage(this, QStringLiteral("Файл не выбран или отсутствует"));
        ui->LabeledEdit1->setFocus();
        return;
    }
    tellLeftCopies(FileName);
    switchPage(ui->Panel1, ui->Panel2, stepCaption(2), ui->LabeledEdit2);
}

// Step 1: about the program.
void TForm1::BitBtn22Click()
{
    AboutBox->exec();
}

// Step 2: the page title.
void TForm1::BitBtn3Click()
{
    TitleText = ui->LabeledEdit2->text();
    switchPage(ui->Panel2, ui->Panel3, stepCaption(3), ui->Memo1);
}

// Step 3: count the description as the page will store it; beep at the advised limits.
void TForm1::Memo1Change()
{
    const qsizetype n = descriptionLength(editorText(ui->Memo1));
    ui->Label6->setText(QStringLiteral("Использовано %1 символов").arg(n));
    ui->Label6->adjustSize();
    // Told in words too: a desktop may have no bell.
    describeLive(ui->Memo1, ui->Label6, n == 150 || n == 200);
    if (n == 150 || n == 200)
        beep();
}

// Step 3: the description.
void TForm1::BitBtn5Click()
{
    DescriptionText = editorText(ui->Memo1);
    switchPage(ui->Panel3, ui->Panel4, stepCaption(4), ui->Memo2);
}

// Step 4: the keywords.
void TForm1::BitBtn7Click()
{
    KeywordsText = editorText(ui->Memo2);
    switchPage(ui->Panel4, ui->Panel5, stepCaption(5), ui->RadioButton1);
}

// Step 5: what search robots may do.
void TForm1::BitBtn9Click()
{
    const bool index = ui->RadioButton1->isChecked() || ui->RadioButton2->isChecked();
    const bool follow = ui->RadioButton1->isChecked() || ui->RadioButton4->isChecked();
    RobotsIndex = index ? QStringLiteral("index") : QStringLiteral("noindex");
    RobotsFollow = follow ? QStringLiteral("follow") : QStringLiteral("nofollow");
    switchPage(ui->Panel5, ui->Panel6, stepCaption(6), ui->LabeledEdit3);
}

// Step 6: the author and the address for replies, as typed.
void TForm1::BitBtn11Click()
{
    AuthorName = ui->LabeledEdit3->text();
    ReplyToAddress = ui->LabeledEdit4->text();
    switchPage(ui->Panel6, ui->Panel7, stepCaption(7), ui->Edit1);
}

// Step 7: refuse a delay that is not a number; keep it as typed.
void TForm1::BitBtn13Click()
{
    const QString delay = ui->Edit1->text();
    if (!delay.isEmpty() && !strToInt(delay)) {
        // A blank after the number cannot be seen, nor heard.
        showMessage(this, QStringLiteral("Время должно быть указано цифрой"),
                    numberBeforeBlanks(delay) ? QStringLiteral("После числа стоит пробел")
                                              : QString());
        ui->Edit1->setFocus();
        ui->Edit1->selectAll();
        return;
    }
    RefreshDelay = delay.isEmpty() ? None : delay;
    switchPage(ui->Panel7, ui->Panel8, stepCaption(8), ui->RadioButton5);
}

// Step 8: whether browsers may cache the page.
void TForm1::BitBtn15Click()
{
    PragmaValue = ui->RadioButton5->isChecked() ? None : QStringLiteral("no-cache");
    switchPage(ui->Panel8, ui->Panel9, Title + QStringLiteral(" - Report"), ui->BitBtn17);
}

// Ready: read the page's encoding and old head away from the window, as a page without a
// declaration is read for megabytes; page 10 shows while that goes on, and the buttons wait
// for the answer.
void TForm1::BitBtn17Click()
{
    if (m_scan.busy())
        return;
    m_scan.start([path = FileName, isNew = IsNewFile == 1](QPromise<PageHead>& promise) {
        promise.addResult(pageHead(path, isNew, [&promise] { return promise.isCanceled(); }));
    });
}

// Ready: build the head block afresh, with what the old head keeps, and show it for editing.
void TForm1::finishScan()
{
    // After a failure page 9 again, for another try once the report is read.
    auto back = qScopeGuard([this] {
        switchPage(ui->Panel10, ui->Panel9, Title + QStringLiteral(" - Report"), ui->BitBtn17);
    });
    const PageHead head = m_scan.take();
    back.dismiss();
    m_previewEncoding = head.encoding;
    ui->Memo3->setPlainText(headBlock(*this, head.encoding, head.old));
    ui->Panel9->hide();
    switchPage(ui->Panel10, ui->Panel11, Title);
    // Focused before it is filled: a screen reader then announces the preview by its name.
    focusAtStart(ui->Memo4);
    setEditorText(ui->Memo4, editorText(ui->Memo3));
}

// Ready: back to the last step, from page 10 too (by Escape), leaving a scan still running.
void TForm1::BitBtn18Click()
{
    m_scan.abandon();
    ui->Panel10->hide();
    switchPage(ui->Panel9, ui->Panel8, stepCaption(8), ui->RadioButton5);
}

// Report: write the head block into the page; a new page gets it alone. The window answers
// meanwhile, but its buttons wait for the outcome.
void TForm1::BitBtn19Click()
{
    if (m_apply.busy())
        return;
    ui->Memo4->setReadOnly(true);
    m_apply.start([path = FileName, made = IsNewFile == 1 ? std::optional(m_made) : std::nullopt,
                   head = editorText(ui->Memo4), encoding = m_previewEncoding] {
        AppliedPage page = applyHead(path, made, head, encoding);
        const qsizetype mark = utf8ByteOrderMark(page.bytes).size();
        return Written{indexPage(std::move(page.bytes), mark, page.encoding), page.encoding,
                       page.caution};
    });
}

// Report: the page is written, and shown whole; or the preview stays for another try.
void TForm1::finishApply()
{
    ui->ProgressBar1->hide();
    ui->Memo4->setReadOnly(false);
    Written written;
    try {
        written = m_apply.take();
    } catch (const WriteFailure& failure) {
        showMessage(this, writeFailureMessage(failure));
        return;
    }
    if (IsNewFile != 1) {
        // Shown first, so that the page is laid out once, at the view's own size.
        ui->PageView1->show();
        ui->PageView1->setPage(std::move(written.page),
                               [encoding = written.encoding](QByteArrayView piece) {
                                   return decodeText(piece, encoding);
                               });
        ui->Memo4->hide();
        ui->Memo3->clear();
    }
    // What shows the page now says that it was written, and which one, as the focus lands on it.
    QWidget* shown = IsNewFile == 1 ? static_cast<QWidget*>(ui->Memo4) : ui->PageView1;
    shown->setAccessibleName(QStringLiteral("Записанная страница: ") +
                             QDir::toNativeSeparators(FileName));
    shown->setFocus();
    ui->BitBtn20->hide();
    ui->BitBtn19->hide();
    ui->BitBtn21->show();
    if (!written.caution.isEmpty())
        showMessage(this, written.caution);
}

// Report: back to the last step; the page being written keeps the window here.
void TForm1::BitBtn20Click()
{
    if (m_apply.busy())
        return;
    switchPage(ui->Panel11, ui->Panel8, stepCaption(8), ui->RadioButton5);
}

// Report: start over for another page, keeping every answer but the path.
void TForm1::BitBtn21Click()
{
    switchPage(ui->Panel11, ui->Panel1, Title, ui->LabeledEdit1);
    FormCreate();
    ui->LabeledEdit1->clear();
    ui->BitBtn19->show();
    ui->BitBtn20->show();
    ui->BitBtn21->hide();
    ui->Memo4->show();
    ui->Memo4->setAccessibleName(QStringLiteral("META-теги страницы"));
    ui->PageView1->hide();
    ui->PageView1->clear();
}

// Copies left by writes cut short, of every page or of the one chosen: the user is told, and a
// page cut short is put back if he agrees, as Enter does.
void TForm1::tellLeftCopies(const QString& page)
{
    for (const LeftCopy& left : leftCopies(page)) {
        runGuarded(this, [this, &left] {
            if (left.page != LeftCopy::Page::CutShort)
                showMessage(this, leftCopyMessage(left));
            else if (askQuestion(this, leftCopyMessage(left), QStringLiteral("Восстановить"),
                                 QStringLiteral("Не восстанавливать")))
                restoreLeftCopy(left);
        });
    }
}

// Closing while a page is written: the write ends first, so nothing is left half-written.
// The encoding scan writes nothing: it is told to stop, and its answer is no longer waited for.
void TForm1::closeEvent(QCloseEvent* event)
{
    m_apply.finish();
    m_scan.abandon();
    QWidget::closeEvent(event);
}
