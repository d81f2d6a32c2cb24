#include "agenda/core/frmAgenda.h"
#include "agenda/settings/frmParamAgenda.h"
#include "platform/Registry.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>
#include <concepts>
#include <optional>

// The agenda settings kept in the registry under Agenda\Settings\, every value a text.

namespace {

QString key(const QString &name) { return "Agenda\\Settings\\" + name; }

// The editor's tooltip switch, wherever the editor keeps it.
template <class Editor>
QCheckBox *tooltipSwitch(Editor &editor) {
    if constexpr (requires { { editor.chkOption } -> std::convertible_to<QCheckBox *>; })
        return editor.chkOption;
    else
        return editor.template findChild<QCheckBox *>(QStringLiteral("chkOption"));
}

// Check boxes hold 0 (off), 1 (on) or 2 (grey), as the stored values do.
int boxValue(const QCheckBox *box) {
    switch (box->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

void setBoxValue(QCheckBox *box, int value) {
    if (value == 2)
        box->setTristate(true);
    box->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

// A stored whole number within [low, high]; nothing when absent, not a number or out of range.
std::optional<int> storedNumber(const QString &name, int low, int high) {
    if (!Registry::exists(key(name)))
        return std::nullopt;
    const std::optional<int> v = frmParamAgenda::wholeNumber(Registry::read(key(name)));
    if (!v || *v < low || *v > high)
        return std::nullopt;
    return v;
}

// A stored beep text when it passes the closing check's bounds, else the design default.
QString storedBeepText(const QString &name, int low, int high, const char *fallback) {
    if (const std::optional<int> v = storedNumber(name, low, high))
        return Registry::read(key(name)).trimmed();
    return QString::fromLatin1(fallback);
}

// clicEnab off for the span of the read, back as it was on every way out.
class ClicksOff {
public:
    explicit ClicksOff(bool &flag) : flag_(flag), saved_(flag) { flag_ = false; }
    ~ClicksOff() { flag_ = saved_; }
private:
    bool &flag_;
    bool saved_;
};

}  // namespace

void frmAgenda::writeRegistre() {
    frmParamAgenda &p = Forms::get<frmParamAgenda>();
    // Every value is written, whichever changed; a failed write does not stop the others.
    if (QCheckBox *option = tooltipSwitch(*this))
        Registry::write(key("chkBullesAide"), QString::number(boxValue(option)));
    for (int i = 0; i < frmParamAgenda::kDays; ++i)
        Registry::write(key(QString("chkjour%1").arg(i)), QString::number(boxValue(p.ChkJour[i])));
    for (int i = 0; i < frmParamAgenda::kFreqs; ++i)
        Registry::write(key(QString("txtFreq%1").arg(i)), p.txtFreq[i]->text());
    for (int i = 0; i < frmParamAgenda::kTempos; ++i)
        Registry::write(key(QString("txtTempo%1").arg(i)), p.txtTempo[i]->text());
    Registry::write(key("currentSkin"), p.currentSkin);
    Registry::write(key("PauseDuration"), p.txtPause->text());
    Registry::write(key("BeepEnabled"), QString::number(boxValue(p.chkBeepEnab)));
    Registry::write(key("TimeClean"), QString::number(p.SliderClean->value()));
}

// Read once when the agenda starts. A missing value leaves its control as it is;
// a stored value outside what the settings window accepts gives the design value.
void frmAgenda::readRegistre() {
    frmParamAgenda &p = Forms::get<frmParamAgenda>();
    // The change handlers raised below must not save the settings half read.
    const ClicksOff quiet(clicEnab);

    QCheckBox *option = tooltipSwitch(*this);
    if (option) {
        if (const std::optional<int> v = storedNumber("chkBullesAide", 0, 2))
            setBoxValue(option, *v);
    }

    for (int i = 0; i < frmParamAgenda::kDays; ++i) {
        const QString name = QString("chkjour%1").arg(i);
        if (!Registry::exists(key(name)))
            continue;
        const std::optional<int> v = storedNumber(name, 0, 1);
        p.ChkJour[i]->setChecked(v ? *v == 1 : true);
    }

    for (int i = 0; i < frmParamAgenda::kFreqs; ++i) {
        const QString name = QString("txtFreq%1").arg(i);
        if (Registry::exists(key(name)))
            p.txtFreq[i]->setText(storedBeepText(name, 0, frmParamAgenda::kFreqMax, frmParamAgenda::kDefaultFreq[i]));
    }
    for (int i = 0; i < frmParamAgenda::kTempos; ++i) {
        const QString name = QString("txtTempo%1").arg(i);
        if (Registry::exists(key(name)))
            p.txtTempo[i]->setText(storedBeepText(name, frmParamAgenda::kTempoMin, frmParamAgenda::tempoMax(i),
                                                  frmParamAgenda::kDefaultTempo[i]));
    }

    if (Registry::exists(key("currentSkin")))
        p.currentSkin = Registry::read(key("currentSkin"));
    if (Registry::exists(key("PauseDuration"))) {
        const std::optional<int> v =
            storedNumber("PauseDuration", frmParamAgenda::kPauseMin, frmParamAgenda::kPauseMax);
        p.txtPause->setText(v ? QString::number(*v) : QString::fromLatin1(frmParamAgenda::kDefaultPause));
    }
    // Replaces the command line's choice only when a choice was saved; a bad one keeps it.
    if (const std::optional<int> v = storedNumber("BeepEnabled", 0, 1))
        p.chkBeepEnab->setChecked(*v == 1);

    p.SliderClean_Change();
    if (Registry::exists(key("TimeClean"))) {
        const std::optional<int> v = storedNumber("TimeClean", frmParamAgenda::kCleanMin, frmParamAgenda::kCleanMax);
        p.SliderClean->setValue(v ? *v : frmParamAgenda::kDefaultClean);
    }

    // No saved choice of help bubbles: they start switched on.
    if (option && boxValue(option) == 2)
        setBoxValue(option, 1);
}
