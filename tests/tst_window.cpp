// SPDX-License-Identifier: MIT
// The operator window as a user meets it: its layout, its lamps, its timer and
// its buttons, driven with real mouse clicks and key presses.

#include "Recorder.h"
#include "WidgetTestMain.h"
#include "sequencer/TickTimer.h"
#include "window/Lamp.h"
#include "window/Translations.h"
#include "window/frmPupitre.h"

#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

using pupitre::frmPupitre;
using pupitre::Lamp;
using pupitre::TickTimer;

namespace {

// The port is declared before the window because the window is built with a reference to it.
// Members are destroyed in reverse, so the window also goes first and its port outlives it.
struct Panel {
    Recorder port;
    frmPupitre window{port};

    QPushButton* button(const char* name) { return window.findChild<QPushButton*>(name); }
    // The timer is dereferenced unchecked, so the window must own a TickTimer named tmr from its
    // construction on: some tests read it before load().
    TickTimer& timer() const { return *window.findChild<TickTimer*>(QStringLiteral("tmr")); }

    // Started and on screen, with its timer stopped: only the test steps it.
    [[nodiscard]] bool showStill()
    {
        // load() makes the first write and starts the timer. The stop follows before this function
        // runs an event loop, so a test that uses it begins at lamp 0 with exactly one write.
        if (!window.load())
            return false;
        timer().stop();
        window.show();
        // Waiting for the window to be active, not merely exposed, matters to the tests that give
        // a button the focus and press keys.
        return QTest::qWaitForWindowActive(&window);
    }
    int period() const { return timer().interval(); }
    int litCount() const
    {
        int lit = 0;
        for (int i = 0; i < 3; ++i)
            lit += window.led(i).isLit();
        return lit;
    }
};

enum class Press { Mouse, Space, Enter };

// The key presses move the focus first, as a user would have to, so they also show that the button
// accepts it. A mouse click goes straight to the button.
void press(QPushButton* button, Press how)
{
    switch (how) {
    case Press::Mouse:
        QTest::mouseClick(button, Qt::LeftButton);
        break;
    case Press::Space:
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        break;
    case Press::Enter:
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        break;
    }
}

} // namespace

// This lets a Press travel through a test table as a QVariant, for addColumn and QFETCH. The macro
// specialises a Qt template, so it has to stand at global scope, after the unnamed namespace is
// closed.
Q_DECLARE_METATYPE(Press)

class tst_window : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls a slot whose name ends in _data first, then runs the slot of the same name
    // once per row. The two names must stay in step, or the rows are lost to the test.
    void controlsHaveTheirNamesPlacesAndCaptions_data();
    void controlsHaveTheirNamesPlacesAndCaptions();
    void controlsSitAsThePanelShowsThem();
    void windowIsFixedWithItsIconAndCaption();
    void focusStartsOnBackwardAndFollowsTheTabOrder();
    void startUpLightsTheLeftLampAndWritesOnce();
    void lampsPaintRoundInTheirColours();
    void lampsOnScreenMatchTheLayoutDrawnWhole();
    void lampsTellAssistiveTechnologyTheirState();
    void controlsHaveSpokenNames_data();
    void controlsHaveSpokenNames();
    void aSpanishUserReadsSpanishButThePanelKeepsItsCaptions();
    void timerStepsTheLampsAndThePort();
    void aStepRepaintsOnlyTheTwoLampsThatChange();
    void closingSendsNothing();
    void failedStartUpShowsNoWindow();
    void aStopDuringStartUpIsNoFailure();
    void closingOrFailingStopsThePortsWrites_data();
    void closingOrFailingStopsThePortsWrites();
    void failedTickIsReportedAndStopsTheSteps();

    void speedBounds_data();
    void speedBounds();
    void directionPressesNeverStep();
    void speedIsShownOnTheSpeedButtons_data();
    void speedIsShownOnTheSpeedButtons();
    void fastBackwardRunOnTheRealTimer();
};

// The three lamps share one object name, so their rows need the index to tell them apart. An index
// of -1 says that the name must be unique in the window.
void tst_window::controlsHaveTheirNamesPlacesAndCaptions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index"); // place in the Leds array, or -1
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("caption");

    const QString window = "frmPupitre";
    QTest::newRow("Frame1") << "Frame1" << -1 << window << "";
    QTest::newRow("Leds(0)") << "Leds" << 0 << "Frame1"
                             << "";
    QTest::newRow("Leds(1)") << "Leds" << 1 << "Frame1"
                             << "";
    QTest::newRow("Leds(2)") << "Leds" << 2 << "Frame1"
                             << "";
    QTest::newRow("Frame2") << "Frame2" << -1 << window << "";
    QTest::newRow("Label1") << "Label1" << -1 << "Frame2"
                            << "Sentido de giro";
    QTest::newRow("cmdIzq") << "cmdIzq" << -1 << "Frame2"
                            << "<<";
    QTest::newRow("cmdDer") << "cmdDer" << -1 << "Frame2"
                            << ">>";
    QTest::newRow("Frame3") << "Frame3" << -1 << window << "";
    QTest::newRow("Label2") << "Label2" << -1 << "Frame3"
                            << "Velocidad";
    QTest::newRow("cmdMas") << "cmdMas" << -1 << "Frame3"
                            << "+";
    QTest::newRow("cmdMen") << "cmdMen" << -1 << "Frame3"
                            << "-";
}

void tst_window::controlsHaveTheirNamesPlacesAndCaptions()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(QString, parent);
    QFETCH(QString, caption);

    Panel panel;
    // The search goes through all descendants and yields siblings in child order. Picking
    // found[index] therefore expects the lamps to be created in index order, which the checks of
    // index() and led() below confirm.
    const auto found = panel.window.findChildren<QWidget*>(name);
    QWidget* control = nullptr;
    if (index >= 0) {
        // A failed QCOMPARE leaves the test function at once, so the subscript below is reached
        // only when there are three entries.
        QCOMPARE(found.size(), 3); // one control array of three lamps
        control = found[index];
        QCOMPARE(static_cast<Lamp*>(control)->index(), index);
        QCOMPARE(control, &panel.window.led(index));
    } else {
        QCOMPARE(found.size(), 1);
        control = found[0];
    }
    QCOMPARE(control->parentWidget()->objectName(), parent);
    // Wholly inside its frame (or the window), clear of the frame's title and
    // border, and overlapping none of its neighbours.
    QVERIFY2(control->parentWidget()->contentsRect().contains(control->geometry()),
             qPrintable(name));
    // Only direct children are compared, since geometry() is relative to the parent and means
    // nothing across frames. Children that are not widgets become null in the cast and are
    // skipped.
    for (const QObject* other : control->parentWidget()->children()) {
        const auto* sibling = qobject_cast<const QWidget*>(other);
        if (sibling && sibling != control)
            QVERIFY2(!sibling->geometry().intersects(control->geometry()),
                     qPrintable(name + " overlaps " + sibling->objectName()));
    }
    // The caption column is compared only for labels and push buttons. Rows for other kinds of
    // control end with the placement checks.
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), caption);
        QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        QVERIFY(label->font().bold());
    }
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), caption);
        // The text must be strictly smaller than the button both ways, so a font change that clips
        // a caption fails here even if the button keeps its size.
        const QSize needs = QFontMetrics(button->font()).size(Qt::TextSingleLine, caption);
        QVERIFY2(needs.width() < button->width() && needs.height() < button->height(),
                 qPrintable(name));
    }
}

void tst_window::controlsSitAsThePanelShowsThem()
{
    // Where each control sits relative to the others: what a user sees of the
    // layout, whatever its exact numbers.
    Panel panel;
    // The rectangle is in the parent's coordinates, so the comparisons below stay between
    // siblings: frame with frame, or controls of one frame. The lookup is not checked, so a name
    // must exist.
    const auto at = [&panel](const char* name) {
        return panel.window.findChild<QWidget*>(name)->geometry();
    };
    // QRect::right() is the last column inside the box, so a strict comparison still lets boxes
    // touch: one at x 0 with width 25 ends at 24, and a neighbour starting at 25 passes.
    const auto lamp = [&panel](int i) {
        return panel.window.led(i).geometry();
    };
    // Lamps left to right by their index, alike, on one row.
    QVERIFY(lamp(0).right() < lamp(1).left() && lamp(1).right() < lamp(2).left());
    QCOMPARE(lamp(1).size(), lamp(0).size());
    QCOMPARE(lamp(2).size(), lamp(0).size());
    QCOMPARE(lamp(1).top(), lamp(0).top());
    QCOMPARE(lamp(2).top(), lamp(0).top());
    // The lamps above the direction buttons, the speed beside both.
    QVERIFY(at("Frame1").bottom() < at("Frame2").top());
    QVERIFY(at("Frame1").right() < at("Frame3").left());
    QVERIFY(at("Frame2").right() < at("Frame3").left());
    // "<<" left of ">>" under their caption; "+" above "-" under theirs.
    QVERIFY(at("cmdIzq").right() < at("cmdDer").left());
    QCOMPARE(at("cmdIzq").top(), at("cmdDer").top());
    QVERIFY(at("Label1").bottom() < at("cmdIzq").top());
    QVERIFY(at("cmdMas").bottom() < at("cmdMen").top());
    QCOMPARE(at("cmdMas").left(), at("cmdMen").left());
    QVERIFY(at("Label2").bottom() < at("cmdMas").top());
    // The speed buttons' signs are drawn large, the rest in the panel's face.
    const auto* mas = panel.button("cmdMas");
    QVERIFY(mas->font().pointSizeF() > 2 * panel.window.font().pointSizeF());
    QCOMPARE(panel.button("cmdIzq")->font().pointSizeF(), panel.window.font().pointSizeF());
}

void tst_window::windowIsFixedWithItsIconAndCaption()
{
    Panel panel;
    QCOMPARE(panel.window.objectName(), QString("frmPupitre"));
    QCOMPARE(panel.window.windowTitle(), QString("Pupitre"));
    // Equal size, minimum and maximum are what make the window fixed; a layout change has to
    // update all three expectations together.
    QCOMPARE(panel.window.size(), QSize(261, 155));
    QCOMPARE(panel.window.minimumSize(), QSize(261, 155));
    QCOMPARE(panel.window.maximumSize(), QSize(261, 155));
    // Drawn at each of the theme's sizes, not scaled from one.
    const QIcon icon = panel.window.windowIcon();
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // The list of sizes is checked as well as the pixmap, because QIcon scales a larger image
        // down on request: a 16 pixel pixmap alone would not prove that a 16 pixel drawing exists.
        QVERIFY2(icon.availableSizes().contains(QSize(size, size)),
                 qPrintable(QString::number(size)));
        QCOMPARE(icon.pixmap(QSize(size, size), 1.0).toImage().size(), QSize(size, size));
    }
    // A window manager offers no maximise button for a layout that cannot grow.
    const Qt::WindowFlags flags = panel.window.windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
}

void tst_window::focusStartsOnBackwardAndFollowsTheTabOrder()
{
    Panel panel;
    QVERIFY(panel.window.load());
    panel.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&panel.window));
    // A focus widget exists only while one of the application's windows is active, hence the wait
    // above.
    QCOMPARE(QApplication::focusWidget(), panel.button("cmdIzq"));
    // The list ends on the button that had the focus at the start, so four Tabs also prove that
    // the order closes into a ring.
    const QStringList order{"cmdDer", "cmdMas", "cmdMen", "cmdIzq"};
    for (const QString& next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), next);
    }
}

void tst_window::startUpLightsTheLeftLampAndWritesOnce()
{
    Panel panel;
    // Building the window must neither start the timer nor touch the port; both belong to load().
    QVERIFY(!panel.timer().isEnabled()); // no tick before start-up
    QVERIFY(panel.port.writes.empty());
    QVERIFY(panel.window.load());
    // A colour number holds red in its lowest byte, then green, then blue: 255 is pure red, 65535
    // (0xFFFF) is red plus green, so yellow, and 65280 (0xFF00) is green. 0xC0C0C0 is the grey of
    // an unlit lamp.
    QCOMPARE(panel.window.led(0).fillColor(), 255u);
    QCOMPARE(panel.window.led(1).fillColor(), 0xC0C0C0u);
    QCOMPARE(panel.window.led(2).fillColor(), 0xC0C0C0u);
    QCOMPARE(panel.period(), 300);
    QVERIFY(panel.timer().isTicking());
    // Direction 1 runs left to right and 2 right to left; the other tests pass the same numbers to
    // Mover().
    QCOMPARE(panel.window.sequencer().sentido(), std::int16_t(1));
    QCOMPARE(panel.port.writes.size(), std::size_t(1));
    QCOMPARE(panel.port.writes[0].address, std::uint16_t(0x378));
    QCOMPARE(panel.port.writes[0].value, std::uint8_t(0x01));
}

void tst_window::lampsPaintRoundInTheirColours()
{
    Panel panel;
    QVERIFY(panel.window.load());
    // grab() renders the window without showing it. The image is in device pixels, so each layout
    // point below is multiplied by the image's ratio before it is looked up.
    const QImage shot = panel.window.grab().toImage();
    // Setting this environment variable to a path keeps the picture for a person to look at; the
    // checks run the same without it.
    if (const QByteArray path = qgetenv("PUPITRE_SCREENSHOT"); !path.isEmpty())
        shot.save(QString::fromLocal8Bit(path));

    auto centre = [&](int i) {
        const QWidget& lamp = panel.window.led(i);
        return shot.pixelColor(lamp.mapTo(&panel.window, lamp.rect().center()) *
                               shot.devicePixelRatio());
    };
    QCOMPARE(centre(0), QColor(255, 0, 0)); // colour number 255 is red
    QCOMPARE(centre(1), QColor(192, 192, 192));
    QCOMPARE(centre(2), QColor(192, 192, 192));

    // A 25 x 19 box holds a circle of 19: the box's ends stay outside it.
    const QWidget& lamp = panel.window.led(0);
    // The circle leaves (25 - 19) / 2 = 3 columns free at each end of the box, so column 1 must
    // show the background.
    const QPoint leftEnd = lamp.mapTo(&panel.window, QPoint(1, lamp.height() / 2));
    QVERIFY(shot.pixelColor(leftEnd * shot.devicePixelRatio()) != QColor(255, 0, 0));
    // With a width of 25 this is column 12 - 7 = 5, just inside the circle, which starts at about
    // column 3. Together with the point above it pins the edge from both sides.
    const QPoint inside =
        lamp.mapTo(&panel.window, QPoint(lamp.width() / 2 - 7, lamp.height() / 2));
    QCOMPARE(shot.pixelColor(inside * shot.devicePixelRatio()), QColor(255, 0, 0));
}

void tst_window::lampsOnScreenMatchTheLayoutDrawnWhole()
{
    // A lamp repainted on screen by a step must look as the whole window drawn
    // afresh, at every scale factor (ctest runs this at 1.25 and 1.5 too),
    // where a pixel of the layout is not a whole number of device pixels.
    Panel onScreen;
    QVERIFY(onScreen.showStill());
    // The first full paint has to be over before the step. Otherwise the step's repaint would
    // merge into it and the partial repaint would not be tested.
    QTest::qWait(50);
    onScreen.window.Mover(1);
    QTest::qWait(50);
    const qreal ratio = onScreen.window.devicePixelRatioF();
    // Layout sizes are rounded to whole device pixels: at 1.25 the 261 x 155 window is 326.25 x
    // 193.75, so 326 x 194.
    const QSize native = (QSizeF(onScreen.window.size()) * ratio).toSize();
    // The offscreen screen hands back its backing store in device pixels.
    const QImage shown =
        onScreen.window.screen()
            ->grabWindow(onScreen.window.winId(), 0, 0, native.width(), native.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);

    // The reference window gets the same start and the same step, so both have lamp 1 lit, but it
    // is never shown and so is drawn in one go.
    Panel whole;
    QVERIFY(whole.window.load());
    whole.window.Mover(1);
    const QImage drawn = whole.window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Only with equal sizes does one rectangle cut the same pixels out of both images.
    QCOMPARE(drawn.size(), native);
    // The lamps' frame; elsewhere the shown window differs by its focus frame.
    const QRect frame = onScreen.window.findChild<QWidget*>("Frame1")->geometry();
    const QRect lamps((QPointF(frame.topLeft()) * ratio).toPoint(),
                      (QSizeF(frame.size()) * ratio).toSize());
    // A rectangle reaching past the grabbed image would be filled up by copy() and compared as if
    // it were a drawing, so the test is skipped instead.
    if (!QRect(QPoint(), shown.size()).contains(lamps))
        QSKIP("this screen's grab is cut to the window's size in layout pixels");
    QCOMPARE(shown.copy(lamps), drawn.copy(lamps));
}

void tst_window::lampsTellAssistiveTechnologyTheirState()
{
    Panel panel;
    QVERIFY(panel.window.load());
    const auto lamps = panel.window.findChildren<Lamp*>(QStringLiteral("Leds"));
    QCOMPARE(lamps.size(), 3);
    // The interface is asked for again on every call and its text is read then, so the same helper
    // sees the lamp's new state after a step.
    auto read = [&](int i) {
        return QAccessible::queryAccessibleInterface(lamps[i]);
    };
    auto name = [&](int i) {
        return read(i) ? read(i)->text(QAccessible::Name) : QString();
    };
    QVERIFY(read(0));
    // Qt's Linux bridge reads Graphic as "image"; Indicator would be "unknown".
    QCOMPARE(read(0)->role(), QAccessible::Graphic);
    QCOMPARE(name(0), QString("Lamp 1, red, lit"));
    QCOMPARE(name(1), QString("Lamp 2, off"));
    // Each call moves the light one lamp to the right, so the two steps in this test visit the
    // second and third lamps and every lit name is heard once.
    panel.window.Mover(1);
    QCOMPARE(name(0), QString("Lamp 1, off"));
    QCOMPARE(name(1), QString("Lamp 2, yellow, lit"));
    panel.window.Mover(1);
    QCOMPARE(name(2), QString("Lamp 3, green, lit"));
}

void tst_window::controlsHaveSpokenNames_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("describes"); // a part of the description

    QTest::newRow("lamps") << "Frame1" << QAccessible::Grouping << "Lamps"
                           << "";
    // These two frames are spoken with the same words as the caption label inside them, so
    // changing a caption means changing the frame's name too.
    QTest::newRow("direction") << "Frame2" << QAccessible::Grouping << "Sentido de giro"
                               << "";
    QTest::newRow("speed") << "Frame3" << QAccessible::Grouping << "Velocidad"
                           << "";
    // The colours are listed in the order the lamps light: backwards from red the cycle wraps to
    // green, then yellow, as the bytes 0x01, 0x04, 0x02 do.
    QTest::newRow("<<") << "cmdIzq" << QAccessible::Button << "Right to left"
                        << "red, green, yellow";
    QTest::newRow(">>") << "cmdDer" << QAccessible::Button << "Left to right"
                        << "red, yellow, green";
    QTest::newRow("+") << "cmdMas" << QAccessible::Button << "Faster"
                       << "Shortens the step by 20 ms";
    QTest::newRow("-") << "cmdMen" << QAccessible::Button << "Slower"
                       << "Lengthens the step by 20 ms";
}

void tst_window::controlsHaveSpokenNames()
{
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QFETCH(QString, describes);
    Panel panel;
    QVERIFY(panel.window.load());
    QAccessibleInterface* a =
        QAccessible::queryAccessibleInterface(panel.window.findChild<QWidget*>(control));
    QVERIFY(a);
    QCOMPARE(a->role(), role);
    QCOMPARE(a->text(QAccessible::Name), name);
    QVERIFY2(a->text(QAccessible::Description).contains(describes),
             qPrintable(a->text(QAccessible::Description)));
}

void tst_window::aSpanishUserReadsSpanishButThePanelKeepsItsCaptions()
{
    // A default-built QLocale copies the current default, so this keeps the value to put back
    // afterwards.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    // The locale must be set before this call and the panel built after it, so that the window's
    // texts are made with the Spanish translator already in place.
    pupitre::installTranslations(*qApp);
    // The guard runs even when a check leaves the function early; otherwise Spanish would leak
    // into the tests that follow. Being declared before the panel, it runs after the panel is
    // destroyed.
    auto restore = qScopeGuard([&] {
        // This finds the translators as children of the application. The list is a snapshot, so
        // deleting them while walking it is sound.
        for (auto* translator : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
        QLocale::setDefault(before);
    });

    Panel panel;
    QVERIFY(panel.window.load());
    QCOMPARE(panel.window.findChild<QLabel*>("Label1")->text(), QString("Sentido de giro"));
    QCOMPARE(panel.window.findChild<QLabel*>("Label2")->text(), QString("Velocidad"));
    QCOMPARE(panel.button("cmdIzq")->text(), QString("<<"));
    auto spoken = [](QObject* object) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(object);
        return a ? a->text(QAccessible::Name) : QString();
    };
    QCOMPARE(spoken(panel.button("cmdIzq")), QString("De derecha a izquierda"));
    QCOMPARE(spoken(panel.button("cmdMas")), QString("Más rápido"));
    QCOMPARE(spoken(panel.window.findChildren<Lamp*>("Leds").at(0)),
             QString("Lámpara 1, roja, encendida"));
    // The current step is part of the translated tooltip, so this also checks that the number is
    // filled into the Spanish sentence.
    QVERIFY2(panel.button("cmdMen")->toolTip().contains("ahora 300 ms"),
             qPrintable(panel.button("cmdMen")->toolTip()));
}

void tst_window::timerStepsTheLampsAndThePort()
{
    Panel panel;
    QVERIFY(panel.window.load());
    QSignalSpy ticks(&panel.timer(), &TickTimer::timeout);
    // The first tick is due after 300 ms; the long limit only leaves room for a busy machine.
    QVERIFY(ticks.wait(3000));
    QCOMPARE(panel.window.led(0).fillColor(), 0xC0C0C0u);
    QCOMPARE(panel.window.led(1).fillColor(), 65535u);
    // One write comes from load() and one from the tick. The wait returns at the first tick, well
    // before the next one is due.
    QCOMPARE(panel.port.writes.size(), std::size_t(2));
    QCOMPARE(panel.port.writes[1].value, std::uint8_t(0x02));
    // The bound is 1 ms under the 300 ms period, to allow for timer rounding. There is no upper
    // bound, since a loaded machine may deliver the tick late.
    QVERIFY(panel.port.writes[1].atNs - panel.port.writes[0].atNs >= 299'000'000);
}

namespace {
// Notes the region of every paint event in a window, in window coordinates.
struct PaintLog : QObject {
    QWidget* window;
    std::vector<std::pair<QString, QRegion>> painted;
    // The filter goes on the window and on the children it has now; a widget created later would
    // paint unrecorded.
    explicit PaintLog(QWidget* w)
        : window(w)
    {
        window->installEventFilter(this);
        for (auto* child : window->findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* widget = static_cast<QWidget*>(object);
            // A paint region is in the widget's own coordinates. Adding the widget's origin in the
            // window makes the regions of different widgets comparable.
            const QRegion region = static_cast<QPaintEvent*>(event)->region();
            painted.push_back(
                {widget->objectName(), region.translated(widget->mapTo(window, QPoint()))});
        }
        // Returning false lets the event go on, so watching does not stop the painting.
        return false;
    }
};
} // namespace

void tst_window::aStepRepaintsOnlyTheTwoLampsThatChange()
{
    Panel panel;
    QVERIFY(panel.showStill());
    QTest::qWait(50);

    // The log starts after the first paint has settled, so it holds only what the step causes. It
    // is declared after the panel and so is destroyed before it.
    PaintLog log(&panel.window);
    panel.window.Mover(1);
    QTest::qWait(50);

    auto box = [&](int i) {
        const QWidget& lamp = panel.window.led(i);
        return QRegion(QRect(lamp.mapTo(&panel.window, QPoint()), lamp.size()));
    };
    // The step moves the light from lamp 0 to lamp 1, so these two boxes are the whole area
    // allowed to change.
    const QRegion changed = box(0) + box(1);
    QStringList painted;
    for (const auto& [name, region] : log.painted) {
        // Subtracting the allowed area must leave nothing. This holds for the frame and the window
        // too, which may paint only the background beneath the two lamps.
        QVERIFY2((region - changed).isEmpty(), qPrintable(name));
        painted << name;
    }
    // Their frame paints the background under them, and nothing else moves.
    QCOMPARE(painted.count("Leds"), 2);
}

void tst_window::closingSendsNothing()
{
    Panel panel;
    QVERIFY(panel.window.load());
    panel.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel.window));
    QTest::mouseClick(panel.button("cmdMas"), Qt::LeftButton); // right after a speed change
    panel.window.close();
    // After one press of "+" the period is 280 ms, so 700 ms would see two ticks (at 280 and 560)
    // if the timer still ran.
    QTest::qWait(700);
    QCOMPARE(panel.port.writes.size(), std::size_t(1));
    QCOMPARE(panel.window.led(0).fillColor(), 255u);
}

void tst_window::failedStartUpShowsNoWindow()
{
    Panel panel;
    // failAfter is the number of writes that succeed before one fails: 0 fails the write in
    // load(), 1 lets load() pass and fails the first tick, and -1 is used where no write is to
    // fail.
    panel.port.failAfter = 0;
    QVERIFY(!panel.window.load());
    QVERIFY(panel.window.hasFailed());
    QVERIFY(!panel.window.isVisible());
    QVERIFY(!panel.timer().isEnabled());
    QCOMPARE(panel.window.led(0).fillColor(), 255u); // the lamp was lit before the write failed
}

void tst_window::aStopDuringStartUpIsNoFailure()
{
    Panel panel;
    // The stop is thrown from inside the first write, so load() returns false as it does for a
    // real error; only hasFailed() tells the two apart.
    panel.port.onWrite = [] {
        throw pupitre::StopRequested();
    };
    QVERIFY(!panel.window.load());
    QVERIFY(!panel.window.hasFailed()); // no message, status 0
    QVERIFY(!panel.window.isVisible());
    QVERIFY(!panel.timer().isEnabled());
    QVERIFY(panel.port.writes.empty());
}

void tst_window::closingOrFailingStopsThePortsWrites_data()
{
    QTest::addColumn<bool>("failing");
    QTest::newRow("the window closed") << false;
    QTest::newRow("a step failed") << true;
}

void tst_window::closingOrFailingStopsThePortsWrites()
{
    // A port that writes on a thread of its own may still hold a byte waiting
    // its turn: the window tells it that nothing more is to go out.
    QFETCH(bool, failing);
    Panel panel;
    panel.port.failAfter = failing ? 1 : -1;
    QVERIFY(panel.window.load());
    // A successful start must not stop the port, or the count below would prove nothing about
    // closing or failing.
    QCOMPARE(panel.port.stops, 0);
    if (failing)
        QTRY_VERIFY_WITH_TIMEOUT(panel.window.hasFailed(), 3000); // at the first tick
    else
        panel.window.close();
    // Only a lower bound is asked for, so stopping more than once on the way out is allowed.
    QVERIFY(panel.port.stops >= 1);
}

void tst_window::failedTickIsReportedAndStopsTheSteps()
{
    Panel panel;
    panel.port.failAfter = 1;
    QVERIFY(panel.window.load());
    QSignalSpy ticks(&panel.timer(), &TickTimer::timeout);
    QVERIFY(ticks.wait(3000));
    QVERIFY(panel.window.hasFailed());
    QVERIFY(!panel.timer().isEnabled());
    // Here the wait has to time out: 700 ms is more than two periods of 300 ms, so a timer that
    // was restarted would be caught.
    QVERIFY(!ticks.wait(700));
}

void tst_window::speedBounds_data()
{
    // The rule itself, row by row, is tst_sequencer::speedRules; these rows
    // show that every way of pressing reaches it and that the timer keeps it.
    QTest::addColumn<QString>("presses"); // '+' and '-', in order
    QTest::addColumn<Press>("how");
    QTest::addColumn<int>("period");

    QTest::newRow("+ by mouse") << "+" << Press::Mouse << 280;
    QTest::newRow("- by mouse") << "-" << Press::Mouse << 320;
    // From 300 ms, three presses down and one up give 300 - 60 + 20 = 260; the next row mirrors it
    // with 300 + 60 - 20 = 340.
    QTest::newRow("Space on the focused button") << "+++-" << Press::Space << 260;
    QTest::newRow("Enter on the focused button") << "---+" << Press::Enter << 340;
    // The floor of 20 is reached after 14 presses, as 300 - 14 * 20 = 20; the remaining 16 must
    // change nothing.
    QTest::newRow("Enter held past the floor") << QString(30, '+') << Press::Enter << 20;
    // The ceiling of 5000 is reached after 235 presses, as 300 + 235 * 20 = 5000; the last 5 must
    // change nothing.
    QTest::newRow("clicks past the ceiling") << QString(240, '-') << Press::Mouse << 5000;
}

void tst_window::speedBounds()
{
    QFETCH(QString, presses);
    QFETCH(Press, how);
    QFETCH(int, period);
    Panel panel;
    QVERIFY(panel.showStill()); // only the buttons move the period here
    for (QChar c : presses) {
        press(panel.button(c == '+' ? "cmdMas" : "cmdMen"), how);
        // The range is checked after each press, so a value that overshoots a bound and is later
        // brought back still fails.
        QVERIFY(panel.period() >= 20 && panel.period() <= 5000 && panel.period() % 20 == 0);
    }
    QCOMPARE(panel.period(), period);
    QCOMPARE(panel.port.writes.size(), std::size_t(1)); // speed presses write nothing
    QCOMPARE(panel.window.sequencer().pos(), std::int16_t(0));
}

void tst_window::directionPressesNeverStep()
{
    Panel panel;
    QVERIFY(panel.showStill());
    for (int i = 0; i < 20; ++i) {
        // The presses alternate between mouse and Space, so repeating the direction already set is
        // tried both ways.
        press(panel.button("cmdDer"), i % 2 ? Press::Space : Press::Mouse);
        QCOMPARE(panel.window.sequencer().sentido(), std::int16_t(1));
    }
    for (int i = 0; i < 20; ++i)
        press(panel.button("cmdIzq"), Press::Enter);
    QCOMPARE(panel.window.sequencer().sentido(), std::int16_t(2));
    QCOMPARE(panel.port.writes.size(), std::size_t(1));
    QCOMPARE(panel.window.sequencer().pos(), std::int16_t(0));
    QCOMPARE(panel.window.led(0).fillColor(), 255u);
    QCOMPARE(panel.litCount(), 1);

    // "<<" before the first tick: that tick lights the green lamp.
    panel.window.Mover(std::uint8_t(panel.window.sequencer().sentido()));
    // Going backwards from position 0 wraps to the last lamp, position 2, whose byte is 0x04: one
    // bit per lamp, the lowest for the leftmost.
    QCOMPARE(panel.window.led(2).fillColor(), 65280u);
    QCOMPARE(panel.port.writes.back().value, std::uint8_t(0x04));
}

void tst_window::speedIsShownOnTheSpeedButtons_data()
{
    QTest::addColumn<QString>("presses");
    QTest::addColumn<QString>("now");
    QTest::newRow("at start-up") << ""
                                 << "now 300 ms";
    QTest::newRow("after +") << "+"
                             << "now 280 ms";
    QTest::newRow("after -") << "-"
                             << "now 320 ms";
}

void tst_window::speedIsShownOnTheSpeedButtons()
{
    // The tooltip shows the step as it is now, and a screen reader says the same.
    QFETCH(QString, presses);
    QFETCH(QString, now);
    Panel panel;
    QVERIFY(panel.showStill());
    for (QChar c : presses)
        QTest::mouseClick(panel.button(c == '+' ? "cmdMas" : "cmdMen"), Qt::LeftButton);
    for (const char* name : {"cmdMas", "cmdMen"}) {
        QPushButton* button = panel.button(name);
        QVERIFY2(button->toolTip().contains(now), qPrintable(button->toolTip()));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
        QVERIFY(a);
        // The description must equal the whole tooltip, so a speed change that updates only one of
        // them fails.
        QCOMPARE(a->text(QAccessible::Description), button->toolTip());
    }
}

void tst_window::fastBackwardRunOnTheRealTimer()
{
    Panel panel;
    QVERIFY(panel.window.load());
    panel.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel.window));
    // It takes 14 presses to get from 300 to 20. The loop relies on the floor being exactly 20;
    // with a higher floor it would not end.
    while (panel.period() > 20)
        QTest::mouseClick(panel.button("cmdMas"), Qt::LeftButton);
    QTest::mouseClick(panel.button("cmdIzq"), Qt::LeftButton);
    // This is the index of the first write made after the click on "<<"; the ones before it may
    // have gone forwards and are not judged.
    const std::size_t from = panel.port.writes.size();

    QElapsedTimer clock;
    clock.start();
    // Forty steps of 20 ms need about 0.8 s. The 20 s limit only ends the loop if the timer
    // stalls, and the check after it then fails.
    while (panel.port.writes.size() < from + 40 && clock.elapsed() < 20000)
        QTest::qWait(10);
    QVERIFY(panel.port.writes.size() >= from + 40);

    // From the first tick after "<<", every byte is the one before it in the cycle.
    const std::map<std::uint8_t, std::uint8_t> before{{0x01, 0x04}, {0x04, 0x02}, {0x02, 0x01}};
    // Looking one entry back is valid even at the start, because load() has already written once
    // and so from is at least 1.
    for (std::size_t i = from; i < panel.port.writes.size(); ++i)
        QCOMPARE(panel.port.writes[i].value, before.at(panel.port.writes[i - 1].value));
    // The measure starts at the second write after the click. From index from + 1 to the last
    // there are size - from - 2 intervals: 38 when exactly 40 writes were added, so the division
    // below is never by zero.
    const qint64 span = panel.port.writes.back().atNs - panel.port.writes[from + 1].atNs;
    const auto steps = qint64(panel.port.writes.size() - from - 2);
    // The mean may be far above 20 ms on a slow machine, but has to stay under half the starting
    // period of 300 ms, which shows that the faster speed reached the running timer.
    QVERIFY2(span / steps < 150'000'000, qPrintable(QString::number(span / steps)));
}

PUPITRE_WIDGET_TEST_MAIN(tst_window)
#include "tst_window.moc"
