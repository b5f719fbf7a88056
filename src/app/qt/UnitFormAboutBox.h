#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QFrame;
class QLabel;
class QPushButton;

namespace quillora {

struct TAboutBoxTexts;

// The About box on Linux: Qt's controls showing TAboutBoxTexts, with the link to the help
// pages beside the program. Shown modally by the main window and destroyed when it closes; every
// box reads the resource afresh.
class TFormAboutBox : public QDialog {
  Q_OBJECT

 public:
  // Throws the Exception of TkAppInfo when the running executable has no usable resource;
  // then no box exists.
  explicit TFormAboutBox(QWidget* owner);
  // The same, with the resource of the executable at `executable`.
  TFormAboutBox(QWidget* owner, const std::u16string& executable);
  // A box showing texts read before.
  TFormAboutBox(QWidget* owner, const TAboutBoxTexts& texts);

  // How the link is opened; by default with the desktop's handler, which gives the help pages
  // to the user's browser. Its result (false when nothing could open the address) is not
  // looked at: the box shows nothing and stays open.
  std::function<bool(const std::u16string&)> OpenLink;

  void LabelUrlClick(QObject* sender);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void ShowTexts(const TAboutBoxTexts& texts);

  QFrame* Panel1 = nullptr;
  QLabel* ProgramIcon = nullptr;
  QLabel* ProductName = nullptr;
  QLabel* Version = nullptr;
  QLabel* Copyright = nullptr;
  QLabel* Comments = nullptr;
  QPushButton* OKButton = nullptr;
  QLabel* LabelUrl = nullptr;
  std::u16string Url_;  // what the link opens; the label may show it shortened
};

}  // namespace quillora
