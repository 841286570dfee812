#pragma once

#include "core/document/progress_job.h"
#include "core/document/ui_host.h"

#include <QApplication>
#include <QPointer>
#include <chrono>
#include <string>
#include <vector>

namespace tarnwick::ui::test {

// A UiHost for widget tests: it keeps the interface thread's event loop running while a job
// works, as the window's progress does, and notes which modal window each progress and
// question came over. Questions are answered as told.
class QtTestHost : public UiHost {
public:
    struct Shown {
        std::string text;
        QPointer<QWidget> over; // the active modal window at the time
    };

    void ShowMessage(const std::string& text, const std::string& /*title*/,
                     MessageKind /*kind*/) override {
        messages.push_back({text, QApplication::activeModalWidget()});
    }
    bool AskYesNo(const std::string& text) override {
        questions.push_back({text, QApplication::activeModalWidget()});
        return answer;
    }
    void RunProgress(ProgressJob& job) override {
        progress.push_back({job.InitialText(), QApplication::activeModalWidget()});
        while (!job.WaitFor(std::chrono::milliseconds(5))) {
            QCoreApplication::processEvents();
        }
    }
    SaveFailureChoice AskAfterFailedSave(const std::string& text) override {
        questions.push_back({text, QApplication::activeModalWidget()});
        return saveChoice;
    }
    void ShowStatus(const std::string& text) override { statuses.push_back(text); }
    void PostConfigureGames() override {}

    static std::vector<std::string> Texts(const std::vector<Shown>& shown) {
        std::vector<std::string> texts;
        for (const Shown& entry : shown) {
            texts.push_back(entry.text);
        }
        return texts;
    }

    std::vector<Shown> messages;
    std::vector<Shown> questions;
    std::vector<Shown> progress;
    std::vector<std::string> statuses;
    bool answer = false;
    SaveFailureChoice saveChoice = SaveFailureChoice::Discard;
};

} // namespace tarnwick::ui::test
