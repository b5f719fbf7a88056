#include "app/qt/Application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QString>
#include <QTranslator>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <utility>

#include "app/UnitFormMain.h"
#include "app/qt/MainWindow.h"
#include "app/qt/QtText.h"
#include "platform/DisplayName.h"
#include "platform/Exception.h"
#include "platform/Text.h"

namespace quillora {
namespace {

std::u16string MessageOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(std::move(error));
  } catch (const Exception& e) {
    return e.Message();
  } catch (...) {
    // Not one of ours: shown as an Exception without a message.
    return Exception(std::u16string()).Message();
  }
}

void ShowInBox(const std::u16string& message) {
  // A message may name a file whose name is not UTF-8: it is shown as it reads.
  QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(),
                  Q(DisplayText(message)), QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

TApplication::~TApplication() = default;

TApplication* TApplication::Instance() {
  return qobject_cast<TApplication*>(instance());
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    HandleException(std::current_exception());
    return false;
  }
}

void TApplication::HandleException(std::exception_ptr error) {
  if (!error) {
    return;
  }
  const std::u16string message = MessageOf(std::move(error));
  if (TApplication* application = Instance()) {
    application->ShowException(message);
  } else {
    std::fprintf(stderr, "%s\n", ToUtf8(message).c_str());
  }
}

void TApplication::SetExceptionPresenter(ExceptionPresenter presenter) {
  Presenter_ = std::move(presenter);
}

void TApplication::ShowException(const std::u16string& message) {
  Pending_.push_back(message);
  if (Showing_) {
    return;
  }
  Showing_ = true;
  while (!Pending_.empty()) {
    const std::u16string next = std::move(Pending_.front());
    Pending_.pop_front();
    try {
      if (Presenter_) {
        Presenter_(next);
      } else {
        ShowInBox(next);
      }
    } catch (...) {
      // Showing the report failed too: it still must not end the program.
      std::fprintf(stderr, "%s\n", ToUtf8(next).c_str());
    }
  }
  Showing_ = false;
}

void SetUpApplication() {
  // The name only: a display name would be appended to each window's title.
  QApplication::setApplicationName(Q(kApplicationTitle));
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
  else
    delete translator;
}

int RunApplication(int argc, char** argv, const StartHook& hook) {
  std::unique_ptr<TApplication> application;
  try {
    application = std::make_unique<TApplication>(argc, argv);
  } catch (...) {
    TApplication::HandleException(std::current_exception());
    return 0;
  }
  try {
    // The main window is a top-level window of its own and so owns its taskbar entry.
    SetUpApplication();
    TMainWindow form;
    form.show();
    if (hook) {
      hook(*application, form);
    }
    application->exec();
  } catch (...) {
    TApplication::HandleException(std::current_exception());
  }
  return 0;
}

}  // namespace quillora
