/*
 * Implements the main window's controls for tests through plain public fields. Setters store what
 * they were last told and count calls. AskQuestion takes its answers from the answers queue, and
 * answers Yes once the queue is empty. Post only collects calls, which RunPosted later runs as the
 * event loop would. Most methods check with gtest that they run on the user-interface thread; the
 * width, about-box, help, close, timer and Post methods do not. The on* callbacks let a test act
 * at the moment a question is asked, progress is set or the row count changes.
 */
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/FormMainControls.h"
#include "app/UnitFormAboutBox.h"
#include "platform/Synchronize.h"

namespace quillora::testing {

// The main window's controls without a display: each keeps what it was last told, and what
// the user would have seen or answered is recorded. Every call must come on the user-interface
// thread, as a toolkit's would.
class RecordingControls : public TFormMainControls {
 public:
  TConvertSettings ReadSettings() const override {
    EXPECT_TRUE(IsUserInterfaceThread());
    return settings;
  }
  void WriteSettings(const TConvertSettings& s) override {
    EXPECT_TRUE(IsUserInterfaceThread());
    settings = s;
  }
  void EnableSettings(bool enabled) override {
    EXPECT_TRUE(IsUserInterfaceThread());
    settingsEnabled = enabled;
  }
  void ShowConvertPanel(bool shown) override {
    EXPECT_TRUE(IsUserInterfaceThread());
    // panelShows counts only showings; hiding the panel leaves it unchanged.
    panelShown = shown;
    if (shown)
      ++panelShows;
  }
  void SetProgress(int p, int m) override {
    EXPECT_TRUE(IsUserInterfaceThread());
    position = p;
    maximum = m;
    ++progressUpdates;
    // Called after the fields are stored, so the callback already sees the new position and
    // maximum.
    if (onProgress)
      onProgress(p);
  }
  void SetFileListRowCount(int count) override {
    EXPECT_TRUE(IsUserInterfaceThread());
    rowCount = count;
    if (onRows)
      onRows(count);
  }
  void RedrawFileListNow() override {
    EXPECT_TRUE(IsUserInterfaceThread());
    ++listRedraws;
  }
  int FileListClientWidth() const override { return clientWidth; }
  void SetFileListColumnWidth(int width) override { columnWidth = width; }
  void ShowWarning(const std::u16string& text) override {
    EXPECT_TRUE(IsUserInterfaceThread());
    warnings.push_back(text);
  }
  TAnswer AskQuestion(const std::u16string& text) override {
    EXPECT_TRUE(IsUserInterfaceThread());
    questions.push_back(text);
    // Gets the number of questions asked so far, this one included; for example, 1 on the first
    // question.
    if (onQuestion)
      onQuestion(questions.size());
    if (answers.empty())
      return TAnswer::Yes;
    const TAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ShowAboutBox(const TAboutBoxTexts& texts) override { aboutBoxes.push_back(texts); }
  bool OpenHelp(const std::u16string& helpFile) override {
    helpOpened.push_back(helpFile);
    // helpOpens lets a test make opening the help fail.
    return helpOpens;
  }
  void SetStatusText(const std::u16string& text, bool redrawNow) override {
    EXPECT_TRUE(IsUserInterfaceThread());
    status = text;
    statusLog.push_back(text);
    // statusLog keeps every text, while statusRedraws counts only those asked to be redrawn at
    // once.
    if (redrawNow)
      ++statusRedraws;
  }
  void Close() override { ++closes; }
  void StartFrameTimer(int milliseconds) override { frameTimer = milliseconds; }
  void StopFrameTimer() override { frameTimer.reset(); }
  void Post(std::function<void()> call) override { posted.push_back(std::move(call)); }

  // Runs what was posted so far, as the event loop would.
  bool RunPosted() {
    // Swapped out before running, so calls posted while these run wait for the next RunPosted. The
    // result is true when anything ran.
    std::vector<std::function<void()>> calls;
    calls.swap(posted);
    for (auto& call : calls)
      call();
    return !calls.empty();
  }

  // How many times the begin handler has shown the run's start.
  int Begins() const {
    // Each begin puts this text into the status log once, so the number of matching entries is the
    // number of begins.
    int count = 0;
    for (const auto& text : statusLog)
      count += text == u"変換処理を実行します。";
    return count;
  }

  TConvertSettings settings;
  bool settingsEnabled = true;
  bool panelShown = false;
  int panelShows = 0;
  // -1 marks a value that has never been set; rowCount and columnWidth use the same convention.
  int position = -1;
  int maximum = -1;
  int progressUpdates = 0;
  int rowCount = -1;
  int listRedraws = 0;
  // Returned to the code under test as the file list's width.
  int clientWidth = 400;
  int columnWidth = -1;
  std::u16string status;
  std::vector<std::u16string> statusLog;
  int statusRedraws = 0;
  std::vector<std::u16string> warnings;
  std::vector<std::u16string> questions;
  std::deque<TAnswer> answers;
  std::vector<TAboutBoxTexts> aboutBoxes;
  std::vector<std::u16string> helpOpened;
  bool helpOpens = true;
  int closes = 0;
  // Holds the interval while the timer runs; it is empty before any start and after
  // StopFrameTimer.
  std::optional<int> frameTimer;
  std::vector<std::function<void()>> posted;
  std::function<void(size_t)> onQuestion;
  std::function<void(int)> onProgress;
  std::function<void(int)> onRows;
};

}  // namespace quillora::testing
