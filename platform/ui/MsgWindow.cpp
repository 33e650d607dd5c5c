/*
 * Gives a Qt window a numeric handle and a mailbox. Each CMsgWindow owns a Receiver registered by
 * handle in g_registry. PostMessage and PostTask look the handle up under g_registryLock and post
 * a custom event to that receiver. The receiver's event() then calls OnMessage or runs the task on
 * its own thread. Timers are QTimer children of the receiver, keyed by id; they are started or
 * stopped directly on that thread and queued as tasks from other threads.
 */
#include "MsgWindow.h"

#include "WindowMessages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <map>
#include <mutex>
#include <unordered_map>

namespace {

// The two event types are registered once, so the receiver can tell messages from tasks.
const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kTaskEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent : public QEvent {
 public:
  MessageEvent(unsigned msg, WParam w, LParam l) : QEvent(kMessageEvent), message(msg), wParam(w), lParam(l) {}
  unsigned message;
  WParam wParam;
  LParam lParam;
};

class TaskEvent : public QEvent {
 public:
  explicit TaskEvent(std::function<void()> work) : QEvent(kTaskEvent), task(std::move(work)) {}
  std::function<void()> task;
};

// Live windows by handle. Posting happens under the lock and a window leaves the table under the
// same lock before its receiver is destroyed, so a post never reaches a destroyed object.
std::mutex g_registryLock;
std::unordered_map<std::uint64_t, QObject*> g_registry;
// Handles start at 1 and only grow, so 0 stays "no window" and a destroyed window's handle does
// not come back.
std::atomic<std::uint64_t> g_nextHandle{1};

bool PostEvent(WndHandle target, QEvent* event) {
  std::lock_guard lock(g_registryLock);
  auto it = g_registry.find(target.id);
  if (it == g_registry.end()) {
    // An event that is not posted is still owned here, so it is deleted.
    delete event;
    return false;
  }
  QCoreApplication::postEvent(it->second, event);
  return true;
}

}  // namespace

class CMsgWindow::Receiver : public QObject {
 public:
  explicit Receiver(CMsgWindow* owner) : m_owner(owner) {}

  bool event(QEvent* e) override {
    if (e->type() == kMessageEvent) {
      auto* m = static_cast<MessageEvent*>(e);
      m_owner->OnMessage(m->message, m->wParam, m->lParam);
      return true;
    }
    if (e->type() == kTaskEvent) {
      static_cast<TaskEvent*>(e)->task();
      return true;
    }
    return QObject::event(e);
  }

  std::map<unsigned, QTimer*> timers;

 private:
  CMsgWindow* m_owner;
};

bool PostMessage(WndHandle target, unsigned msg, WParam wParam, LParam lParam) {
  return PostEvent(target, new MessageEvent(msg, wParam, lParam));
}

bool PostTask(WndHandle target, std::function<void()> task) {
  return PostEvent(target, new TaskEvent(std::move(task)));
}

bool IsWindow(WndHandle target) {
  std::lock_guard lock(g_registryLock);
  return g_registry.count(target.id) != 0;
}

CMsgWindow::CMsgWindow(QWidget* window)
    : m_window(window), m_receiver(std::make_unique<Receiver>(this)), m_handle{g_nextHandle++} {
  std::lock_guard lock(g_registryLock);
  g_registry.emplace(m_handle.id, m_receiver.get());
}

CMsgWindow::~CMsgWindow() {
  std::lock_guard lock(g_registryLock);
  g_registry.erase(m_handle.id);
}

bool CMsgWindow::SetTimer(unsigned id, unsigned milliseconds) {
  if (QThread::currentThread() == m_receiver->thread()) {
    StartTimerHere(id, milliseconds);
    return true;
  }
  return PostTask(m_handle, [this, id, milliseconds] { StartTimerHere(id, milliseconds); });
}

bool CMsgWindow::KillTimer(unsigned id) {
  if (QThread::currentThread() == m_receiver->thread()) {
    // On the window's thread the result tells whether the timer was running; from another thread
    // it tells only whether the task was queued.
    const bool running = IsTimerRunning(id);
    StopTimerHere(id);
    return running;
  }
  return PostTask(m_handle, [this, id] { StopTimerHere(id); });
}

bool CMsgWindow::IsTimerRunning(unsigned id) const {
  auto it = m_receiver->timers.find(id);
  return it != m_receiver->timers.end() && it->second->isActive();
}

void CMsgWindow::StartTimerHere(unsigned id, unsigned milliseconds) {
  // operator[] inserts a null entry for a new id. The timer is created once and reused, so a
  // second SetTimer restarts it with the new period.
  QTimer*& timer = m_receiver->timers[id];
  if (timer == nullptr) {
    timer = new QTimer(m_receiver.get());
    // With the receiver as context, the timeouts end when the receiver and its timer children are
    // destroyed.
    QObject::connect(timer, &QTimer::timeout, m_receiver.get(), [this, id] { OnTimer(id); });
  }
  timer->start(static_cast<int>(milliseconds));
}

void CMsgWindow::StopTimerHere(unsigned id) {
  auto it = m_receiver->timers.find(id);
  if (it != m_receiver->timers.end()) it->second->stop();
}

LResult CMsgWindow::OnMessage(unsigned msg, WParam, LParam) {
  if (msg == WM_CLOSE_WINDOW && m_window != nullptr) m_window->close();
  return 0;
}

void CMsgWindow::OnTimer(unsigned) {}
