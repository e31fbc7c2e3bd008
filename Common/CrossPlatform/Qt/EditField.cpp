// Edit fields over QLineEdit. Their input stays in the toolkit: nothing they get is queued.
#include "Internal.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cstring>

void PvLineEdit::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool shift = (event->modifiers() & Qt::ShiftModifier) || key == Qt::Key_Backtab;
  uint32_t reported = 0;
  if ((reportKeys & CEditField::kReportTab) && (key == Qt::Key_Tab || key == Qt::Key_Backtab))
    reported = VK_TAB;
  else if ((reportKeys & CEditField::kReportEnter) && (key == Qt::Key_Return || key == Qt::Key_Enter))
    reported = VK_RETURN;
  else if ((reportKeys & CEditField::kReportEscape) && key == Qt::Key_Escape)
    reported = VK_ESCAPE;
  if (this->reported && owner) {
    // Typed ahead of the program: it goes into the queue as typing, behind the reported key.
    QByteArray typed;
    if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && shift))
      typed = QByteArray(1, kTypedShiftTab);
    else if (key == Qt::Key_Tab)
      typed = "\t";
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
      typed = "\r";
    else if (key == Qt::Key_Escape)
      typed = "\x1b";
    else if (key == Qt::Key_Backspace)
      typed = "\b";
    else
      typed = ToCp1252(event->text());
    if (!typed.isEmpty())
      PostTyping(owner, typed.constData());
    event->accept();
    return;
  }
  if (reported && owner) {
    QueueInputEvent(owner, kEditFieldKeyEvent, reported, shift ? kKeyShiftHeld : 0);
    this->reported = true;
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
  event->accept(); // Enter, Esc and the rest never reach the window under the field
}

void PvLineEdit::keyReleaseEvent(QKeyEvent* event) {
  QLineEdit::keyReleaseEvent(event);
  event->accept();
}

void PvLineEdit::mousePressEvent(QMouseEvent* event) {
  QLineEdit::mousePressEvent(event);
  event->accept();
}

void PvLineEdit::mouseReleaseEvent(QMouseEvent* event) {
  QLineEdit::mouseReleaseEvent(event);
  event->accept();
}

void PvLineEdit::mouseMoveEvent(QMouseEvent* event) {
  QLineEdit::mouseMoveEvent(event);
  event->accept();
}

bool PvLineEdit::focusNextPrevChild(bool) { return false; }

bool CEditField::Create(CWindow& owner, int x, int y, int width, int height, int controlId, FontHandle font) {
  WindowHandle ownerHandle = owner.Handle();
  if (handle_ || !ownerHandle || !ownerHandle->client)
    return false;
  auto* edit = new PvLineEdit(ownerHandle->client);
  edit->setFrame(true);
  edit->setGeometry(x, y, width, height);
  edit->setMaxLength(32767);
  auto* h = new PlatformWindow;
  h->ownerHandle = ownerHandle;
  h->edit = edit;
  handle_ = h;
  controlId_ = controlId;
  AddToDispatchList(h);
  edit->show();
  edit->setFocus(Qt::OtherFocusReason);
  if (font)
    SetFont(font);
  return true;
}

void CEditField::ReportKeys(unsigned keys) {
  if (handle_ && handle_->edit) {
    auto* edit = static_cast<PvLineEdit*>(handle_->edit.data());
    edit->reportKeys = keys;
    edit->owner = handle_->ownerHandle;
  }
}

void CEditField::SetFont(FontHandle font) {
  if (handle_ && handle_->edit && font)
    handle_->edit->setFont(font->font);
}

void CEditField::SetText(const char* text, bool selectAll) {
  if (!handle_ || !handle_->edit)
    return;
  static_cast<PvLineEdit*>(handle_->edit.data())->reported = false;
  handle_->edit->setText(FromCp1252(text));
  if (selectAll) {
    handle_->edit->setFocus(Qt::OtherFocusReason);
    handle_->edit->selectAll();
  }
}

void CEditField::Select(int first, int last) {
  if (!handle_ || !handle_->edit)
    return;
  static_cast<PvLineEdit*>(handle_->edit.data())->reported = false;
  QLineEdit* edit = handle_->edit;
  int length = static_cast<int>(edit->text().size());
  if (first < 0 || first > length)
    first = length;
  if (last < 0 || last > length)
    last = length;
  edit->setFocus(Qt::OtherFocusReason);
  edit->setSelection(first, last - first);
}

void CEditField::Focus() {
  if (handle_ && handle_->edit) {
    static_cast<PvLineEdit*>(handle_->edit.data())->reported = false;
    handle_->edit->setFocus(Qt::OtherFocusReason);
  }
}

void CEditField::Show() {
  if (handle_ && handle_->edit)
    handle_->edit->show();
}

int CEditField::GetText(char* buffer, int capacity) const {
  if (!buffer || capacity < 0)
    return 0;
  if (!handle_ || !handle_->edit) {
    buffer[0] = 0;
    return 0;
  }
  QByteArray bytes = ToCp1252(handle_->edit->text());
  int n = qMin<int>(bytes.size(), capacity);
  std::memcpy(buffer, bytes.constData(), n);
  buffer[n] = 0;
  return n;
}

void CEditField::Destroy() {
  if (!handle_)
    return;
  RemoveFromDispatchList(handle_);
  PlatformWindow* h = handle_;
  handle_ = nullptr;
  QWidget* owner = h->edit ? h->edit->parentWidget() : nullptr;
  delete h->edit.data();
  ClearEventsOf(h);
  delete h;
  // The window the field lay in gets its keys back.
  if (owner)
    owner->setFocus(Qt::OtherFocusReason);
}
