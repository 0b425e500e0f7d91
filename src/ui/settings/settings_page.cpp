/*
 * Builds the settings page at fixed twip positions, with captions from the FrmMain table, and
 * moves settings between the serial port and its lists. ProtSettings probes the ports, lists the
 * present ones with explanatory tooltips, fills the option lists and selects the port's current
 * values through show. ProtSettingsApply then reads the chosen items back into the port and the
 * app state. Preset reselects defaults in the lists only. Items carry the port number or setting
 * value as data, so selecting and reading go by value rather than by caption.
 */
#include "ui/settings/settings_page.h"

#include <algorithm>

#include <QLineEdit>

#include "app/captions.h"
#include "link/line_settings.h"
#include "link/port_probe.h"
#include "ui/common/qt_text.h"
#include "ui/common/spoken.h"
#include "ui/common/twips.h"

namespace zx917::ui {

namespace {

constexpr int kListWidth = 1215;
constexpr int kListHeight = 345;

// Captions are looked up under FrmMain and pass through FromLatin1, which drops NULs and turns CR
// LF into LF.
QString caption(const char* control) {
    return FromLatin1(std::string(CaptionOf("FrmMain", control)));
}

// The length is passed, so a view that is not NUL-terminated is read exactly.
QString text(std::string_view s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

QComboBox* makeList(QWidget* parent, const char* name, int left, int top, bool editable = false) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->setEditable(editable);
    list->setGeometry(twips(left, top, kListWidth, kListHeight));
    return list;
}

QLabel* makeLabel(QWidget* parent, const char* name, int left, int top) {
    auto* label = new QLabel(caption(name), parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->move(px(left), px(top));
    label->adjustSize();
    return label;
}

template <std::size_t N>
void fill(QComboBox* list, const std::array<ListItem, N>& items) {
    list->clear();
    for (const ListItem& item : items) list->addItem(text(item.caption), text(item.value));
    list->setCurrentIndex(-1);
}

// The item that stands for a value; none when no item does.
void selectValue(QComboBox* list, const QString& value) {
    // findData gives -1 for a value no item holds, which clears the selection.
    list->setCurrentIndex(list->findData(value));
}

QString valueOf(const QComboBox* list) {
    return list->currentData().toString();
}

}  // namespace

void SetListText(QComboBox* list, const QString& text) {
    // The match is exact and case-sensitive, so "com1" does not select "Com1".
    const int i = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    list->setCurrentIndex(i);
    if (i < 0 && list->isEditable()) list->setEditText(text);
}

SettingsPage::SettingsPage(const SettingsParts& parts, QWidget* window)
    : QWidget(window), p_(parts) {
    Label7_1 = new QLabel(caption("Label7_1"), this);
    Label7_1->setObjectName("Label7_1");
    Label7_1->setTextFormat(Qt::PlainText);
    Label7_1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label7_1->setGeometry(twips(480, 240, 7455, 615));
    Label3 = new QLabel(caption("Label3"), this);
    Label3->setObjectName("Label3");
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label3->setGeometry(twips(480, 960, 1215, 375));
    cboPort = makeList(this, "cboPort", 1800, 960);
    NameByLabel(Label3, cboPort);

    Frame3 = new QGroupBox(caption("Frame3"), this);
    Frame3->setObjectName("Frame3");
    Frame3->setGeometry(twips(3960, 720, 3375, 3015));
    QLabel* label1_1 = makeLabel(Frame3, "Label1_1", 480, 360);
    // The speed list alone is editable, so a rate missing from its items can be typed.
    cboSpeed = makeList(Frame3, "cboSpeed", 1800, 360, true);
    NameByLabel(label1_1, cboSpeed);
    cboSpeed->setInsertPolicy(QComboBox::NoInsert);  // a typed rate is used, not listed
    QLabel* label2_1 = makeLabel(Frame3, "Label2_1", 360, 720);
    cboDataBits = makeList(Frame3, "cboDataBits", 1800, 720);
    NameByLabel(label2_1, cboDataBits);
    QLabel* label9_1 = makeLabel(Frame3, "Label9_1", 600, 1080);
    cboStopBits = makeList(Frame3, "cboStopBits", 1800, 1080);
    NameByLabel(label9_1, cboStopBits);
    QLabel* label10 = makeLabel(Frame3, "Label10", 960, 1440);
    cboParity = makeList(Frame3, "cboParity", 1800, 1440);
    NameByLabel(label10, cboParity);
    QLabel* label4_0 = makeLabel(Frame3, "Label4_0", 720, 1800);
    cboXon = makeList(Frame3, "cboXon", 1800, 1800);
    NameByLabel(label4_0, cboXon);
    QLabel* label4_1 = makeLabel(Frame3, "Label4_1", 480, 2160);
    cboEoc = makeList(Frame3, "cboEoc", 1800, 2160);
    NameByLabel(label4_1, cboEoc);
    cmdReset = new QPushButton(caption("cmdReset"), Frame3);
    cmdReset->setObjectName("cmdReset");
    cmdReset->setGeometry(twips(1800, 2520, 1215, 375));
    connect(cmdReset, &QPushButton::clicked, this, [this] { cmdReset_Click(); });
    // The tooltip names the device of the port chosen.
    connect(cboPort, &QComboBox::currentIndexChanged, this, [this](int i) {
        cboPort->setToolTip(cboPort->itemData(i, Qt::ToolTipRole).toString());
    });
}

void SettingsPage::setListsEnabled(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{cboPort, cboSpeed, cboDataBits, cboStopBits,
                                                      cboParity, cboXon, cboEoc, cmdReset})
        w->setEnabled(enabled);
}

bool SettingsPage::ProtSettings() {
    cboPort->clear();
    // ProbePorts checks Com1 to Com2. present holds the numbers to list, and selected is used as a
    // row of the list, which has one row per entry of present, in the same order.
    const PortProbe probe = ProbePorts(p_.port, kProbedPorts);
    // The ports that could not be opened are not listed; the tooltip says why.
    const std::string others = unavailable(probe.present);
    for (const int16_t n : probe.present) {
        // The port number is the item's data; ProtSettingsApply reads it back with currentData.
        cboPort->addItem("Com" + QString::number(n), n);
        // The port's device and adapter (its stable name too), what may still stand in its
        // way, then why the others are not listed: each line names its port.
        const std::string device = p_.comDevice ? p_.comDevice(n) : std::string();
        const std::string described = p_.describePort ? p_.describePort(n) : std::string();
        // With no description the line names the device, for example "Com1: /dev/ttyUSB0". Any
        // diagnosis of that device follows, then the lines for unlisted ports.
        std::string where =
            "Com" + std::to_string(n) + ": " + (described.empty() ? device : described);
        if (const std::string more = p_.diagnose && !device.empty() ? p_.diagnose(device) : "";
            !more.empty())
            where += "\n" + more;
        if (!others.empty()) where += "\n" + others;
        // FromFileName is used because device paths are file system bytes, not Latin-1 text.
        cboPort->setItemData(cboPort->count() - 1, FromFileName(where), Qt::ToolTipRole);
    }
    // With no port to select there is a beep and an error whose detail says why each probed port
    // is missing. The option lists are not filled, and the caller gets false.
    if (!probe.selected) {
        p_.dialogs.beep();
        p_.dialogs.critical(p_.texts.MessageTable[kMsgPortUnavailable], others);
        return false;
    }
    const int selected = static_cast<int>(*probe.selected);
    cboPort->setCurrentIndex(selected);
    // Set here as well, since setCurrentIndex emits no currentIndexChanged when the row is already
    // current.
    cboPort->setToolTip(cboPort->itemData(selected, Qt::ToolTipRole).toString());
    fill(cboSpeed, kSpeedItems);
    fill(cboDataBits, kDataBitsItems);
    fill(cboParity, kParityItems);
    fill(cboStopBits, kStopBitsItems);
    fill(cboEoc, kTerminatorItems);
    fill(cboXon, kHandshakingItems);
    ProtSettingsShow();
    return true;
}

// Gives one line for each probed port absent from present, joined by LF with no trailing break,
// and is empty when every probed port is present. For example, present {1} gives only a Com2 line,
// "Com2: the system lists no serial port for it" when comDevice yields no device.
std::string SettingsPage::unavailable(const std::vector<int16_t>& present) const {
    std::string out;
    for (int16_t n = 1; n <= kProbedPorts; ++n) {
        if (std::find(present.begin(), present.end(), n) != present.end()) continue;
        const std::string device = p_.comDevice ? p_.comDevice(n) : std::string();
        const std::string com = "Com" + std::to_string(n);
        if (device.empty()) {
            out += (out.empty() ? "" : "\n") + com + ": the system lists no serial port for it";
            continue;
        }
        std::string why = whyNot(device);
        if (why.empty()) why = "it cannot be opened";
        out += (out.empty() ? "" : "\n") + com + " (" + device + "): " + why;
    }
    return out;
}

std::string SettingsPage::whyNot(const std::string& device) const {
    const std::string why = p_.diagnose ? p_.diagnose(device) : std::string();
    // Without a diagnosis, the port's own errorText is used.
    return why.empty() ? p_.port.errorText() : why;
}

void SettingsPage::ProtSettingsShow() {
    show(p_.port.settings(), p_.app.Terminator, p_.port.handshaking());
}

// A text too short to take apart leaves the four lists it would fill without a selection.
void SettingsPage::show(const std::string& settings, const std::string& terminator,
                        int16_t handshaking) {
    if (const auto f = SettingsFieldsOf(settings)) {
        // The speed goes into the edit line, so a rate not among the items still shows.
        cboSpeed->setEditText(QString::fromLatin1(f->speed));
        // Parity changes only when its value is found, while data and stop bits lose their
        // selection when theirs is not found.
        if (const int parity = cboParity->findData(QString::fromLatin1(f->parity)); parity >= 0)
            cboParity->setCurrentIndex(parity);
        selectValue(cboDataBits, QString::fromLatin1(f->dataBits));
        selectValue(cboStopBits, QString::fromLatin1(f->stopBits));
    }
    // TerminatorItem turns the terminator text into the row to select.
    cboEoc->setCurrentIndex(static_cast<int>(TerminatorItem(terminator)));
    selectValue(cboXon, QString::number(handshaking));
}

void SettingsPage::cmdReset_Click() {
    // Preset only reselects the lists from the defaults, with handshaking 0; the port is untouched
    // until ProtSettingsApply.
    show(kDefaultSettings, kDefaultTerminator, 0);
}

// Switching or opening the port can fail. fail() then reports the chosen port's device with its
// diagnosis and puts the previous port number back, leaving the port closed if it was closed for
// the switch.
bool SettingsPage::ProtSettingsApply() {
    SerialPort& port = p_.port;
    bool failed = false;  // a failure of any step counts at the next check point
    const int16_t previous = port.commPort();
    const auto chosen = static_cast<int16_t>(cboPort->currentData().toInt());
    auto fail = [&] {
        const std::string device = p_.comDevice ? p_.comDevice(chosen) : port.device();
        p_.dialogs.critical(p_.texts.MessageTable[kMsgPortMissing], whyNot(device));
        port.setCommPort(previous);
        return false;
    };
    if (chosen != previous) {
        // The open port is closed before its number changes.
        if (port.portOpen()) failed = !port.setPortOpen(false) || failed;
        failed = !port.setCommPort(chosen) || failed;
        if (failed) return fail();
    }
    if (!port.portOpen()) {
        // "Com<n>" means its device of this moment, for the whole download.
        if (p_.comDevice) port.setDevice(p_.comDevice(port.commPort()));
        failed = !port.setPortOpen(true) || failed;
        if (failed) return fail();
    }
    // Refusals from here on are not reported: the port keeps what it had.
    port.setSettings(SettingsTextOf(ToLatin1(cboSpeed->currentText()), ToLatin1(valueOf(cboParity)),
                                    ToLatin1(valueOf(cboDataBits)),
                                    ToLatin1(valueOf(cboStopBits))));
    p_.app.Terminator = TerminatorOf(cboEoc->currentIndex());
    // The handshaking code written is the selected row index.
    port.setHandshaking(static_cast<int16_t>(cboXon->currentIndex()));
    return true;
}

}  // namespace zx917::ui
