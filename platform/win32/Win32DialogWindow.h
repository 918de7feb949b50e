// A dialog window made from its definition: the definition's dialog resource
// run as a modeless dialog with its own message loop, its controls given the
// texts, fonts, sizes, icons and typing limits the definition asks for.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "platform/Window.h"
#include "platform/WindowDefinition.h"

namespace tolvane::win32 {

class Win32DialogWindow : public DialogWindow {
  public:
    // `instance` holds the definition's dialog and icon resources. `owner`
    // is told the window's handle while it exists, so that message boxes
    // and the file dialog can be owned by it.
    Win32DialogWindow(HINSTANCE instance, const WindowDefinition& definition,
                      std::shared_ptr<HWND> owner);
    ~Win32DialogWindow() override;
    Win32DialogWindow(const Win32DialogWindow&) = delete;
    Win32DialogWindow& operator=(const Win32DialogWindow&) = delete;

    bool Open() override;
    Handle GetHandle() const override;
    const WindowAttributes& Attributes() const override;
    std::int32_t BaseUnitX() const override;
    std::int32_t BaseUnitY() const override;
    void RunEventLoop(const std::function<void(int control)>& accepted) override;
    void Close() override;
    void Destroy() override;
    std::string ControlText(int control) const override;
    void SetControlText(int control, const std::string& text) override;
    bool IsChecked(int control) const override;
    void SetChecked(int control, bool on) override;
    void SetFocus(int control) override;

    HWND Window() const { return hwnd_; }

  private:
    static INT_PTR CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Initialise(HWND hwnd);
    HFONT Font(const ControlFont& font);
    bool Command(int control, int code, HWND from);
    void Accept(int control);
    void CommitEntries();
    void MoveFocus(HWND control);

    struct MadeFont {
        ControlFont font;
        HFONT handle = nullptr;
    };

    HINSTANCE instance_;
    const WindowDefinition definition_;
    std::shared_ptr<HWND> owner_;
    HWND hwnd_ = nullptr;
    std::vector<MadeFont> fonts_;  // made for the controls, released with the window
    std::vector<HICON> icons_;
    std::function<void(int)> accepted_;
    bool running_ = false;
    bool closing_ = false;
    bool settingText_ = false;
    std::set<int> changed_;  // entries the user changed since they were last accepted
    HWND pendingFocus_ = nullptr;
};

}  // namespace tolvane::win32
