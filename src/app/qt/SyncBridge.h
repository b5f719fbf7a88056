#pragma once

#include <QEvent>
#include <QMetaObject>
#include <QObject>

class QSocketNotifier;

#include "platform/Exception.h"

namespace quillora {

// Ties the synchronisation service to the Qt event loop of the user-interface thread. While it
// exists, a request from another thread wakes that loop (on Linux through an eventfd that the
// loop watches, with no event object and no lock of Qt's on the requester's side; elsewhere by
// posting an event to it), and the handler serves the list;
// the list is also served whenever the thread's event loop is about to wait, and, because a
// modal dialog's loop delivers posted events too, while a dialog is open. It also makes an
// Exception that escaped a worker's body show as ShowThreadExceptionBox.
//
// Create it on the user-interface thread after the application object and before any worker
// starts, and let it outlive every worker; it records its thread as the user-interface thread.
class SyncBridge : public QObject {
 public:
  SyncBridge();
  ~SyncBridge() override;
  SyncBridge(const SyncBridge&) = delete;
  SyncBridge& operator=(const SyncBridge&) = delete;

 protected:
  bool event(QEvent* event) override;

 private:
  QMetaObject::Connection idle_;
  int wake_fd_ = -1;  // the eventfd the requesters write to, or -1: posted events instead
  QSocketNotifier* wake_notifier_ = nullptr;
};

// The report of an Exception that escaped a worker's body: a modal error box with no owner
// that names the exception's type and gives its message; returns when the user has closed it.
void ShowThreadExceptionBox(const Exception& e);

}  // namespace quillora
