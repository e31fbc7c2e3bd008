#include "Show.h"

#include <cstring>

void CShow::BeginEdit() { history_.StartFrom(Image()); }

bool CShow::EndEdit(const char* name) {
  if (!history_.Record(name, Image()))
    return false;
  SetModified(!history_.AtSaved());
  return true;
}

void CShow::MarkSaved() {
  history_.MarkSaved();
  SetModified(false);
}

bool CShow::CanUndo() const { return history_.CanUndo(); }
bool CShow::CanRedo() const { return history_.CanRedo(); }
std::string CShow::UndoName() const { return history_.UndoName(); }
std::string CShow::RedoName() const { return history_.RedoName(); }
const CUndoHistory& CShow::History() const { return history_; }

bool CShow::MoveHistory(bool back) {
  HistoryImage image = Image();
  const FileSpec background = settings.background;
  if (!(back ? history_.Undo(image) : history_.Redo(image)))
    return false;
  PutImage(image);
  // The picture or movie behind the chart follows its reference; one that can no longer be read
  // leaves a black background and the reference as the step left it.
  if (std::strcmp(background.name, settings.background.name) != 0)
    SetBackground(settings.background);
  SetModified(!history_.AtSaved());
  return true;
}

void CShow::Undo() { MoveHistory(true); }
void CShow::Redo() { MoveHistory(false); }
