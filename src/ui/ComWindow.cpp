#include "ui/ComWindow.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "instrument/ComWindowEvents.h"

namespace kx::ui {

namespace {

QLabel* plain(const char* caption, QWidget* parent) { return new QLabel(QString::fromUtf8(caption), parent); }

}  // namespace

QLabel* ComWindow::display(const char* name, std::string* text, int chars) {
  auto* l = new QLabel(this);
  l->setObjectName(name);
  l->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  l->setTextFormat(Qt::PlainText);
  // Opaque: a new text repaints the label, not the frame around it.
  l->setAutoFillBackground(true);
  // Room for the longest text the field shows, and a size of its own: a new
  // text then repaints the label alone instead of laying the window out
  // again, which during a run happens for every character on the line.
  const QFontMetrics m(l->font());
  l->setFixedSize(m.horizontalAdvance(QString(chars, QLatin1Char('8'))) + 4, m.height() + 2);
  showText(l, *text);
  return l;
}

ComWindow::ComWindow(UiHub& hub, QWidget* parent)
    // A window of its own that stays above the program's other windows.
    : PanelWindow(hub, hub.app().com, frmCom_Unload, "frmCom", "Communications", parent,
                  Qt::WindowStaysOnTopHint) {
  const std::string& tube = hub_.simulatedTube();
  if (!tube.empty()) setWindowTitle(QString::fromStdString("Communications - simulated " + tube));
  ComPanel& m = hub_.app().com;
  auto* top = new QVBoxLayout(this);

  // ---- Com Port ------------------------------------------------------------------
  auto* frame1 = new QGroupBox("Com Port", this);
  frame1->setObjectName("Frame1");
  auto* pg = new QHBoxLayout(frame1);
  cboComNumber_ = new QComboBox(frame1);
  cboComNumber_->setObjectName("cboComNumber");
  for (int n = kFirstPort; n <= kLastPort; ++n) cboComNumber_->addItem(QString("Com Port %1").arg(n));
  // Selection only: a typed name that matches no port would only make the
  // next opening fail.
  cboComNumber_->setEditable(false);
  connect(cboComNumber_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
    hub_.app().com.cboComNumber = index;
    hub_.call(cboComNumber_Click);
  });
  pg->addWidget(cboComNumber_);
  pg->addWidget(button("cmdCloseCom", "Close Comport", cmdCloseCom_Click, frame1));
  pg->addWidget(button("cmdEsc", "Send esc", cmdEsc_Click, frame1));
  top->addWidget(frame1);
  if (!tube.empty()) {
    // Whatever port is chosen, the replies come from the tube model.
    auto* simulated =
        new QLabel(QString::fromStdString("Simulated " + tube +
                                          ": no instrument is on the line; the replies come from a "
                                          "tube model"),
                   this);
    simulated->setObjectName("lblSimulated");
    simulated->setWordWrap(true);
    top->addWidget(simulated);
  }

  // ---- Communication Debug ------------------------------------------------------
  auto* dbg = new QGroupBox("Communication Debug", this);
  dbg->setObjectName("frmCommunication");
  auto* dv = new QVBoxLayout(dbg);

  // Set points of the last command.
  auto* sp = new QGridLayout();
  dv->addLayout(sp);
  const char* electrodes[] = {"Va", "Vs", "Vg", "Vf"};
  for (int c = 0; c < 4; ++c) sp->addWidget(plain(electrodes[c], dbg), 0, c + 1, Qt::AlignHCenter);
  sp->addWidget(plain("value", dbg), 1, 0);
  sp->addWidget(plain("integer", dbg), 2, 0);
  sp->addWidget(plain("hex", dbg), 3, 0);
  struct Col {
    const char *value, *integer, *hex;
    std::string *valueF, *integerF, *hexF;
  };
  const Col cols[] = {
      {"lblValueVa", "lblIntegerVa", "lblStringVa", &m.lblValueVa, &m.lblIntegerVa, &m.lblStringVa},
      {"lblValueVs", "lblIntegerVs", "lblStringVs", &m.lblValueVs, &m.lblIntegerVs, &m.lblStringVs},
      {"lblValueVg", "lblIntegerVg", "lblStringVg", &m.lblValueVg, &m.lblIntegerVg, &m.lblStringVg},
      {"lblValueVf", "lblIntegerVf", "lblStringVf", &m.lblValueVf, &m.lblIntegerVf, &m.lblStringVf},
  };
  for (int c = 0; c < 4; ++c) {
    // The heater voltage of a ramp step is shown unrounded: up to 17 characters.
    sp->addWidget(display(cols[c].value, cols[c].valueF, c == 3 ? kLongNumber : kNumber), 1, c + 1,
                  Qt::AlignHCenter);
    sp->addWidget(display(cols[c].integer, cols[c].integerF), 2, c + 1, Qt::AlignHCenter);
    sp->addWidget(display(cols[c].hex, cols[c].hexF), 3, c + 1, Qt::AlignHCenter);
  }
  // Codes of the last settings command.
  const char* codeHeads[] = {"Ia Gain", "Is Gain", "Average", "Compl."};
  for (int c = 0; c < 4; ++c) sp->addWidget(plain(codeHeads[c], dbg), 0, c + 6, Qt::AlignHCenter);
  sp->addWidget(plain("hex", dbg), 3, 5);
  sp->addWidget(display("lblIaGain", &m.lblIaGain), 3, 6, Qt::AlignHCenter);
  sp->addWidget(display("lblIsGain", &m.lblIsGain), 3, 7, Qt::AlignHCenter);
  sp->addWidget(display("lblAverage", &m.lblAverage), 3, 8, Qt::AlignHCenter);
  sp->addWidget(display("lblCompliance", &m.lblCompliance), 3, 9, Qt::AlignHCenter);
  for (int c = 1; c <= 4; ++c) sp->setColumnMinimumWidth(c, 56);
  sp->setColumnMinimumWidth(5, 24);

  // The characters of the command as sent and as echoed.
  auto* se = new QGridLayout();
  dv->addLayout(se);
  se->addWidget(plain("Send", dbg), 0, 0);
  se->addWidget(display("lblStringSend", &m.lblStringSend, kCommand), 0, 1);
  se->addWidget(plain("Echo", dbg), 1, 0);
  se->addWidget(display("lblStringEcho", &m.lblStringEcho, kCommand), 1, 1);
  se->setColumnStretch(1, 1);
  se->addWidget(button("cmdPing", "ping", cmdPing_Click, dbg), 0, 2);
  se->addWidget(check("chkDebug", "debug", m.chkDebug, nullptr, dbg), 1, 2);

  // The last reply, field by field.
  auto* st = new QHBoxLayout();
  dv->addLayout(st);
  st->addWidget(display("lblStat", &m.lblStat));
  st->addWidget(plain("=  Status Byte", dbg));
  st->addStretch(1);
  auto* rp = new QGridLayout();
  dv->addLayout(rp);
  const char* fieldHeads[] = {"Ia", "Ia comp", "Is", "Is Comp", "Va", "Vs", "Vpower", "Vneg"};
  for (int k = 1; k <= 8; ++k) {
    rp->addWidget(plain(fieldHeads[k - 1], dbg), 0, k - 1, Qt::AlignHCenter);
    const std::string n = std::to_string(k);
    rp->addWidget(display(("lblStr" + n).c_str(), &m.lblStr[k]), 1, k - 1, Qt::AlignHCenter);
    rp->addWidget(display(("lblInt" + n).c_str(), &m.lblInt[k]), 2, k - 1, Qt::AlignHCenter);
    rp->addWidget(display(("lblVal" + n).c_str(), &m.lblVal[k]), 3, k - 1, Qt::AlignHCenter);
  }
  auto* gains = new QGridLayout();
  dv->addLayout(gains);
  gains->addWidget(plain("Ia Gain", dbg), 0, 0);
  gains->addWidget(display("lblIaRetGainHex", &m.lblIaRetGainHex), 0, 1);
  gains->addWidget(plain("=", dbg), 0, 2);
  gains->addWidget(display("lblIaRetGainDec", &m.lblIaRetGainDec), 0, 3);
  gains->addWidget(plain("Is Gain", dbg), 1, 0);
  gains->addWidget(display("lblIsRetGainHex", &m.lblIsRetGainHex), 1, 1);
  gains->addWidget(plain("=", dbg), 1, 2);
  gains->addWidget(display("lblIsRetGainDec", &m.lblIsRetGainDec), 1, 3);
  gains->addWidget(plain("Actual averaging", dbg), 0, 5);
  gains->addWidget(display("lblActualAverage", &m.lblActualAverage), 0, 6);
  gains->addWidget(check("chkcorrection", "Voltage Corr.", m.chkcorrection, nullptr, dbg), 1, 5, 1, 2);
  gains->setColumnStretch(4, 1);
  top->addWidget(dbg);

  bind();
}

void ComWindow::syncControls() { setIndex(cboComNumber_, hub_.app().com.cboComNumber); }

}  // namespace kx::ui
