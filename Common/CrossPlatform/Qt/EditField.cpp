// Edit fields over QLineEdit. Their input stays in the toolkit: nothing they get is queued.
#include "Internal.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cstring>

void PvLineEdit::keyPressEvent(QKeyEvent* event) {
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

void CEditField::SetFont(FontHandle font) {
  if (handle_ && handle_->edit && font)
    handle_->edit->setFont(font->font);
}

void CEditField::SetText(const char* text, bool selectAll) {
  if (!handle_ || !handle_->edit)
    return;
  handle_->edit->setText(FromCp1252(text));
  if (selectAll) {
    handle_->edit->setFocus(Qt::OtherFocusReason);
    handle_->edit->selectAll();
  }
}

void CEditField::Select(int first, int last) {
  if (!handle_ || !handle_->edit)
    return;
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
  if (handle_ && handle_->edit)
    handle_->edit->setFocus(Qt::OtherFocusReason);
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
