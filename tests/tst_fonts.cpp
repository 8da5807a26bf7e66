// SPDX-License-Identifier: MIT
// The panel's captions on a machine without its faces and without the
// stand-ins that share their metrics: fontconfig is told to hide them, so the
// fallback face (DejaVu Sans, wider) is what draws the captions.

#include "Recorder.h"
#include "window/frmPupitre.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Families whose widths the layout was drawn with, or that stand in for them.
const QStringList kHidden{"Tahoma", "MS Sans Serif", "Liberation Sans", "Arial"};

// The system's configuration, less the hidden families. Fontconfig reads it at
// its first use, so it must be in place before the application starts.
bool hideStandIns(const QTemporaryDir& dir)
{
    QFile conf(dir.filePath("fonts.conf"));
    if (!conf.open(QIODevice::WriteOnly))
        return false;
    QByteArray rejected;
    for (const QString& family : kHidden)
        rejected += "<pattern><patelt name=\"family\"><string>" + family.toUtf8() +
                    "</string></patelt></pattern>";
    conf.write(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
        "<fontconfig><cachedir>" +
        dir.filePath("cache").toUtf8() +
        "</cachedir><include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>"
        "<selectfont><rejectfont>" +
        rejected + "</rejectfont></selectfont></fontconfig>\n");
    return conf.flush();
}

} // namespace

class tst_fonts : public QObject {
    Q_OBJECT

private slots:
    void theStandInsAreHidden();
    void captionsFitTheirBoxes_data();
    void captionsFitTheirBoxes();
};

void tst_fonts::theStandInsAreHidden()
{
    Recorder port;
    pupitre::frmPupitre window(port);
    const QString used = QFontInfo(window.findChild<QLabel*>("Label1")->font()).family();
    // Otherwise the test below proves nothing about other machines.
    QVERIFY2(!kHidden.contains(used), qPrintable(used));
}

void tst_fonts::captionsFitTheirBoxes_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Sentido de giro") << "Label1";
    QTest::newRow("Velocidad") << "Label2";
}

void tst_fonts::captionsFitTheirBoxes()
{
    QFETCH(QString, name);
    Recorder port;
    pupitre::frmPupitre window(port);
    const auto* label = window.findChild<QLabel*>(name);
    QVERIFY(label);
    const qreal needs = QFontMetricsF(label->font()).horizontalAdvance(label->text());
    QVERIFY2(needs <= label->contentsRect().width(),
             qPrintable(QStringLiteral("%1 needs %2 px of %3 in %4 %5 pt")
                            .arg(label->text())
                            .arg(needs)
                            .arg(label->contentsRect().width())
                            .arg(QFontInfo(label->font()).family())
                            .arg(label->font().pointSizeF())));
    QVERIFY(QFontMetricsF(label->font()).height() <= label->contentsRect().height() + 1);
}

int main(int argc, char* argv[])
{
    QTemporaryDir dir;
    if (!dir.isValid() || !hideStandIns(dir)) {
        std::fprintf(stderr, "tst_fonts: cannot write a fontconfig file\n");
        return 1;
    }
    qputenv("FONTCONFIG_FILE", dir.filePath("fonts.conf").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tst_fonts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fonts.moc"
