// The main window's menu bar over QMenuBar. Choosing an item queues WM_COMMAND with its id.
#include "Internal.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

CMenuBar* gMenuBar = nullptr;

struct CMenuBar::Impl {
  QPointer<QMenuBar> bar;
  QPointer<QMenu> current;
  struct Item {
    int menu = 0;
    int id = -1;
    QPointer<QAction> action;
  };
  std::vector<QPointer<QMenu>> menus;
  std::vector<Item> items;

  QAction* Find(int id) const {
    for (const Item& item : items)
      if (item.id == id && item.action)
        return item.action;
    return nullptr;
  }
};

namespace {
// A literal "&" is not a mnemonic; the mnemonic's letter, at its first place in either case,
// gets the toolkit's "&" before it.
QString WithMnemonic(const std::string& name, char mnemonic) {
  QString shown;
  bool marked = mnemonic == 0;
  const char wanted = static_cast<char>(std::tolower(static_cast<unsigned char>(mnemonic)));
  for (char c : name) {
    if (!marked && std::tolower(static_cast<unsigned char>(c)) == wanted) {
      shown += QLatin1Char('&');
      marked = true;
    }
    shown += c == '&' ? QStringLiteral("&&") : FromCp1252(std::string(1, c).c_str());
  }
  return shown;
}

// "Load Show/O" is shown as "Load Show" with the label Ctrl+O in the shortcut column.
QString ItemText(const char* text, char mnemonic) {
  std::string t = text ? text : "";
  std::string shortcut;
  size_t slash = t.find('/');
  if (slash != std::string::npos) {
    shortcut = "\tCtrl+" + (slash + 1 < t.size() ? t.substr(slash + 1, 1) : std::string());
    t = t.substr(0, slash);
  }
  return WithMnemonic(t, mnemonic) + FromCp1252(shortcut.c_str());
}

// The letter after a single "&" of a toolkit text, 0 when there is none.
char MnemonicOf(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&'))
      continue;
    if (text[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    return static_cast<char>(text[i + 1].toLatin1());
  }
  return 0;
}

void ApplyFlags(QAction* action, int flags) {
  // The program sets the same states every frame while a movie is made (the Edit menu follows
  // the timeline); each change tells every view of the action, so only changes are made.
  const bool checked = flags & 1;
  if (action->isCheckable() != checked || action->isChecked() != checked) {
    action->setCheckable(true);
    action->setChecked(checked);
    if (!checked)
      action->setCheckable(false);
  }
  action->setEnabled(!(flags & (2 | 4)));
  if (action->isVisible() != !(flags & kMenuHidden))
    action->setVisible(!(flags & kMenuHidden));
}

void CopyText(const QString& text, char* out, int capacity) {
  if (!out || capacity <= 0)
    return;
  // The mnemonic's marker goes; a doubled one is a literal "&".
  QString shown;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size())
      ++i;
    shown += text[i];
  }
  QByteArray bytes = ToCp1252(shown);
  int n = qMin<int>(bytes.size(), capacity - 1);
  std::memcpy(out, bytes.constData(), n);
  out[n] = 0;
}
} // namespace

CMenuBar::~CMenuBar() { delete impl_; }

bool CMenuBar::Attach(CWindow& window) {
  WindowHandle h = window.Handle();
  if (!h || !h->frame)
    return false;
  delete impl_;
  impl_ = new Impl;
  if (h->menuBar)
    delete h->menuBar.data();
  auto* bar = new QMenuBar(h->frame);
  bar->setNativeMenuBar(false);
  h->menuBar = bar;
  impl_->bar = bar;
  owner_ = &window;
  h->LayOut();
  bar->show();
  return true;
}

bool CMenuBar::AddMenu(const char* title, char mnemonic) {
  if (!impl_ || !impl_->bar)
    return false;
  QMenu* menu = impl_->bar->addMenu(WithMnemonic(title ? title : "", mnemonic));
  impl_->current = menu;
  impl_->menus.push_back(menu);
  if (owner_ && owner_->Handle())
    owner_->Handle()->LayOut();
  return true;
}

bool CMenuBar::AddMenuItem(int id, const char* text, int flags, char mnemonic) {
  if (!impl_ || !impl_->current)
    return false;
  Impl::Item item;
  item.menu = static_cast<int>(impl_->menus.size()) - 1;
  item.id = id;
  if (id == -1) {
    item.action = impl_->current->addSeparator();
  } else {
    QAction* action = impl_->current->addAction(ItemText(text, mnemonic));
    ApplyFlags(action, flags);
    CWindow* owner = owner_;
    QObject::connect(action, &QAction::triggered, action, [owner, id] {
      if (owner && owner->Handle())
        QueueInputEvent(owner->Handle(), WM_COMMAND, static_cast<uint32_t>(id) & 0xffffu, 0);
    });
    item.action = action;
  }
  impl_->items.push_back(item);
  return true;
}

bool CMenuBar::AddMenuSeparator(int id) {
  if (!impl_ || !impl_->current || id == -1)
    return false;
  Impl::Item item;
  item.menu = static_cast<int>(impl_->menus.size()) - 1;
  item.id = id;
  item.action = impl_->current->addSeparator();
  impl_->items.push_back(item);
  return true;
}

bool CMenuBar::SetMenuItemText(int id, const char* text, char mnemonic) {
  QAction* action = impl_ ? impl_->Find(id) : nullptr;
  if (!action || id == -1 || action->isSeparator())
    return false;
  // Set only when it changes: the Edit menu's Undo and Redo are set after every paint of the
  // timeline, each frame while a movie is made.
  const QString shown = ItemText(text, mnemonic);
  if (action->text() != shown)
    action->setText(shown);
  return true;
}

bool CMenuBar::SetMenuItemState(int id, int flags) {
  QAction* action = impl_ ? impl_->Find(id) : nullptr;
  if (!action || id == -1)
    return false;
  ApplyFlags(action, flags);
  return true;
}

bool CMenuBar::SetMenuItemCheck(int id, bool on) { return SetMenuItemState(id, on ? 1 : 0); }

bool CMenuBar::GetMenuItem(int id, char* text, int capacity, int& flags) const {
  QAction* action = impl_ ? impl_->Find(id) : nullptr;
  if (!action || id == -1)
    return false;
  CopyText(action->text(), text, capacity);
  flags = (action->isChecked() ? 1 : 0) | (action->isEnabled() ? 0 : 2) | (action->isVisible() ? 0 : kMenuHidden);
  return true;
}

int CMenuBar::MenuCount() const { return impl_ ? static_cast<int>(impl_->menus.size()) : 0; }

bool CMenuBar::GetMenuTitle(int menu, char* text, int capacity) const {
  if (menu < 0 || menu >= MenuCount() || !impl_->menus[menu])
    return false;
  CopyText(impl_->menus[menu]->title(), text, capacity);
  return true;
}

int CMenuBar::GetMenuItemIds(int menu, int* ids, int maximum) const {
  int count = 0;
  if (!impl_)
    return 0;
  for (const Impl::Item& item : impl_->items)
    if (item.menu == menu && count < maximum && item.action && item.action->isVisible())
      ids[count++] = item.id;
  return count;
}

bool CMenuBar::OpenForKeyboard() {
  if (!impl_ || !impl_->bar || impl_->menus.empty() || !impl_->menus[0])
    return false;
  // As F10 does on other desktops: the first menu opens with the keyboard. Esc closes it and
  // leaves the bar's titles to the arrows; a second Esc gives the keys back to the window.
  impl_->bar->setActiveAction(impl_->menus[0]->menuAction());
  return true;
}

char CMenuBar::MenuMnemonic(int menu) const {
  if (menu < 0 || menu >= MenuCount() || !impl_->menus[menu])
    return 0;
  return MnemonicOf(impl_->menus[menu]->title());
}

char CMenuBar::ItemMnemonic(int id) const {
  QAction* action = impl_ ? impl_->Find(id) : nullptr;
  return action ? MnemonicOf(action->text()) : 0;
}

int CMenuBar::OpenMenu() const {
  if (!impl_)
    return -1;
  for (size_t m = 0; m < impl_->menus.size(); ++m)
    if (impl_->menus[m] && impl_->menus[m]->isVisible())
      return static_cast<int>(m);
  return -1;
}

void CMenuBar::CloseMenus() {
  if (!impl_)
    return;
  for (const QPointer<QMenu>& menu : impl_->menus)
    if (menu && menu->isVisible())
      menu->hide();
  if (impl_->bar)
    impl_->bar->setActiveAction(nullptr);
}
