#pragma once
// The user-interface framework: made once, before any control, and run
// until the main window closes.

#include <functional>
#include <memory>

class TForm;

class TApplication {
public:
    // The command line is the caller's to read: the framework sees the
    // program's name only. Sets the application title (the caption of every
    // message box) and the program's icon, and binds the message boxes and
    // the open dialog to the platform's own.
    TApplication(int argc, char* argv[]);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Handles what is pending (painting first), then returns.
    void processEvents();
    // Runs once the message loop runs.
    void post(std::function<void()> task);
    // Shows the main window and runs the message loop until it closes.
    void run(TForm& mainForm);

    struct Native;

private:
    std::unique_ptr<Native> native_;
};
