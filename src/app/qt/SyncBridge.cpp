#include "app/qt/SyncBridge.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QString>

#ifdef Q_OS_LINUX
#include <sys/eventfd.h>
#include <unistd.h>
#endif

#include "app/qt/QtText.h"
#include "job/TJvThread.h"
#include "platform/DisplayName.h"
#include "platform/Synchronize.h"
#include "platform/Text.h"
#include "platform/Thread.h"

namespace quillora {
namespace {

QEvent::Type ServeEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

}  // namespace

SyncBridge::SyncBridge() {
  RecordUserInterfaceThread();
#ifdef Q_OS_LINUX
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
#endif
  if (wake_fd_ >= 0) {
    // Every event loop of this thread watches the descriptor, a modal dialog's too; a wake-up
    // costs the requester one write, and the thread one read.
    wake_notifier_ = new QSocketNotifier(wake_fd_, QSocketNotifier::Read, this);
    connect(wake_notifier_, &QSocketNotifier::activated, this, [fd = wake_fd_] {
#ifdef Q_OS_LINUX
      eventfd_t count;
      ::eventfd_read(fd, &count);
#endif
      CheckSynchronizeUntilEmpty();
    });
    SetWakeUserInterfaceHook([fd = wake_fd_] {
#ifdef Q_OS_LINUX
      ::eventfd_write(fd, 1);
#endif
    });
  } else {
    // The hook runs on the requesting thread; posting an event is safe from any thread, and
    // the service no longer calls the hook once the destructor has replaced it.
    SetWakeUserInterfaceHook(
        [this] { QCoreApplication::postEvent(this, new QEvent(ServeEventType())); });
  }
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread())) {
    idle_ = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                    [] { CheckSynchronizeUntilEmpty(); });
  }
  SetThreadExceptionReport(ShowThreadExceptionBox);
}

SyncBridge::~SyncBridge() {
  SetThreadExceptionReport(nullptr);
  disconnect(idle_);
  // No requester writes to the descriptor once the hook has been replaced.
  SetWakeUserInterfaceHook(nullptr);
  delete wake_notifier_;
#ifdef Q_OS_LINUX
  if (wake_fd_ >= 0)
    ::close(wake_fd_);
#endif
}

bool SyncBridge::event(QEvent* event) {
  if (event->type() == ServeEventType()) {
    CheckSynchronizeUntilEmpty();
    return true;
  }
  return QObject::event(event);
}

void ShowThreadExceptionBox(const Exception& e) {
  const std::u16string text =
      FormatMessage(u"例外 %s が発生しました。\n%s", {ExceptionTypeName(e), e.Message()});
  // The message may name a file whose name is not UTF-8: it is shown as it reads.
  QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                  Q(DisplayText(text)), QMessageBox::Ok);
  box.setObjectName(QStringLiteral("ThreadExceptionBox"));
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace quillora
