#include "Unit1.h"
#include "Unit2.h"
#include "modal.h"
#include "testfiles.h"
#include "toolkit/application.h"
#include "toolkit/palette.h"
#include "toolkit/pictures.h"
#include "toolkit/style.h"
#include "toolkit/urllabel.h"
#include "wizarddriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace controls;
using namespace velmarin;

namespace {

QImage pngImage(const QString& path)
{
    return QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QString scaledSource(QString path, int scale)
{
    if (scale > 1)
        path.insert(path.lastIndexOf(u'.'), QStringLiteral("@%1x").arg(scale));
    return path;
}

// The strongest contrast of a pixel of the area against every one of the colours.
qreal strongestContrast(const QImage& image, const QRect& area, const QList<QColor>& against)
{
    qreal strongest = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            qreal weakest = 21;
            for (const QColor& c : against)
                weakest = qMin(weakest, contrastRatio(image.pixelColor(x, y), c));
            strongest = qMax(strongest, weakest);
        }
    }
    return strongest;
}

// The strongest contrast between the same pixels of two images of the area.
qreal strongestChange(const QImage& a, const QImage& b, const QRect& area)
{
    qreal strongest = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            strongest = qMax(strongest, contrastRatio(a.pixelColor(x, y), b.pixelColor(x, y)));
    }
    return strongest;
}

QPalette paletteOf(const QColor& window, const QColor& text, const QColor& base,
                   const QColor& highlight)
{
    QPalette palette(window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, base);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, base);
    return palette;
}

// The palette the window draws with where the desktop sets none, Fusion's own, and three that
// desktops set.
void addPalettes()
{
    QTest::addColumn<QPalette>("palette");

    QTest::newRow("light") << QApplication::palette();
    QTest::newRow("dark") << paletteOf(QColor(0x32, 0x32, 0x32), QColor(0xf0, 0xf0, 0xf0),
                                       QColor(0x24, 0x24, 0x24), QColor(0x30, 0x8c, 0xc6));
    QTest::newRow("black, high contrast")
        << paletteOf(Qt::black, Qt::white, Qt::black, QColor(0x1a, 0xeb, 0xff));
    // Fields darker than the window they stand on.
    QTest::newRow("grey fields on white")
        << paletteOf(Qt::white, Qt::black, QColor(0xe0, 0xe0, 0xe0), QColor(0x30, 0x8c, 0xc6));
}

QRect inPixels(const QRect& area, qreal ratio)
{
    return QRect((QPointF(area.topLeft()) * ratio).toPoint(),
                 (QSizeF(area.size()) * ratio).toSize());
}

QImage shot(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void picturesMatchThePixelRatio();
    void picturesHaveSourcesAtEachRatio();
    void windowIconHasEverySize();

    void contrastRatiosAreTheKnownOnes_data();
    void contrastRatiosAreTheKnownOnes();
    void linksStayReadable_data();
    void linksStayReadable();
    void edgesStandOut_data();
    void edgesStandOut();
    void insideTheEdgesIsFusion_data();
    void insideTheEdgesIsFusion();

private:
    void startAt(int page);
    template <class T = QWidget> T* get(const char* name) { return control<T>(*m_form, name); }

    QTemporaryDir m_dir;
    QString m_page;
    std::unique_ptr<TForm1> m_form;
};

void TestPictures::initTestCase()
{
    setupApplication(*qApp, QStringLiteral("Velmarin 1.0"));
    guardAgainstUnexpectedDialogs();
    m_page = m_dir.filePath(QStringLiteral("my page.htm"));
    QVERIFY(writeBytes(m_page, "<html><body>text</body></html>"));
}

void TestPictures::init()
{
    m_form = std::make_unique<TForm1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void TestPictures::cleanup()
{
    const QStringList unexpected = unexpectedDialogs();
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u'\n')));
    m_form.reset();
}

void TestPictures::startAt(int page)
{
    get<QLineEdit>(PathField)->setText(m_page);
    QVERIFY(forwardTo(*m_form, page));
}

void TestPictures::picturesMatchThePixelRatio()
{
    // Run at the screen's ratio: 1 normally, 2 where the test runs scaled.
    const qreal ratio = qApp->devicePixelRatio();
    const int scale = qRound(ratio);
    QCOMPARE(ratio, qreal(scale));
    QStringList wrong;
    const QList<QWidget*> windows{m_form.get(), m_form->AboutBox};
    for (QWidget* window : windows) {
        for (const QWidget* widget : window->findChildren<QWidget*>()) {
            const QString path = widget->property("picture").toString();
            if (path.isEmpty())
                continue;
            const QImage source = pngImage(scaledSource(path, scale));
            const QSize size = pngImage(path).size();
            QPixmap shown;
            if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
                shown = button->icon().pixmap(button->iconSize(), ratio);
            else if (const auto* label = qobject_cast<const QLabel*>(widget))
                shown = label->pixmap();
            if (shown.size() != size * scale || shown.devicePixelRatio() != ratio ||
                shown.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) != source)
                wrong.append(QStringLiteral("%1 %2: %3x%4 at %5")
                                 .arg(widget->objectName(), path)
                                 .arg(shown.width())
                                 .arg(shown.height())
                                 .arg(shown.devicePixelRatio()));
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));

    // The About box's icon is drawn as it is, not stretched.
    auto* icon = control<QLabel>(*m_form->AboutBox, "ProgramIcon");
    QVERIFY(!icon->hasScaledContents());
    QCOMPARE(icon->pixmap().deviceIndependentSize().toSize(), icon->size());
}

void TestPictures::picturesHaveSourcesAtEachRatio()
{
    for (const char* name :
         {"side", "next", "back", "newpage", "folder", "apply", "done", "programicon"}) {
        const QString path = QStringLiteral(":/images/%1.png").arg(QLatin1String(name));
        const QSize size = pngImage(path).size();
        for (int scale = 2; scale <= 3; ++scale) {
            const QImage source = pngImage(scaledSource(path, scale));
            QCOMPARE(source.size(), size * scale);
            const QPixmap pixmap = picture(path, scale);
            QCOMPARE(pixmap.devicePixelRatio(), qreal(scale));
            QCOMPARE(pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), source);
        }
        // A ratio between sources, from the larger one.
        const QPixmap between = picture(path, 1.5);
        QCOMPARE(between.devicePixelRatio(), 1.5);
        QCOMPARE(between.deviceIndependentSize().toSize(), size);
    }
}

void TestPictures::windowIconHasEverySize()
{
    const QIcon icon = programIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        const QImage drawn =
            icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(drawn, pngImage(QStringLiteral(":/images/icons/velmarin-%1.png").arg(size)));
    }
    // Between sizes, from the next larger one.
    QCOMPARE(icon.pixmap(40, 40).size(), QSize(40, 40));
    QCOMPARE(icon.pixmap(QSize(16, 16), 2.0).size(), QSize(32, 32));
}

void TestPictures::contrastRatiosAreTheKnownOnes_data()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<qreal>("ratio");

    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("one colour") << QColor(0x80, 0x80, 0x80) << QColor(0x80, 0x80, 0x80) << 1.0;
    QTest::newRow("#767676 on white, the lightest grey at 4.5")
        << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
    QTest::newRow("#777777 on white, just below it")
        << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
    QTest::newRow("#595959 on white, about 7")
        << QColor(0x59, 0x59, 0x59) << QColor(Qt::white) << 7.00;
    QTest::newRow("blue on white") << QColor(Qt::blue) << QColor(Qt::white) << 8.59;
    QTest::newRow("red on white") << QColor(Qt::red) << QColor(Qt::white) << 4.00;
    QTest::newRow("blue on black") << QColor(Qt::blue) << QColor(Qt::black) << 2.44;
}

void TestPictures::contrastRatiosAreTheKnownOnes()
{
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    QFETCH(qreal, ratio);
    const qreal found = contrastRatio(text, background);
    QVERIFY2(qAbs(found - ratio) < 0.005, qPrintable(QString::number(found)));
}

void TestPictures::linksStayReadable_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<bool>("dark");

    QTest::newRow("light grey") << QColor(0xef, 0xef, 0xef) << false;
    QTest::newRow("white") << QColor(Qt::white) << false;
    QTest::newRow("dark grey") << QColor(0x35, 0x35, 0x35) << true;
    QTest::newRow("Adwaita dark") << QColor(0x24, 0x24, 0x24) << true;
    QTest::newRow("black") << QColor(Qt::black) << true;
    QTest::newRow("mid grey") << QColor(0x60, 0x60, 0x60) << true;
    QTest::newRow("dark blue") << QColor(0x10, 0x18, 0x40) << true;
}

void TestPictures::linksStayReadable()
{
    QFETCH(QColor, window);
    QFETCH(bool, dark);

    TAboutBox* about = m_form->AboutBox;
    QPalette palette = about->palette();
    palette.setColor(QPalette::Window, window);
    about->setPalette(palette);
    auto* mail = control<LinkLabel>(*about, MailLink);
    auto* web = control<UrlLabel>(*about, WebLink);

    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QEvent leave(QEvent::Leave);
    const QColor blue = web->textColor();
    QApplication::sendEvent(web, &enter);
    const QColor red = web->textColor();
    QApplication::sendEvent(web, &leave);
    const QColor text = mail->palette().color(QPalette::WindowText);

    if (!dark) {
        QCOMPARE(text, QColor(Qt::blue));
        QCOMPARE(blue, QColor(Qt::blue));
        QCOMPARE(red, QColor(Qt::red));
        QCOMPARE(web->shadowColor(), palette.color(QPalette::Disabled, QPalette::WindowText));
        return;
    }
    for (const QColor& c : {text, blue, red})
        QVERIFY2(contrastRatio(c, window) >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3")
                                                                 .arg(c.name(), window.name())
                                                                 .arg(contrastRatio(c, window))));
    QCOMPARE(text, blue);
    // Still a blue and a red, made lighter where they had to be.
    QVERIFY(blue.blue() == 255 && blue.red() == blue.green() && blue.red() > 0);
    QVERIFY(red.red() == 255 && red.green() == red.blue());
    // The shadow shows on the background, and sits farther from the text than the background.
    const QColor shadow = web->shadowColor();
    QVERIFY(shadow != window || window == QColor(Qt::black));
    QVERIFY(contrastRatio(blue, shadow) >= contrastRatio(blue, window));
}

void TestPictures::edgesStandOut_data()
{
    addPalettes();
}

void TestPictures::edgesStandOut()
{
    QFETCH(QPalette, palette);

    m_form->setPalette(palette);
    // The focus is marked where it moved by keyboard, as after Tab.
    m_form->setAttribute(Qt::WA_KeyboardFocusChange);
    const QList<QColor> around{palette.color(QPalette::Window), palette.color(QPalette::Base)};
    QStringList weak;
    const auto expect = [&](const char* what, qreal ratio) {
        if (ratio < 3)
            weak.append(
                QStringLiteral("%1: %2 : 1").arg(QLatin1String(what)).arg(ratio, 0, 'f', 2));
    };
    // A control's left edge, half its height.
    const auto edge = [](const QImage& image) {
        return inPixels(QRect(0, image.deviceIndependentSize().height() / 3, 2,
                              image.deviceIndependentSize().height() / 3),
                        image.devicePixelRatio());
    };
    const auto focused = [](QWidget* widget) {
        widget->setFocus(Qt::TabFocusReason);
        return shot(widget);
    };
    const auto border = [&](const char* what, const char* name) {
        const QImage image = shot(get(name));
        expect(what, strongestContrast(image, edge(image), around));
    };

    startAt(4);
    border("editor border", KeywordsField);

    QVERIFY(forwardTo(*m_form, 5));
    auto* radio = get<QRadioButton>(NoindexNofollowOption);
    QVERIFY(!radio->isChecked() && !radio->hasFocus());
    QStyleOptionButton option;
    option.initFrom(radio);
    const QRect circle =
        radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
    const QImage circleAlone = shot(radio);
    const QRect ring = inPixels(circle, circleAlone.devicePixelRatio());
    expect("radio circle", strongestContrast(circleAlone, ring, around));
    // Its circle and the frame around its text.
    expect("focus on a choice", strongestChange(circleAlone, focused(radio), circleAlone.rect()));

    QVERIFY(forwardTo(*m_form, 6));
    QWidget* field = get(ReplyToField);
    const QImage fieldAlone = shot(field);
    expect("field border", strongestContrast(fieldAlone, edge(fieldAlone), around));
    const QImage fieldFocused = focused(field);
    expect("focus ring", strongestContrast(fieldFocused, edge(fieldFocused), around));
    expect("focus ring against the border",
           strongestChange(fieldAlone, fieldFocused, edge(fieldAlone)));
    QWidget* button = get(ForwardButton[6]);
    const QImage buttonAlone = shot(button);
    expect("focus on a button", strongestChange(buttonAlone, focused(button), edge(buttonAlone)));

    QVERIFY(forwardTo(*m_form, 11));
    border("preview border", PreviewField);
    QVERIFY(apply(*m_form));
    border("page view border", WrittenPageView);

    QVERIFY2(weak.isEmpty(), qPrintable(weak.join(u'\n')));
}

void TestPictures::insideTheEdgesIsFusion_data()
{
    addPalettes();
}

void TestPictures::insideTheEdgesIsFusion()
{
    QFETCH(QPalette, palette);

    QVERIFY(qobject_cast<ContrastStyle*>(qApp->style()));
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    const auto drawn = [](const QStyle* style, QStyle::PrimitiveElement element,
                          const QStyleOption& option) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(option.palette.color(QPalette::Window));
        QPainter painter(&image);
        style->drawPrimitive(element, &option, &painter);
        return image;
    };
    QStyleOptionButton button;
    QStyleOptionFrame frame;
    frame.lineWidth = 1;
    QStyleOptionFocusRect focusRect;
    const QRect box(2, 2, 30, 20);
    const QRect circle(2, 2, 14, 14);
    struct Part
    {
        QStyle::PrimitiveElement element;
        QStyleOption* option;
        QRect rect;
        // Inside the edge: what lies this far in from the rect.
        int in;
    };
    const QList<Part> parts{{QStyle::PE_IndicatorRadioButton, &button, circle, 4},
                            {QStyle::PE_PanelButtonCommand, &button, box, 2},
                            {QStyle::PE_FrameLineEdit, &frame, box, 2},
                            {QStyle::PE_Frame, &frame, box, 2},
                            {QStyle::PE_FrameFocusRect, &focusRect, box, 2}};
    const QStyle::State focus = QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    QStringList changed;
    for (const Part& part : parts) {
        for (const QStyle::State state :
             {QStyle::State(QStyle::State_Enabled), QStyle::State_Enabled | focus,
              QStyle::State_Enabled | QStyle::State_On,
              QStyle::State_Enabled | QStyle::State_Sunken}) {
            part.option->rect = part.rect;
            part.option->palette = palette;
            part.option->state = state;
            const QImage ours = drawn(qApp->style(), part.element, *part.option);
            const QImage fusions = drawn(fusion.get(), part.element, *part.option);
            const QRect inside = part.rect.adjusted(part.in, part.in, -part.in, -part.in);
            if (ours.copy(inside) != fusions.copy(inside))
                changed.append(QStringLiteral("element %1, state %2")
                                   .arg(int(part.element))
                                   .arg(int(state), 0, 16));
        }
    }
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
