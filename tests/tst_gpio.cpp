// SPDX-License-Identifier: MIT
// The GPIO port without a GPIO chip: how a byte becomes line values, and every
// way of naming something that is no chip, which must come back as a
// PortError naming its cause. What the line request asks of the kernel is
// proved on a real chip, in tst_gpio_guest.

#include "PortErrors.h"
#include "port/gpio/GpioChips.h"
#include "port/gpio/GpioPort.h"
#include "port/modFunciones.h"

#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace pupitre;

namespace {

// Each line gets its offset and that offset's decimal text, so {0, 1, 2} becomes {0, "0"}, {1,
// "1"}, {2, "2"}; the default is one line for each of three lamps.
GpioSpec spec(const std::string& chip, std::vector<std::uint32_t> offsets = {0, 1, 2})
{
    GpioSpec result;
    result.chip = chip;
    for (auto offset : offsets)
        result.lines.push_back({offset, std::to_string(offset)});
    return result;
}

} // namespace

// Qt Test pairs a slot with the one named the same plus _data and runs the test once for each row,
// so the two must be renamed together.
class tst_gpio : public QObject {
    Q_OBJECT

private slots:
    void lineValues_data();
    void lineValues();
    void stepCalls_data();
    void stepCalls();

    void namedFileThatIsNoChip_data();
    void namedFileThatIsNoChip();
    void onlyDevicesOfTheGpioBusAreChips();
    void labelWithoutChipsSaysThereAreNone();
    void nothingIsOpenedBeforeTheFirstWrite();
    void aChipIsSelectedByItsLabelWhenNoOtherSharesIt_data();
    void aChipIsSelectedByItsLabelWhenNoOtherSharesIt();
};

// Bit k of the byte goes to the k-th line, and the mask has one bit for each line: three lines
// give 0x7, eight give 0xFF. A byte maps only if no set bit lies past the last line.
void tst_gpio::lineValues_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("maps");
    QTest::addColumn<quint64>("bits");
    QTest::addColumn<quint64>("mask");

    QTest::newRow("red on three lines") << 0x01 << 3 << true << quint64(0x1) << quint64(0x7);
    QTest::newRow("yellow") << 0x02 << 3 << true << quint64(0x2) << quint64(0x7);
    QTest::newRow("green") << 0x04 << 3 << true << quint64(0x4) << quint64(0x7);
    // A zero byte is a real write: the full mask with no bits drives every line dark, where an
    // empty mask would leave the lamps as they were.
    QTest::newRow("all dark still sets every line")
        << 0x00 << 3 << true << quint64(0) << quint64(0x7);
    QTest::newRow("eight lines take the whole byte")
        << 0xA5 << 8 << true << quint64(0xA5) << quint64(0xFF);
    QTest::newRow("one line") << 0x01 << 1 << true << quint64(0x1) << quint64(0x1);
    // Bit 2 needs a third line. The two zeros after false only fill the row, since the test
    // doesn't compare them.
    QTest::newRow("green without its line") << 0x04 << 2 << false << quint64(0) << quint64(0);
    // Bit 0 has a line here but bit 7 does not, and the byte is refused whole, not cut down to the
    // part that fits.
    QTest::newRow("the top bit without its line") << 0x81 << 7 << false << quint64(0) << quint64(0);
}

void tst_gpio::lineValues()
{
    QFETCH(int, byte);
    QFETCH(int, lines);
    QFETCH(bool, maps);
    QFETCH(quint64, bits);
    QFETCH(quint64, mask);
    const auto values = gpioLineValues(std::uint8_t(byte), std::size_t(lines));
    // A mismatch returns from the test here, so the optional is dereferenced below only when it
    // holds a value.
    QCOMPARE(values.has_value(), maps);
    if (maps) {
        QCOMPARE(quint64(values->bits), bits);
        QCOMPARE(quint64(values->mask), mask);
    }
}

// A step first darkens the lines in lit & ~bits, then lights those in bits & ~lit, both within the
// mask. A call that would have no lines is left out, so a step makes one call or two.
void tst_gpio::stepCalls_data()
{
    QTest::addColumn<quint64>("lit");
    QTest::addColumn<quint64>("bits");
    QTest::addColumn<quint64>("mask");
    QTest::addColumn<QList<quint64>>("calls"); // bits, mask of each call, in order

    QTest::newRow("red to yellow: red goes dark first")
        << quint64(0x1) << quint64(0x2) << quint64(0x7) << QList<quint64>{0x0, 0x1, 0x2, 0x2};
    QTest::newRow("green to red, the higher line first")
        << quint64(0x4) << quint64(0x1) << quint64(0x7) << QList<quint64>{0x0, 0x4, 0x1, 0x1};
    QTest::newRow("lines that keep their value are in no call")
        << quint64(0x3) << quint64(0x6) << quint64(0x7) << QList<quint64>{0x0, 0x1, 0x4, 0x4};
    // With no line to change, the step still makes one call over the full mask, so repeating a
    // byte reaches the chip.
    QTest::newRow("the same byte again sets every line")
        << quint64(0x2) << quint64(0x2) << quint64(0x7) << QList<quint64>{0x2, 0x7};
    QTest::newRow("all going dark")
        << quint64(0x5) << quint64(0x0) << quint64(0x7) << QList<quint64>{0x0, 0x5};
    QTest::newRow("from all dark")
        << quint64(0x0) << quint64(0x4) << quint64(0x7) << QList<quint64>{0x4, 0x4};
    QTest::newRow("bits past the request's lines are no lines")
        << quint64(0xF1) << quint64(0x2) << quint64(0x7) << QList<quint64>{0x0, 0x1, 0x2, 0x2};
}

void tst_gpio::stepCalls()
{
    QFETCH(quint64, lit);
    QFETCH(quint64, bits);
    QFETCH(quint64, mask);
    QFETCH(QList<quint64>, calls);
    QList<quint64> made;
    // Flattening to bits, mask, bits, mask lets one comparison check the number of calls, their
    // order and their contents.
    for (const GpioLineValues& call : gpioStepCalls(lit, GpioLineValues{bits, mask}))
        made << call.bits << call.mask;
    QCOMPARE(made, calls);
}

void tst_gpio::namedFileThatIsNoChip_data()
{
    NotADevice::addColumns("chip");
    const NotADevice notADevice = NotADevice::named("gpiochip0");
    // At 5005 characters the path exceeds Linux's PATH_MAX of 4096, so the system refuses it
    // before looking for any file.
    const QString longName = "/dev/" + QString(5000, QLatin1Char('g'));

    QTest::newRow("character device of another driver")
        << "/dev/null" << ENOTTY << PortCause::NotAPort << "/dev/null";
    // A bare name is looked up in /dev, and the error names the full path that was tried, not the
    // word given.
    QTest::newRow("a chip's name that is another device")
        << "null" << ENOTTY << PortCause::NotAPort << "/dev/null";
    QTest::newRow("plain file") << notADevice.plainFile << ENOTTY << PortCause::NotAPort
                                << notADevice.plainFile;
    // The errno is the same as for a plain file, so the cause can't be derived from errno alone.
    QTest::newRow("folder") << notADevice.folder << ENOTTY << PortCause::IsAFolder
                            << notADevice.folder;
    QTest::newRow("missing path") << "/nonexistent/gpiochip0" << ENOENT << PortCause::NoSuchPort
                                  << "/nonexistent/gpiochip0";
    QTest::newRow("very long name")
        << longName << ENAMETOOLONG << PortCause::NameTooLong << longName;
}

void tst_gpio::namedFileThatIsNoChip()
{
    QFETCH(QString, chip);
    NotADevice::check([&] { GpioPort port(spec(chip.toStdString())); });
}

void tst_gpio::onlyDevicesOfTheGpioBusAreChips()
{
    // A sysfs of our own in which /dev/null's numbers belong to the gpio bus,
    // and one in which they belong to another.
    QTemporaryDir dir;
    struct stat null = {};
    QCOMPARE(::stat("/dev/null", &null), 0);
    // Sysfs names its entries under dev/char as MAJOR:MINOR; for /dev/null on Linux that is 1:3.
    const std::string numbers =
        std::to_string(major(null.st_rdev)) + ":" + std::to_string(minor(null.st_rdev));
    const std::filesystem::path root = dir.path().toStdString();
    for (const char* bus : {"gpio", "mem"}) {
        std::filesystem::create_directories(root / "bus" / bus);
        std::filesystem::create_directories(root / bus / "char" / numbers);
        // The bus is told from where the subsystem link leads: the two trees differ only in the
        // last part of its target, gpio or mem.
        std::filesystem::create_directory_symlink(root / "bus" / bus,
                                                  root / bus / "char" / numbers / "subsystem");
    }
    QVERIFY(isGpioChip("/dev/null", GpioPaths{"/dev", root / "gpio" / "char"}));
    QVERIFY(!isGpioChip("/dev/null", GpioPaths{"/dev", root / "mem" / "char"}));
    // Without paths of its own the check consults the machine's sysfs, where /dev/null is not on
    // the gpio bus.
    QVERIFY(!isGpioChip("/dev/null"));
    // A folder is no character device, so it is refused even with the tree that accepts /dev/null.
    QVERIFY(!isGpioChip(root / "gpio", GpioPaths{"/dev", root / "gpio" / "char"}));
}

void tst_gpio::labelWithoutChipsSaysThereAreNone()
{
    // A devices folder whose only "gpiochip" is no GPIO chip: it is not listed.
    QTemporaryDir dir;
    const std::filesystem::path devices = dir.path().toStdString();
    std::filesystem::create_symlink("/dev/null", devices / "gpiochip0");
    // The made-up folder supplies the name while the real sysfs judges the device, so gpiochip0
    // matches by name and fails by bus.
    const GpioPaths paths{devices, "/sys/dev/char"};
    const PortError e = thrown([&] { GpioPort port(spec("pinctrl-rp1"), paths); });
    QCOMPARE_CAUSE(e, PortCause::NoSuchPort, ENOENT);
    QCOMPARE(e.subject, std::string("pinctrl-rp1"));
    QVERIFY(e.found.empty());
}

void tst_gpio::nothingIsOpenedBeforeTheFirstWrite()
{
    PortChoice choice;
    choice.kind = PortChoice::Kind::Gpio;
    choice.gpio = spec("/dev/null");
    // Opening /dev/null as a chip would throw, so getting past the constructor shows that it
    // opened nothing.
    modFunciones port(choice);
    QVERIFY(!port.isBound());
    const PortError e = thrown([&] { port.Out32(0x378, 0x01); });
    QCOMPARE_CAUSE(e, PortCause::NotAPort, ENOTTY);
    // A failed first write leaves the port unbound, with no half-open chip behind it.
    QVERIFY(!port.isBound());
}

// The macro defines main without an application object, so these tests can't rely on an event
// loop.
QTEST_APPLESS_MAIN(tst_gpio)
void tst_gpio::aChipIsSelectedByItsLabelWhenNoOtherSharesIt_data()
{
    QTest::addColumn<QStringList>("chips"); // NAME=LABEL; an empty label for one not read
    QTest::addColumn<QStringList>("selectors");

    QTest::newRow("labels of their own")
        << QStringList{"gpiochip0=pinctrl-bcm2711", "gpiochip1=raspberrypi-exp-gpio"}
        << QStringList{"pinctrl-bcm2711", "raspberrypi-exp-gpio"};
    QTest::newRow("two bridges of one kind share a label")
        << QStringList{"gpiochip0=pinctrl-rp1", "gpiochip4=cp2112_gpio", "gpiochip5=cp2112_gpio"}
        << QStringList{"pinctrl-rp1", "gpiochip4", "gpiochip5"};
    // Here gpiochip0's label is the other chip's name, and selecting by it would be ambiguous, so
    // its own name is used.
    QTest::newRow("a label that is another chip's name")
        << QStringList{"gpiochip0=gpiochip1", "gpiochip1=board"}
        << QStringList{"gpiochip0", "board"};
    // An empty label selects nothing, and one with a slash would read as a path; both chips fall
    // back to their names.
    QTest::newRow("a chip that could not be read, and a label like a path")
        << QStringList{"gpiochip0=", "gpiochip1=i2c/0-0020"}
        << QStringList{"gpiochip0", "gpiochip1"};
}

void tst_gpio::aChipIsSelectedByItsLabelWhenNoOtherSharesIt()
{
    QFETCH(QStringList, chips);
    QFETCH(QStringList, selectors);
    std::vector<ListedGpioChip> all;
    for (const QString& chip : chips)
        all.push_back({"/dev/" + chip.section('=', 0, 0).toStdString(),
                       chip.section('=', 0, 0).toStdString(), chip.section('=', 1).toStdString(), 8,
                       0});
    QStringList got;
    // The list must be complete before this loop, because whether a label is usable depends on the
    // names and labels of all the other chips.
    for (const ListedGpioChip& chip : all)
        got << QString::fromStdString(chipSelector(chip, all));
    QCOMPARE(got, selectors);
}

#include "tst_gpio.moc"
