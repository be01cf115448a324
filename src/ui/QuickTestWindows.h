#pragma once
// The two quick-test windows, frmQTtriode ("Quick Test triode") and
// frmQTpentode ("Quick Test pentode"). Each is one window made at start-up
// and shown or hidden after its model (app.qtt, app.qtp): closing it with the
// close box destroys the window in the program's sense (the model starts
// afresh next time), while the widget itself is kept for reuse until the
// hub deletes it.

class QWidget;

namespace kx::ui {

class UiHub;

QWidget* MakeQTTriodeWindow(UiHub& hub, QWidget* parent);
QWidget* MakeQTPentodeWindow(UiHub& hub, QWidget* parent);

}  // namespace kx::ui
