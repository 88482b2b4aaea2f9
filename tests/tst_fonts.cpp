#include "Unit1.h"
#include "Unit2.h"
#include "modal.h"
#include "toolkit/application.h"
#include "wizarddriver.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

using namespace controls;
using namespace velmarin;

class TestFonts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void textsFitTheirBoxes();

private:
    template <class T = QWidget> T* get(const char* name) { return control<T>(*m_form, name); }

    std::unique_ptr<TForm1> m_form;
};

void TestFonts::initTestCase()
{
    setupApplication(*qApp, QStringLiteral("Velmarin 1.0"));
    guardAgainstUnexpectedDialogs();
}

void TestFonts::init()
{
    m_form = std::make_unique<TForm1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void TestFonts::cleanup()
{
    const QStringList unexpected = unexpectedDialogs();
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u'\n')));
    m_form.reset();
}

void TestFonts::textsFitTheirBoxes()
{
    // Run with the faces installed here, and where the test runs with DejaVu faces only.
    const QStringList families = QFontDatabase::families();
    const bool metricFace = families.contains(QStringLiteral("Liberation Sans")) ||
                            families.contains(QStringLiteral("Arial"));
    QStringList clipped;
    const QList<QWidget*> windows{m_form.get(), m_form->AboutBox};
    for (QWidget* window : windows) {
        const QFontInfo face(window->font());
        if (metricFace) {
            QCOMPARE(window->font().pixelSize(), 13);
        } else {
            QCOMPARE(face.family(), QStringLiteral("DejaVu Sans"));
            QVERIFY(window->font().pixelSize() <= 13 && window->font().pixelSize() >= 9);
        }
        QVERIFY(face.bold());
        for (const QWidget* widget : window->findChildren<QWidget*>()) {
            const QFontMetrics metrics(widget->font());
            int needed = 0;
            QString text;
            if (const auto* label = qobject_cast<const QLabel*>(widget)) {
                text = label->text();
                needed = metrics.horizontalAdvance(text);
                if (metrics.height() > label->height())
                    clipped.append(label->objectName() + QStringLiteral(" too low"));
            } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
                text = button->text();
                needed = metrics.horizontalAdvance(text) + (button->icon().isNull() ? 0 : 20) + 8;
            } else if (const auto* radio = qobject_cast<const QRadioButton*>(widget)) {
                text = radio->text();
                needed = metrics.horizontalAdvance(text) + 20;
            }
            if (needed > widget->width())
                clipped.append(QStringLiteral("%1 \"%2\": %3 px in %4")
                                   .arg(widget->objectName(), text)
                                   .arg(needed)
                                   .arg(widget->width()));
        }
    }
    // The counter stays clear of the back button, even at the advised limit.
    auto* memo = get<QPlainTextEdit>(DescriptionField);
    memo->setPlainText(QString(200, u'a'));
    if (get(CounterLabel)->geometry().right() >= get(BackButton[3])->x())
        clipped.append(QStringLiteral("the counter runs into «Назад»"));
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u'\n')));
}

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
