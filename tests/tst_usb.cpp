// SPDX-License-Identifier: MIT
// The USB boards' port layer without a board: the relay requests of a step,
// and what the module listing makes of sysfs. What their errors say is in
// tst_messages, with every other port's.

#include "port/PortError.h"
#include "port/usbrelay/UsbRelayPort.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

using namespace pupitre;

// Lets PortCause be the type of a test data column. The macro specialises a Qt template, so it has
// to stand outside any namespace.
Q_DECLARE_METATYPE(pupitre::PortCause)

namespace {

// A sysfs and a /dev of hidraw devices, of which `relays` are relay modules.
struct HidrawFolders {
    // Stays above paths: members are built in declaration order, and the initialiser of paths
    // calls dir.filePath(). The tree is deleted together with this object.
    QTemporaryDir dir;
    HidrawPaths paths{dir.filePath("dev").toStdString(), dir.filePath("class").toStdString(),
                      dir.filePath("proc").toStdString()};

    // Makes dev alone. The class folder first appears with add(), so a test that adds nothing runs
    // on a sysfs class path that does not exist.
    HidrawFolders() { QDir(dir.path()).mkpath("dev"); }

    // A hidraw device in sysfs; its node in /dev is `node` (a plain file), or none.
    void add(const std::string& name, const std::string& hidId, const std::string& hidName,
             bool node)
    {
        const std::filesystem::path device = paths.sysfsClass / name / "device";
        std::filesystem::create_directories(device);
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before a port reads it.
        std::ofstream(device / "uevent")
            << "DRIVER=hid-generic\nHID_ID=" << hidId << "\nHID_NAME=" << hidName << "\n";
        // Drops the six letters of "hidraw" to get the minor number: hidraw10 gives "247:10". A
        // name shorter than six characters would make substr throw.
        std::ofstream(paths.sysfsClass / name / "dev") << "247:" << name.substr(6) << "\n";
        if (node)
            std::ofstream(paths.devices / name) << "not a device";
    }
};

// HID_ID reads bus:vendor:product, with bus 3 for USB; here vendor 16c0 and product 05df.
const std::string kRelayId = "0003:000016C0:000005DF";

// Hands back the error of a constructor expected to fail. If it does not throw, the error returned
// has kind Virtual, which the UsbRelay check in modulesFromSysfs rejects.
PortError thrownBy(const UsbRelaySpec& spec, const HidrawPaths& paths)
{
    try {
        UsbRelayPort port(spec, paths);
    } catch (const PortError& error) {
        return error;
    }
    return PortError(PortKind::Virtual, PortCause::Failed, 0, "nothing was thrown");
}

} // namespace

class tst_usb : public QObject {
    Q_OBJECT

private slots:
    void relaySwitches_data();
    void relaySwitches();
    void modulesFromSysfs_data();
    void modulesFromSysfs();
    void listsTheModules();
};

// Relay n is bit n-1 of "current", while bit k of "byte" stands for the entry at index k of
// "relays". With relays 8, 6, 4 and byte 0x02, relay 6 is to be on; current 0x80 means relay 8 is
// on and has to go off first.
void tst_usb::relaySwitches_data()
{
    QTest::addColumn<unsigned>("current");
    QTest::addColumn<QList<unsigned>>("relays");
    QTest::addColumn<unsigned>("byte");
    QTest::addColumn<QStringList>("requests");

    const QList<unsigned> lamps{1, 2, 3};
    QTest::newRow("first step on a module at rest")
        << 0x00u << lamps << 0x01u << QStringList{"1 on"};
    QTest::newRow("a step: the lit lamp dark first")
        << 0x01u << lamps << 0x02u << QStringList{"1 off", "2 on"};
    QTest::newRow("backwards") << 0x01u << lamps << 0x04u << QStringList{"1 off", "3 on"};
    // 0xf9 has relays 1 and 4 to 8 on. Only relay 1 belongs to a lamp that must go dark, so 4 to 8
    // get no request.
    QTest::newRow("relays of no lamp untouched")
        << 0xf9u << lamps << 0x02u << QStringList{"1 off", "2 on"};
    QTest::newRow("every lamp left on goes dark before one lights")
        << 0x07u << lamps << 0x02u << QStringList{"1 off", "3 off"};
    QTest::newRow("already so: nothing") << 0x02u << lamps << 0x02u << QStringList{};
    QTest::newRow("relays named in another order")
        << 0x80u << QList<unsigned>{8, 6, 4} << 0x02u << QStringList{"8 off", "6 on"};
    QTest::newRow("all dark") << 0x04u << lamps << 0x00u << QStringList{"3 off"};
}

void tst_usb::relaySwitches()
{
    QFETCH(unsigned, current);
    QFETCH(QList<unsigned>, relays);
    QFETCH(unsigned, byte);
    QFETCH(QStringList, requests);

    QStringList got;
    // The namespace is spelled out because the plain name would find this test method first.
    for (const RelaySwitch& change : pupitre::relaySwitches(
             std::uint8_t(current), std::vector<unsigned>(relays.begin(), relays.end()),
             std::uint8_t(byte)))
        got << QStringLiteral("%1 %2").arg(change.relay).arg(change.on ? "on" : "off");
    QCOMPARE(got, requests);
}

void tst_usb::modulesFromSysfs_data()
{
    QTest::addColumn<QStringList>("devices"); // name:HID_NAME:node, all relay modules but "mouse"
    QTest::addColumn<QString>("serial");
    QTest::addColumn<PortCause>("cause");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QStringList>("present");

    QTest::newRow("no hidraw device")
        << QStringList{} << "" << PortCause::NoSuchPort << "" << QStringList{};
    QTest::newRow("a hidraw device of another kind")
        << QStringList{"hidraw0:mouse:node"} << "" << PortCause::NoSuchPort << "" << QStringList{};
    // The trailing colon leaves an empty third field, so split() still yields three fields and no
    // node is made.
    QTest::newRow("a module whose node is missing")
        << QStringList{"hidraw3:www.dcttech.com USBRelay4:"} << "" << PortCause::NoDeviceNode
        << "dev/hidraw3" << QStringList{};
    QTest::newRow("a module whose node is no device")
        << QStringList{"hidraw1:USBRelay2:node"} << "" << PortCause::NotAPort << "dev/hidraw1"
        << QStringList{};
    // Modules that cannot be read are listed by their nodes, in the kernel's order.
    QTest::newRow("two modules, none chosen")
        << QStringList{"hidraw10:USBRelay8:node", "hidraw0:mouse:node", "hidraw2:USBRelay1:node"}
        << "" << PortCause::Ambiguous << "" << QStringList{"dev/hidraw2", "dev/hidraw10"};
    QTest::newRow("no module with that serial")
        << QStringList{"hidraw0:USBRelay4:node"} << "PUPI1" << PortCause::NoSuchPort << ""
        << QStringList{"dev/hidraw0"};
}

void tst_usb::modulesFromSysfs()
{
    QFETCH(QStringList, devices);
    QFETCH(QString, serial);
    QFETCH(PortCause, cause);
    QFETCH(QString, subject);
    QFETCH(QStringList, present);

    HidrawFolders folders;
    for (const QString& device : devices) {
        const QStringList fields = device.split(':');
        folders.add(fields[0].toStdString(),
                    fields[1] == "mouse" ? "0003:0000046D:0000C077" : kRelayId,
                    fields[1].toStdString(), fields[2] == "node");
    }
    UsbRelaySpec spec;
    spec.serial = serial.toStdString();
    const PortError error = thrownBy(spec, folders.paths);
    QCOMPARE(error.kind, PortKind::UsbRelay);
    QCOMPARE(error.cause, cause);
    // The temporary folder has another name in each run; cutting it off lets the rows hold fixed
    // relative paths.
    const QString root = folders.dir.path() + "/";
    QCOMPARE(QString::fromStdString(error.subject).remove(root), subject);
    QStringList listed;
    for (const auto& port : error.present)
        listed << QString::fromStdString(port).remove(root);
    QCOMPARE(listed, present);
    QCOMPARE(QString::fromStdString(error.serial), serial);
}

// Added as 7, 0, 2 and expected as 2, 7: the mouse is dropped and the rest sorted. A module that
// cannot be opened or queried is still listed, with its errno.
void tst_usb::listsTheModules()
{
    HidrawFolders folders;
    folders.add("hidraw7", kRelayId, "www.dcttech.com USBRelay8", true);
    folders.add("hidraw0", "0003:0000046D:0000C077", "Logitech USB Optical Mouse", true);
    folders.add("hidraw2", kRelayId, "USBRelay", false);
    const auto boards = listUsbRelays(folders.paths);
    // A failed QCOMPARE leaves the function, so the indexing below never runs on a shorter list.
    QCOMPARE(boards.size(), std::size_t(2));
    QCOMPARE(boards[0].path, (folders.paths.devices / "hidraw2").string());
    QCOMPARE(boards[0].relays, -1L); // a name that does not say
    QCOMPARE(boards[0].error, ENOENT);
    QCOMPARE(boards[1].path, (folders.paths.devices / "hidraw7").string());
    QCOMPARE(boards[1].relays, 8L);
    // The node is a plain file: it opens, but refuses device requests. The 8 relays are known from
    // the HID name alone.
    QCOMPARE(boards[1].error, ENOTTY);
    UsbRelayBoard named{"/dev/hidraw1", "PUPI1", 4, 0};
    QCOMPARE(named.port(), std::string("usbrelay:PUPI1"));
}

QTEST_GUILESS_MAIN(tst_usb)
#include "tst_usb.moc"
