// The pages as designed: every control with its name, caption and place in twips, built from
// the page table; the page procedures, the tab order and the revision font.
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QStyle>

#include "ui/common/qt_text.h"
#include "ui/common/spoken.h"
#include "ui/common/twips.h"
#include "ui/wizard/frm_main.h"

namespace zx917::ui {

namespace {

// The etched separator above the button row: a shadow line and a light line under it.
class Separator : public QWidget {
public:
    explicit Separator(QWidget* parent) : QWidget(parent) {
        // The strip runs from 120 to 8280 twips, and the +1 keeps the pixel at each end. It is 3
        // px tall: the 1 px shadow row at the top and the 2 px light pen drawn at row 2. Mouse
        // events pass through to whatever lies under it.
        setGeometry(px(120), px(3840), px(8280) - px(120) + 1, 3);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(palette().color(QPalette::Dark), 1));
        p.drawLine(0, 0, width() - 1, 0);
        p.setPen(QPen(palette().color(QPalette::Base), 2));
        p.drawLine(0, 2, width() - 1, 2);
    }
};

// A bracket around the file name: drawn as a label draws it, but no label of its own to a
// screen reader; the revision's name says the whole line.
class Bracket : public QWidget {
public:
    // adjustSize takes its size from sizeHint below, so the widget is just as large as its text.
    // It is a plain QWidget and not a QLabel, so findChild<QLabel*> never finds it.
    Bracket(const QString& text, const QString& objectName, QWidget* parent, int left, int top) : QWidget(parent), text_(text) {
        setObjectName(objectName);
        move(px(left), px(top));
        adjustSize();
    }
    // The text is measured inside a 2000 by 2000 box with the alignment the paint uses, so a
    // caption with a line break gets its full height.
    QSize sizeHint() const override {
        return fontMetrics().boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::AlignTop, text_).size();
    }

protected:
    // drawItemText is given isEnabled() and foregroundRole(), so a disabled bracket dims the way a
    // disabled label next to it does.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        style()->drawItemText(&p, contentsRect(), Qt::AlignLeft | Qt::AlignTop, palette(), isEnabled(), text_, foregroundRole());
    }

private:
    QString text_;
};

// Object names carry a page or index suffix: name("CmdBack", 3) gives "CmdBack_3".
QString name(const char* base, int index) {
    return QString::fromLatin1(base) + "_" + QString::number(index);
}

// Looks up the control's caption in FrmMain's caption table and turns the Latin-1 bytes into a
// QString.
QString caption(std::string_view control) {
    return FromLatin1(std::string(CaptionOf("FrmMain", control)));
}

// A label with its caption from the caption table under captionKey (its own name when empty).
template <typename Label = QLabel>
Label* label(QWidget* parent, const QString& objectName, int left, int top, int width = 0,
             int height = 0, Qt::Alignment align = Qt::AlignLeft,
             std::string_view captionKey = {}) {
    // own holds the object name as a std::string for as long as the string_view made from it is
    // used in the caption lookup.
    const std::string own = objectName.toStdString();
    auto* l = new Label(caption(captionKey.empty() ? std::string_view(own) : captionKey), parent);
    l->setObjectName(objectName);
    l->setTextFormat(Qt::PlainText);
    // AlignTop is always added, so the text starts at the top of the box whatever horizontal
    // alignment is asked for.
    l->setAlignment(align | Qt::AlignTop);
    // A width gives a fixed box with word wrap. Without one, the label sizes itself to its text
    // and is marked autoSize, and SetCaption resizes it again after each new text.
    if (width > 0) {
        l->setGeometry(twips(left, top, width, height));
        l->setWordWrap(true);
    } else {
        l->setProperty("autoSize", true);
        l->move(px(left), px(top));
        l->adjustSize();
    }
    return l;
}

// autoDefault is off, so no button of the row becomes the default merely by taking the focus.
QPushButton* button(QWidget* parent, const QString& objectName, const QString& text, int left,
                    int top, int width, int height) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setGeometry(twips(left, top, width, height));
    b->setAutoDefault(false);
    return b;
}

// The button row shared by every page, in twips. buildButtonRow places Back, Next, Cancel and Help
// at lefts 2760, 3960, 5760 and 7080.
constexpr int kButtonTop = 3960;
constexpr int kButtonWidth = 1215;
constexpr int kButtonHeight = 375;

}  // namespace

// A NameLabel is compared by its name() and a plain label by its text. An empty name is never
// taken as unchanged, so it is always set again and spoken again.
void SetCaption(QLabel* label, const QString& text) {
    // The same text again changes nothing: no layout, no repaint, nothing said to a screen reader.
    auto* name = dynamic_cast<NameLabel*>(label);
    if (name ? name->name() == text && !text.isEmpty() : label->text() == text) return;
    if (name) {
        name->setName(text);
    } else {
        label->setText(text);
        // Only labels that label() made without a width carry autoSize. Fixed boxes keep their
        // geometry.
        if (label->property("autoSize").toBool()) label->adjustSize();
    }
    RefreshSpoken(label);
}

// Each page first gets a container, the separator, its button row and, where its row has one, a
// summary. The page-by-page controls follow, and last the tab stops are looked up by name. That
// lookup must come after every control exists, because findChild only finds children that are
// already made.
void FrmMain::buildPages() {
    for (int n = 0; n < kPages; ++n) {
        QWidget* page = nullptr;
        // Page 1 is the settings page, built from the world's parts. It is kept in settings and
        // also stored in Picture4 like every other page.
        if (n == 1) {
            settings = new SettingsPage(SettingsParts{.app = p_.world.app,
                                                      .texts = p_.world.texts,
                                                      .port = p_.world.platform.port,
                                                      .dialogs = p_.dialogs,
                                                      .describePort = p_.describePort,
                                                      .comDevice = p_.comDevice,
                                                      .diagnose = p_.diagnose},
                                        this);
            page = settings;
        } else {
            page = new QWidget(this);
        }
        page->setObjectName(name("Picture4", n));
        // Every page has the same width, 8295 twips, and its own height from the page table.
        page->setGeometry(twips(0, 0, 8295, kPageRows[n].height));
        Picture4[n] = page;
        new Separator(page);
        buildButtonRow(n);
        if (kPageRows[n].summary) buildSummary(n, *kPageRows[n].summary);
    }
    // Page 0: the instructions.
    label(Picture4[0], "Label12_2", 360, 960, 7695, 2415);

    // Page 2: the instrument's revision and the choice of the file.
    QWidget* p2 = Picture4[2];
    Frame1 = new QGroupBox(caption("Frame1"), p2);
    Frame1->setObjectName("Frame1");
    Frame1->setGeometry(twips(240, 600, 7935, 1215));
    // This position is relative to Frame1, not to the page.
    CurFirmInfo[2] = label(Frame1, "CurFirmInfo_2", 3240, 480, 1932, 612, Qt::AlignHCenter);
    Frame2 = new QGroupBox(caption("Frame2"), p2);
    Frame2->setObjectName("Frame2");
    Frame2->setGeometry(twips(240, 2160, 7935, 1455));
    CmdFirmSelect = button(Frame2, "CmdFirmSelect", caption("CmdFirmSelect"), 240, 480, 2895, 735);
    connect(CmdFirmSelect, &QPushButton::clicked, this, [this] { CmdFirmSelect_Click(); });
    NewFirmInfo[2] = label(Frame2, "NewFirmInfo_2", 3240, 600, 1812, 612, Qt::AlignHCenter);
    new Bracket(caption("OpenBracket"), "Label5_9", Frame2, 5160, 720);
    // A NameLabel holds the file name for the summaries; SetPage copies it from here with name().
    NewFirmFile[2] =
        label<NameLabel>(Frame2, "NewFirmFile_2", 5280, 720, 1572, 252, Qt::AlignHCenter);
    // This overrides the word wrap that label() gives a fixed box, so the file name stays on one
    // line between its brackets.
    NewFirmFile[2]->setWordWrap(false);
    new Bracket(caption("CloseBracket"), "Label5_8", Frame2, 6960, 720);
    // No Label1 control exists on page 2, so only the caption's text is given for the screen
    // reader.
    SpeakWithCaption(CurFirmInfo[2], caption("Label1"));
    SpeakWithCaption(NewFirmInfo[2], caption("Label2"), nullptr, NewFirmFile[2]);
    // REV_Font later replaces the family and size of these two labels. Times New Roman at 20.4 pt
    // holds until it runs.
    QFont large("Times New Roman");
    large.setPointSizeF(20.4);
    large.setBold(false);
    CurFirmInfo[2]->setFont(large);
    NewFirmInfo[2]->setFont(large);
    // Whose firmware it is, in small type: under the revision and the name on page 2, under
    // the new firmware's line on page 3, where the forms have nothing.
    SignatureInfo[2] = label(Frame2, name("SignatureInfo", 2), 3240, 1215, 4575, 210, Qt::AlignHCenter);
    SignatureInfo[3] = label(Picture4[3], name("SignatureInfo", 3), 2640, 1500, 5400, 255);
    // The small size is set on each label's own font, so the family stays what it was and only the
    // point size changes.
    for (QLabel* l : {SignatureInfo[2], SignatureInfo[3]}) {
        QFont small = l->font();
        small.setPointSizeF(7.5);
        l->setFont(small);
        l->setWordWrap(false);
    }

    // Page 3: the estimate.
    label(Picture4[3], "Label6", 600, 2040, 7215, 375, Qt::AlignHCenter);
    // RemTime index 2 sits on page 3. SetPage copies its text to RemTime[4] when page 4 is shown.
    QLabel* timeCaption = label(Picture4[3], "Label7_0", 2400, 3360);
    RemTime[2] = label(Picture4[3], "RemTime_2", 4080, 3360);
    SpeakWithCaption(RemTime[2], timeCaption->text(), timeCaption);

    // Page 4: the transfer.
    QWidget* p4 = Picture4[4];
    label(p4, "Label5_2", 2280, 1560, 3855, 495);
    // Each frame of the clip calls showProgressNow, so the progress controls are refreshed while
    // the clip plays.
    Animation1 = new ClipPlayer(p4);
    Animation1->setObjectName("Animation1");
    Animation1->setGeometry(twips(2280, 2040, 3255, 855));
    Animation1->onFrame = [this] { showProgressNow(); };
    QLabel* progressCaption = label(p4, "Label11_1", 240, 3000);
    ProgressBar = new QProgressBar(p4);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setGeometry(twips(1200, 3000, 6735, 255));
    ProgressBar->setTextVisible(false);
    // The buddy lets the caption's mnemonic move the focus to the bar. The bar shows no text, so
    // it is also given the caption's spoken form as its accessible name.
    progressCaption->setBuddy(ProgressBar);
    ProgressBar->setAccessibleName(Spoken(progressCaption->text()));
    QLabel* bytesCaption = label(p4, "Label8_0", 1080, 3360);
    RedByte4 = label(p4, "RedByte_4", 3000, 3360);
    SpeakWithCaption(RedByte4, bytesCaption->text(), bytesCaption);
    // timeCaption is reused for page 4's own caption label.
    timeCaption = label(p4, "Label7_2", 4560, 3360);
    RemTime[4] = label(p4, "RemTime_4", 6240, 3360);
    SpeakWithCaption(RemTime[4], timeCaption->text(), timeCaption);

    // Page 5: completion.
    label(Picture4[5], "Label12_0", 600, 2040, 7215, 375, Qt::AlignHCenter);

    // Each page's list of stop names ends at its first empty entry. Q_ASSERT catches a misspelled
    // name only in a debug build; a release build pushes the null.
    for (int n = 0; n < kPages; ++n) {
        for (const std::string_view stop : kPageRows[n].tabStops) {
            if (stop.empty()) break;
            auto* w = Picture4[n]->findChild<QWidget*>(QString::fromLatin1(stop));
            Q_ASSERT(w != nullptr);
            tabStops_[n].push_back(w);
        }
    }
}

void FrmMain::buildButtonRow(int n) {
    const PageRow& row = kPageRows[n];
    QWidget* page = Picture4[n];
    // The handler and the page index are captured by value, so each button calls its handler with
    // its own page number, narrowed to int16_t.
    auto connectSet = [this](QPushButton* b, void (FrmMain::*handler)(int16_t), int index) {
        connect(b, &QPushButton::clicked, this,
                [this, handler, index] { (this->*handler)(static_cast<int16_t>(index)); });
    };
    // Back and Next are made only when the page's row has text for them and Cancel only when its
    // flag is set. Help is made on every page, so only CmdHelp[n] is sure to exist for each n.
    if (!row.back.empty()) {
        CmdBack[n] = button(page, name("CmdBack", n), FromLatin1(std::string(row.back)), 2760,
                            kButtonTop, kButtonWidth, kButtonHeight);
        connectSet(CmdBack[n], &FrmMain::CmdBack_Click, n);
    }
    if (!row.next.empty()) {
        CmdNext[n] = button(page, name("CmdNext", n), FromLatin1(std::string(row.next)), 3960,
                            kButtonTop, kButtonWidth, kButtonHeight);
        connectSet(CmdNext[n], &FrmMain::CmdNext_Click, n);
    }
    if (row.cancel) {
        CmdExit[n] = button(page, name("CmdExit", n), caption("CmdExit"), 5760, kButtonTop,
                            kButtonWidth, kButtonHeight);
        connectSet(CmdExit[n], &FrmMain::CmdExit_Click, n);
    }
    CmdHelp[n] = button(page, name("CmdHelp", n), caption("CmdHelp"), 7080, kButtonTop,
                        kButtonWidth, kButtonHeight);
    connectSet(CmdHelp[n], &FrmMain::CmdHelp_Click, n);
}

void FrmMain::buildSummary(int n, const SummaryRow& s) {
    QWidget* page = Picture4[n];
    // The caption keys are passed explicitly, because these object names carry an index suffix and
    // would not be found in the caption table.
    QLabel* current = label(page, name("Label1", s.captionIndex), 360, 495, 0, 0, Qt::AlignLeft, "Label1");
    CurFirmInfo[n] = label(page, name("CurFirmInfo", n), 2640, s.curTop);
    QLabel* next = label(page, name("Label2", s.captionIndex), 360, s.newCaptionTop, 0, 0, Qt::AlignLeft,
                         "Label2");
    NewFirmInfo[n] = label(page, name("NewFirmInfo", n), 2640, s.newTop);
    // Every summary shares the opening bracket at 3720, 1100. The closing bracket's left and the
    // file name's width come from the summary row.
    new Bracket(caption("OpenBracket"), name("Label5", s.openIndex), page, 3720, 1100);
    NewFirmFile[n] = label<NameLabel>(page, name("NewFirmFile", n), 3840, 1080, s.fileWidth, 255,
                                      Qt::AlignHCenter);
    NewFirmFile[n]->setWordWrap(false);
    new Bracket(caption("CloseBracket"), name("Label5", s.closeIndex), page, s.closeBracketLeft, 1080);
    SpeakWithCaption(CurFirmInfo[n], current->text(), current);
    SpeakWithCaption(NewFirmInfo[n], next->text(), next, NewFirmFile[n]);
}

// Enabling and showing go together, so a hidden page's controls can neither be seen nor used.
void FrmMain::SetPage(int n, bool show) {
    Picture4[n]->setEnabled(show);
    Picture4[n]->setVisible(show);
    // A summary is filled only when its page is shown. It copies the current texts and file name
    // from page 2's controls, so it is only as fresh as page 2 was at that moment.
    if (show && kPageRows[n].summary) {
        // The summary shows page 2 as it is at this moment.
        if (n == 4) SetCaption(RemTime[4], RemTime[2]->text());
        SetCaption(CurFirmInfo[n], CurFirmInfo[2]->text());
        SetCaption(NewFirmInfo[n], NewFirmInfo[2]->text());
        SetCaption(NewFirmFile[n], NewFirmFile[2]->name());
        // Only pages that have a SignatureInfo label get the copy.
        if (SignatureInfo[n]) SetCaption(SignatureInfo[n], SignatureInfo[2]->text());
    }
    // On a hidden page every tab stop gets NoFocus, which is how SetTabOrder's single chain skips
    // the pages not shown.
    for (QWidget* w : tabStops_[n]) w->setFocusPolicy(show ? Qt::StrongFocus : Qt::NoFocus);
    SerialPort& port = p_.world.platform.port;
    // Showing page 0 closes the serial port if it is open.
    if (show && n == 0 && port.portOpen()) port.setPortOpen(false);
}

void FrmMain::GoToPage(int page) {
    // Progress is brought up to date before any page is switched. Exactly one SetPageN call gets
    // true when the page is between 0 and 5.
    showProgressNow();
    SetPage0(page == 0);
    SetPage1(page == 1);
    SetPage2(page == 2);
    SetPage3(page == 3);
    SetPage4(page == 4);
    SetPage5(page == 5);
    announcePage(page);
}

void FrmMain::announcePage(int n) {
    // The page's title as the window's description; its first control takes the focus and
    // carries the page's text, so that a screen reader says both.
    setAccessibleDescription(QString::fromLatin1(kPageTitles[n].data(), static_cast<qsizetype>(kPageTitles[n].size())));
    if (tabStops_[n].empty()) return;
    QWidget* first = tabStops_[n].front();
    // The page's text label is found by its object name. A page with an empty text name gets no
    // description, even if a label were found.
    if (const auto* text = Picture4[n]->findChild<QLabel*>(QString::fromLatin1(kPageTexts[n].data(), static_cast<qsizetype>(kPageTexts[n].size())));
        text && !kPageTexts[n].empty())
        first->setAccessibleDescription(text->text().simplified());
    // The focus is given only to an enabled control, so a page whose first stop is disabled keeps
    // the focus where it was.
    if (first->isEnabled()) first->setFocus(Qt::OtherFocusReason);
}

int FrmMain::currentPage() const {
    for (int n = 0; n < kPages; ++n) {
        // isVisibleTo(this) checks visibility against the window and not the screen, so the answer
        // holds even before the window is shown. The first visible page wins, and -1 means that no
        // page is visible.
        if (Picture4[n]->isVisibleTo(this)) return n;
    }
    return -1;
}

void FrmMain::SetTabOrder() {
    // One order across the pages, tab index 0 first; hidden pages drop out of it by themselves.
    QWidget* previous = nullptr;
    // Stops are linked in page order and then in each page's listed order, ending with the last
    // stop of the last page.
    for (const auto& page : tabStops_) {
        for (QWidget* w : page) {
            if (previous != nullptr) QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
}

namespace {
// Arial's metric-compatible stand-ins, which a system without Arial serves for "Arial".
bool isArialSubstitute(const QString& family) {
    // The family names must match exactly; other spellings are not taken.
    return family == "Liberation Sans" || family == "Arimo";
}
}  // namespace

// The default is "System" at 10 pt. Any family whose name starts with "Arial", case-sensitive and
// the first in list order, gives that family at 20 pt. Tests can supply the family list and the
// drawn family through fontFamilies and drawnFamily.
void FrmMain::REV_Font() {
    QString family = "System";
    qreal size = 10;
    const QStringList families = p_.fontFamilies ? p_.fontFamilies() : QFontDatabase::families();
    for (const QString& f : families) {
        if (f.startsWith("Arial", Qt::CaseSensitive)) {
            family = f;
            size = 20;
            break;
        }
    }
    // A size of 20 marks that a family has already been found.
    if (size != 20) {
        // No family is named Arial, but the system may draw "Arial" with its stand-in.
        const QString drawn =
            p_.drawnFamily ? p_.drawnFamily("Arial") : QFontInfo(QFont("Arial")).family();
        if (isArialSubstitute(drawn)) {
            family = drawn;
            size = 20;
        }
    }
    // Only page 2's two revision labels are changed here. The summaries keep their own fonts and
    // take only the texts.
    for (QLabel* l : {CurFirmInfo[2], NewFirmInfo[2]}) {
        QFont font = l->font();
        font.setFamily(family);
        font.setPointSizeF(size);
        l->setFont(font);
    }
}

}  // namespace zx917::ui
